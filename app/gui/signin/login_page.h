#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class ExecutiveLoginHero;
class ExecutiveLoginView;
class QFrame;
class Session;

// The sign-in page: the user name, the password and, under "Server settings", the server
// address go to Session::login, which signs in online or from the saved profile. A picture
// panel stands beside the form when the page is at least 950 wide.
class LoginPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int WideFrom = 950;

    explicit LoginPage(Session *session, QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    QString error() const { return m_error; }
    ExecutiveLoginView *view() const { return m_view; }
    bool showsHero() const;

    // "Sign in" and Enter in the password field. A second press while one runs does nothing.
    QCoro::Task<> signIn();

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Typing goes to the first empty field as soon as the page is shown.
    void showEvent(QShowEvent *event) override;

private:
    void setBusy(bool busy);
    void setError(const QString &error);
    void arrange();

    Session *m_session;
    ExecutiveLoginHero *m_hero = nullptr;
    QFrame *m_rule = nullptr;
    ExecutiveLoginView *m_view = nullptr;
    bool m_busy = false;
    QString m_error;
};
