#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QStackedLayout;
class Session;
class Shell;

// The application's root view: it runs the start-up, then holds the Shell in the workspace
// theme, which follows the display mode and the accent live.
class TavolyApp : public QWidget {
    Q_OBJECT
public:
    explicit TavolyApp(QWidget *parent = nullptr);
    ~TavolyApp() override;

    // The start-up in its fixed order: display mode, the one Session, the restore of the saved
    // sign-in (with its business), the receipt assets in the background, then the Shell. The
    // first frame is announced only at its end.
    QCoro::Task<> start();

    // What the composition root adds to the Session once it is made, before the saved sign-in
    // is restored (the subsystems that follow the session's events).
    void setSessionSetup(std::function<void(Session *)> setup) { m_sessionSetup = std::move(setup); }

    Session *session() const { return m_session; }
    Shell *shell() const { return m_shell; }
    bool isReady() const { return m_ready; }

Q_SIGNALS:
    // Raised once, when the start-up has finished; the host shows its window then.
    void firstFrameReady();

private:
    void markReady();

    std::function<void(Session *)> m_sessionSetup;
    Session *m_session = nullptr;
    Shell *m_shell = nullptr;
    QStackedLayout *m_stack = nullptr;
    bool m_ready = false;
};
