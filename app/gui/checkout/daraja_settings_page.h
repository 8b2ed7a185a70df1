/*
 * Declares a page that holds one settings model and the widgets showing it. Edits pass into the
 * model, and render() brings the model's state back to the widgets. The accessors return the
 * page's own widgets, which are valid only as long as the page.
 */
#pragma once

#include <QWidget>

#include <memory>

#include "base/checkout/daraja_settings.h"
#include "gui/shell/page_context.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "M-Pesa configuration" (administrators): the environment, the collection account, the
// shortcode and destination, and the three write-only credentials of M-Pesa Express, saved on
// the platform; a check of the saved connection. Nothing is validated here: the platform judges.
class DarajaSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit DarajaSettingsPage(const PageContext &context, QWidget *parent = nullptr);
    ~DarajaSettingsPage() override;

    // Gives a modifiable model even from a const page; changes made through it bypass the widgets
    // until the next render().
    DarajaSettings &settings() const { return *m_model; }
    QComboBox *environmentChoice() const { return m_environment; }
    QComboBox *accountChoice() const { return m_account; }
    QLineEdit *shortcodeField() const { return m_shortcode; }
    QLineEdit *destinationField() const { return m_destination; }
    QLineEdit *consumerKeyField() const { return m_consumerKey; }
    QLineEdit *consumerSecretField() const { return m_consumerSecret; }
    QLineEdit *passkeyField() const { return m_passkey; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *reloadButton() const { return m_reload; }
    QPushButton *retryButton() const { return m_retry; }
    QLabel *shortcodeLabel() const { return m_shortcodeLabel; }
    QLabel *destinationLabel() const { return m_destinationLabel; }
    // This and the two texts below report what the page would show, so a hidden error or message
    // reads as an empty string.
    bool showsForm() const;
    QString errorText() const;
    QString messageText() const;

private:
    void render();

    // Shared ownership means the model can outlast the page, which is why the destructor closes it
    // explicitly.
    std::shared_ptr<DarajaSettings> m_model;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QLabel *m_message = nullptr;
    // Parent of the input fields and of the save, check and reload buttons; hiding it hides them
    // together.
    QWidget *m_form = nullptr;
    QComboBox *m_environment = nullptr;
    QComboBox *m_account = nullptr;
    QLabel *m_shortcodeLabel = nullptr;
    QLineEdit *m_shortcode = nullptr;
    QLabel *m_destinationLabel = nullptr;
    QLineEdit *m_destination = nullptr;
    QLabel *m_credentialsNote = nullptr;
    QLineEdit *m_consumerKey = nullptr;
    QLineEdit *m_consumerSecret = nullptr;
    QLineEdit *m_passkey = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_check = nullptr;
    QPushButton *m_reload = nullptr;
    QPushButton *m_retry = nullptr;
};
