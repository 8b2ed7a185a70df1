/*
 * Puts the picture panel and the form side by side and carries a sign-in from the form to the
 * Session. The width alone decides in arrange whether the panel shows, while signIn locks the
 * form, awaits the login and unlocks it again. Busy state and error are changed through setBusy
 * and setError, which keep the page's copy and the form equal.
 */
#include "gui/signin/login_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "gui/signin/executive_login_hero.h"
#include "gui/signin/executive_login_view.h"
#include "gui/signin/forgot_password_dialog.h"
#include "gui/kit/password_entry.h"
#include "base/session/session.h"

LoginPage::LoginPage(Session *session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("LoginPage"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_hero = new ExecutiveLoginHero(this);
    m_rule = new QFrame(this);
    m_rule->setFrameShape(QFrame::VLine);
    m_rule->setFixedWidth(1);
    // The second callback reads m_view when it runs, after the assignment, and so passes the
    // address typed at that moment.
    m_view = new ExecutiveLoginView([this] { signIn(); },
                                    [this] { forgotPassword(this, m_view->serverAddress()); }, this);
    m_view->setServerAddress(Api::defaultServerAddress());
    // The stretches share the width left beside the rule: a page 1001 wide aims at 520 for the
    // picture and 480 for the form.
    row->addWidget(m_hero, 52);
    row->addWidget(m_rule);
    row->addWidget(m_view, 48);
    arrange();
}

bool LoginPage::showsHero() const
{
    // isHidden is used because isVisible would be false until the page itself is shown.
    return !m_hero->isHidden();
}

void LoginPage::arrange()
{
    const bool wide = width() >= WideFrom;
    m_hero->setVisible(wide);
    m_rule->setVisible(wide);
    m_view->adaptTo(width(), wide);
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_view->focusFirstEmptyField();
}

void LoginPage::setBusy(bool busy)
{
    m_busy = busy;
    m_view->setBusy(busy);
}

void LoginPage::setError(const QString &error)
{
    m_error = error;
    m_view->setError(error);
}

QCoro::Task<> LoginPage::signIn()
{
    if (m_busy)
        co_return;
    // The page can be destroyed while the login is awaited, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<LoginPage> self(this);
    setBusy(true);
    setError(QString());
    QString failure;
    try {
        auto loginTask = m_session->login(m_view->serverAddress(), m_view->username(), m_view->password());
        co_await std::move(loginTask);
    } catch (...) {
        failure = describe(std::current_exception());
    }
    if (!self)
        co_return;
    if (!failure.isEmpty())
        setError(failure);
    // Must come before the focus call below, since a disabled field cannot take the focus.
    setBusy(false);
    if (!failure.isEmpty()) {
        // Disabling the form took the focus away: give it back where a retry starts.
        m_view->passwordEntry()->field()->setFocus(Qt::OtherFocusReason);
        m_view->passwordEntry()->field()->selectAll();
    }
}
