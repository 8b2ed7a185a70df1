#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "base/util/symbol.h"

class QAction;
class QLabel;
class QLineEdit;
class QToolButton;

// The application's one password input: a labelled single-line field that masks its text with
// "•" and has an eye button to show or hide it. Each field keeps its own masked flag, which
// starts set. Disabling the widget disables the field and its button.
class PasswordEntry : public QWidget {
    Q_OBJECT
public:
    explicit PasswordEntry(const QString &label, std::optional<Symbol> icon = std::nullopt,
                           std::function<void()> onSubmitted = {}, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    bool isMasked() const { return m_masked; }

    QLineEdit *field() const { return m_field; }
    QLabel *labelWidget() const { return m_label; }
    QToolButton *visibilityButton() const;

public Q_SLOTS:
    // Flips between masked and shown; does nothing while the field is disabled.
    void toggleMasked();

Q_SIGNALS:
    void textChanged(const QString &text);
    // Enter in the field, after the submit action has run.
    void submitted();

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyMasked();
    void paintIcons();

    QLabel *m_label = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_leading = nullptr;
    QAction *m_toggle = nullptr;
    std::optional<Symbol> m_icon;
    std::function<void()> m_onSubmitted;
    bool m_masked = true;
};
