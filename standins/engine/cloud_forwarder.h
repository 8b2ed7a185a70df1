#pragma once

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QString>

#include <functional>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/standin_server.h"

// The engine's road to the cloud for the business's requests its local copy cannot answer (the
// presentation, the letterhead, reports and everything else outside the record collections).
// A request goes on with its method, path, query, raw body and content type and the caller's
// identity headers (Authorization, X-Business-ID, X-Device-Token); the local secret stays on
// this machine. The cloud's status, content type and body come back unchanged, so the
// application sees the cloud's own answers and refusals (an expired token still reads 401 and
// is renewed by the caller).
//
// Forwarded writes are not queued: the engine keeps no copy of what they change, so while the
// cloud is out of reach they fail with 503 and UnreachableText, and the caller tries again.
// Everything runs in the engine's event loop; no request waits for another.
class CloudForwarder {
public:
    static constexpr const char *UnreachableText =
        "The local workspace cannot reach the cloud for this request. Try again when the connection is back.";
    // How long a forwarded request may go without any data moving before it counts as
    // unreachable; shorter than the application's wait for the engine, so the caller hears
    // why.
    static constexpr int TransferTimeoutMs = 60 * 1000;

    // Checks a request before it may leave; throws HttpError to refuse it.
    using Guard = std::function<void(const HttpRequest &)>;

    // cloudUrl is the cloud's address as the application uses it; empty when it is not known.
    explicit CloudForwarder(QString cloudUrl);

    // Makes every /api/ request that no route of the server serves go to the cloud once guard
    // has accepted it. Other paths still answer 404.
    void install(StandinServer &server, Guard guard);

    // The request may leave for the cloud: a path under /api/ without "." or ".." segments, so
    // it cannot name anything outside the cloud's /api/.
    static bool forwards(const HttpRequest &request);
    // Sends the request and answers through answer once the cloud replied or could not be
    // reached.
    void forward(const HttpRequest &request, StandinServer::ReplySink answer);

private:
    QNetworkRequest cloudRequest(const HttpRequest &request) const;
    static HttpReply unreachable();

    QString m_cloudUrl;
    QNetworkAccessManager m_network;
};
