#include "cloud_forwarder.h"

#include <QNetworkReply>
#include <QUrl>

#include "common/http_error.h"

namespace {

// The headers that say who asks; the cloud checks them as if the application had called it.
constexpr const char *PassedHeaders[] = {"Authorization", "X-Business-ID", "X-Device-Token", "Content-Type"};

bool sendsBody(const HttpRequest &request)
{
    const QByteArray &method = request.method();
    return !request.body().isEmpty() || (method != "GET" && method != "HEAD" && method != "DELETE");
}

// Network and proxy failures (Qt's codes below 200) mean no complete answer came back, even
// when a status line did; HTTP error statuses are answers and pass on unchanged.
bool reachedTheCloud(const QNetworkReply &reply)
{
    const int error = reply.error();
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid() && (error == 0 || error >= 200);
}

}  // namespace

CloudForwarder::CloudForwarder(QString cloudUrl) : m_cloudUrl(std::move(cloudUrl))
{
    while (m_cloudUrl.endsWith(QLatin1Char('/')))
        m_cloudUrl.chop(1);
}

void CloudForwarder::install(StandinServer &server, Guard guard)
{
    server.setFallback([this, guard = std::move(guard)](const HttpRequest &request, StandinServer::ReplySink answer) {
        if (!forwards(request))
            throw HttpError::notFound();
        guard(request);
        forward(request, std::move(answer));
    });
}

bool CloudForwarder::forwards(const HttpRequest &request)
{
    if (!request.path().startsWith(QLatin1String("/api/")))
        return false;
    for (const QString &segment : request.segments()) {
        if (segment == QLatin1String(".") || segment == QLatin1String(".."))
            return false;
    }
    return true;
}

HttpReply CloudForwarder::unreachable()
{
    return HttpReply::detail(503, QString::fromLatin1(UnreachableText));
}

QNetworkRequest CloudForwarder::cloudRequest(const HttpRequest &request) const
{
    // Path and query stay percent-encoded as they arrived, so ids holding "/" or "&" keep
    // their meaning.
    QNetworkRequest out(QUrl(m_cloudUrl + request.target(), QUrl::TolerantMode));
    // Credentials ride in the headers, so a redirect may only stay on the same origin.
    out.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    out.setTransferTimeout(TransferTimeoutMs);
    for (const char *name : PassedHeaders) {
        if (request.hasHeader(name))
            out.setRawHeader(name, request.header(name));
    }
    return out;
}

void CloudForwarder::forward(const HttpRequest &request, StandinServer::ReplySink answer)
{
    if (m_cloudUrl.isEmpty()) {
        answer(unreachable());
        return;
    }
    const QNetworkRequest out = cloudRequest(request);
    QNetworkReply *reply = sendsBody(request)
                               ? m_network.sendCustomRequest(out, request.method(), request.body())
                               : m_network.sendCustomRequest(out, request.method());
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, answer = std::move(answer)] {
        reply->deleteLater();
        if (!reachedTheCloud(*reply)) {
            answer(unreachable());
            return;
        }
        answer(HttpReply(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
                         reply->rawHeader("Content-Type")));
    });
}
