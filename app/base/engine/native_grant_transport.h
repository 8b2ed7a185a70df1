#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "base/net/http_client.h"
#include "base/util/json.h"

// Sends the cloud requests of one engine synchronisation, which speak for the engine through
// its grant (X-Native-Grant) rather than the user's sign-in. When the cloud no longer accepts
// the grant (401), a new one is fetched once with the user's own sign-in, handed to the engine,
// and the request is sent again with it.
class NativeGrantTransport {
public:
    // Hands a new grant to the engine.
    using OnGrant = std::function<QCoro::Task<>(Json)>;
    // Fetches a new grant with the user's sign-in; empty when none may be fetched.
    using Renew = std::function<QCoro::Task<Json>()>;

    NativeGrantTransport(HttpClient &client, OnGrant onGrant, Renew renew);

    // The grant as the X-Native-Grant header carries it: Base64 of its UTF-8 JSON text.
    static QString grantHeader(const Json &grant);

    HttpClient &client() { return m_client; }

    // Sends the request on the client; after a 401, renews the grant and sends it once more.
    QCoro::Task<HttpReply> run(HttpRequest request);
    QCoro::Task<> refreshFromOnlineLogin();

private:
    HttpClient &m_client;
    OnGrant m_onGrant;
    Renew m_renew;
};
