/*
 * Posts a trimmed e-mail address and reduces the outcome to one text, the reply's "detail" or the
 * failure text. The callback runs when sending starts and again when it ends.
 */
#include "base/signin/password_reset_request.h"

#include <memory>

#include "base/net/api.h"
#include "base/session/request_scope.h"

PasswordResetRequest::PasswordResetRequest(QString serverAddress, const QObject *owner, std::function<void()> changed)
    : m_server(std::move(serverAddress)), m_owner(owner), m_changed(std::move(changed))
{
}

QCoro::Task<> PasswordResetRequest::send(QString email)
{
    if (m_sending)
        co_return;
    m_sending = true;
    if (m_changed)
        m_changed();
    const RequestScope scope(std::make_shared<Api>(m_server.trimmed()), nullptr, m_owner);
    Json body = Json::object();
    body["email"] = json::toStd(email.trimmed());
    QString detail;
    try {
        QCoro::Task<Json> posting = scope.api()->post(QString::fromLatin1(Path), std::move(body));
        const Json reply = co_await std::move(posting);
        detail = json::textAt(reply, "detail");
    } catch (...) {
        detail = QString::fromUtf8(FailureText);
    }
    // Checked before any member is touched, since this object may have gone with its owner during
    // the wait; scope and detail live in the coroutine's own frame.
    if (!scope.ownerAlive())
        co_return;
    m_detail = detail;
    m_sending = false;
    if (m_changed)
        m_changed();
}
