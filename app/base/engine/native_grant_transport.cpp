/*
 * Wraps an HTTP client so that a request refused for its grant is repeated once with a new one.
 * run sends, and on a 401 calls refreshFromOnlineLogin, which fetches a grant, passes it on and
 * changes the header of the shared client, so later requests carry it too.
 */
#include "base/engine/native_grant_transport.h"

#include <optional>

#include "base/util/app_error.h"

NativeGrantTransport::NativeGrantTransport(HttpClient &client, OnGrant onGrant, Renew renew)
    : m_client(client), m_onGrant(std::move(onGrant)), m_renew(std::move(renew))
{
}

QString NativeGrantTransport::grantHeader(const Json &grant)
{
    return QString::fromLatin1(json::toBytes(grant).toBase64());
}

QCoro::Task<HttpReply> NativeGrantTransport::run(HttpRequest request)
{
    // co_await is not allowed inside a catch block, so the failure is kept and dealt with after
    // it.
    std::optional<HttpFailure> failure;
    try {
        QCoro::Task<HttpReply> first = m_client.send(request);
        co_return co_await std::move(first);
    } catch (const HttpFailure &raised) {
        failure = raised;
    }
    if (!m_renew || !failure->hasReply() || failure->status() != 401)
        throw *failure;
    QCoro::Task<> refreshing = refreshFromOnlineLogin();
    co_await std::move(refreshing);
    // The client's header now carries the new grant; the request itself carries none.
    QCoro::Task<HttpReply> again = m_client.send(std::move(request));
    // A failure of this second attempt, even another 401, goes to the caller, so there is no loop.
    co_return co_await std::move(again);
}

QCoro::Task<> NativeGrantTransport::refreshFromOnlineLogin()
{
    if (!m_renew)
        throw AppError(QStringLiteral("A fresh online sign-in is required to renew native permission."));
    // The copy keeps the callable and its captures alive while the coroutine it made is suspended.
    const Renew renew = m_renew;
    QCoro::Task<Json> renewing = renew();
    const Json grant = co_await std::move(renewing);
    const OnGrant onGrant = m_onGrant;
    QCoro::Task<> handing = onGrant(grant);
    co_await std::move(handing);
    // Comes last: when handing over the grant fails, the client keeps its old header.
    m_client.setHeader("X-Native-Grant", grantHeader(grant));
}
