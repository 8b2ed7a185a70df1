#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/appearance/appearance_model.h"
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
// the platform offers, and the dashboard widgets, saved on the platform with a reason. The work
// is the AppearanceModel's; a save whose outcome is not known is offered again as "Retry same
// change".
class AppearanceSettingsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *Path = AppearanceModel::Path;
    static constexpr const char *SavedText = AppearanceModel::SavedText;

    // The session, when given, lets replies that arrive after a sign-out or a business switch
    // be dropped. The page starts loading at once.
    AppearanceSettingsPage(std::shared_ptr<Api> api, DescribeFunction describe,
                           Session *session = nullptr, QWidget *parent = nullptr);

    const AppearanceForm &form() const { return m_model.form(); }
    bool isBusy() const { return m_model.isBusy(); }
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
    void showError(const QString &text);
    void paintThemeColours();

    AppearanceModel m_model;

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
