#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/appearance/appearance_form.h"
#include "base/util/describe.h"

class Api;
class Session;

// What the "Workspace appearance" page does, without widgets: loads the business's presentation
// from the platform, keeps the choices (AppearanceForm) and saves them with a reason. After a
// save the new accent applies at once throughout the application. A save whose outcome is not
// known stays frozen (see AppearanceForm) and is sent again unchanged. The page shows the state
// and forwards input; the hooks tell it what to redraw.
class AppearanceModel {
public:
    static constexpr const char *Path = "/api/presentation/";
    static constexpr const char *SavedText = "Workspace appearance saved.";

    struct Hooks {
        std::function<void()> changed;                  // busy or error changed: redraw
        std::function<void()> choicesChanged;           // a load or save replaced the choices on offer
        std::function<void()> saved;                    // a save succeeded (clear the reason, say so)
    };

    // owner: what shows the results (the page); results arriving after it has gone, after a
    // sign-out or a business switch are dropped.
    AppearanceModel(std::shared_ptr<Api> api, DescribeFunction describe, Session *session, const QObject *owner,
                    Hooks hooks);

    const AppearanceForm &form() const { return m_form; }
    AppearanceForm &editForm() { return m_form; }
    bool isBusy() const { return m_busy; }
    const QString &error() const { return m_error; }

    // "Reload saved settings" (and the first load).
    QCoro::Task<> load();
    // "Save appearance" / "Retry same change" with the reason typed.
    QCoro::Task<> save(QString reason);

private:
    void setBusy(bool busy);
    void setError(const QString &text);

    std::shared_ptr<Api> m_api;
    DescribeFunction m_describe;
    Session *m_session;
    const QObject *m_owner;
    Hooks m_hooks;
    AppearanceForm m_form;
    bool m_busy = false;
    QString m_error;
};
