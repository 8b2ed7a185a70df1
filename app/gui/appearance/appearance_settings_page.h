#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "gui/appearance/appearance_form.h"
#include "base/util/describe.h"

class Api;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class Session;

// "Workspace appearance", for administrators: the business accent, chosen from the palettes
// the platform offers, and the dashboard widgets, saved on the platform with a reason. After
// a save the new accent shows at once throughout the application. A save whose outcome is not
// known stays frozen (see AppearanceForm) and is offered again as "Retry same change".
class AppearanceSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *Path = "/api/presentation/";
    static constexpr const char *SavedText = "Workspace appearance saved.";

    // The session, when given, lets replies that arrive after a sign-out or a business switch
    // be dropped. The page starts loading at once.
    AppearanceSettingsPage(std::shared_ptr<Api> api, DescribeFunction describe,
                           Session *session = nullptr, QWidget *parent = nullptr);

    const AppearanceForm &form() const { return m_form; }
    bool isBusy() const { return m_busy; }
    QString error() const;
    QString reason() const;

    // "Reload saved settings" (and the first load).
    QCoro::Task<> load();
    // "Save appearance" / "Retry same change".
    QCoro::Task<> save();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *buildCard();
    void rebuildChoices();
    void refresh();
    void setBusy(bool busy);
    void setError(const QString &text);
    void paintThemeColours();

    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    Session *m_session;
    AppearanceForm m_form;
    bool m_busy = false;

    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QFrame *m_card = nullptr;
    QGridLayout *m_chips = nullptr;
    QButtonGroup *m_chipGroup = nullptr;
    QVBoxLayout *m_widgetRows = nullptr;
    QList<QCheckBox *> m_widgetBoxes;
    QLineEdit *m_reason = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_reload = nullptr;
};
