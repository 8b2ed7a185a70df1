/*
 * Answers HTTP requests from replies scripted in advance and keeps a record of what arrived. on()
 * and enqueue() fill m_scripts through scriptFor(); for each request handleRequest() records it,
 * lets choose() pick the reply, then writes it at once, writes it later or cuts the connection.
 * Sockets and timers are served by the event loop of the server's thread, so a test that blocks
 * that thread without running events gets no answer.
 */
#include "support/test_http_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace {

// The names are compared byte for byte with those given to on() and enqueue(), so scripts must use
// upper case: "get" would never match.
QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get: return "GET";
    case QHttpServerRequest::Method::Put: return "PUT";
    case QHttpServerRequest::Method::Delete: return "DELETE";
    case QHttpServerRequest::Method::Post: return "POST";
    case QHttpServerRequest::Method::Head: return "HEAD";
    case QHttpServerRequest::Method::Options: return "OPTIONS";
    case QHttpServerRequest::Method::Patch: return "PATCH";
    default: return "UNKNOWN";
    }
}

void writeReply(QHttpServerResponder &responder, const ScriptedReply &reply)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
    if (!reply.body.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    // Written for an empty body too, as 0, so the client knows the reply is complete and does not
    // wait for more.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    for (const auto &[name, value] : reply.headers)
        responder.writeHeader(name, value);
    responder.writeBody(reply.body);
}

}  // namespace

// Unlike an empty string, nullopt lets a test tell a missing header from one sent with an empty
// value.
std::optional<QString> RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    }
    return std::nullopt;
}

Json RecordedRequest::json() const
{
    return json::parseOrDiscarded(body);
}

ScriptedReply ScriptedReply::json(const Json &body, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = json::toBytes(body);
    return reply;
}

ScriptedReply ScriptedReply::text(const QString &body, int status, QByteArray contentType)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body.toUtf8();
    reply.contentType = std::move(contentType);
    return reply;
}

ScriptedReply ScriptedReply::empty(int status)
{
    ScriptedReply reply;
    reply.status = status;
    return reply;
}

// The default status 200 stays in the reply but is never sent, as handleRequest() checks
// dropConnection first.
ScriptedReply ScriptedReply::drop()
{
    ScriptedReply reply;
    reply.dropConnection = true;
    return reply;
}

// Works on a copy, so one reply can be reused with different waits; drop().after(500ms) cuts the
// connection after half a second.
ScriptedReply ScriptedReply::after(std::chrono::milliseconds wait) const
{
    ScriptedReply delayed = *this;
    delayed.delay = wait;
    return delayed;
}

TestHttpServer::TestHttpServer(QObject *parent) : QAbstractHttpServer(parent)
{
    // Port 0 asks for any free port. listen() returns 0 when it fails, which isListening() reports
    // as false.
    m_port = listen(QHostAddress::LocalHost, 0);
}

QString TestHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// Finds or creates the one entry for this method and target. Use the reference at once: a later
// append to m_scripts may move the entries.
TestHttpServer::Script &TestHttpServer::scriptFor(const QByteArray &method, const QString &target)
{
    for (Script &script : m_scripts) {
        if (script.method == method && script.target == target)
            return script;
    }
    m_scripts.append(Script{method, target, {}, std::nullopt});
    return m_scripts.last();
}

void TestHttpServer::on(const QByteArray &method, const QString &target, ScriptedReply reply)
{
    // Replaces an earlier standing reply but leaves queued ones in place, and these are still used
    // first.
    scriptFor(method, target).standing = std::move(reply);
}

void TestHttpServer::enqueue(const QByteArray &method, const QString &target, ScriptedReply reply)
{
    scriptFor(method, target).queued.append(std::move(reply));
}

QList<RecordedRequest> TestHttpServer::requestsTo(const QString &path) const
{
    QList<RecordedRequest> found;
    for (const RecordedRequest &request : m_requests) {
        if (request.path == path)
            found.append(request);
    }
    return found;
}

int TestHttpServer::count(const QByteArray &method, const QString &path) const
{
    int total = 0;
    for (const RecordedRequest &request : m_requests) {
        if (request.method == method && request.path == path)
            ++total;
    }
    return total;
}

// A standing reply for the exact target beats a queued one for the bare path. With on() for
// "/items?page=2" and enqueue() for "/items", page 2 gets the standing reply, while page 1 takes
// from the queue.
ScriptedReply TestHttpServer::choose(const RecordedRequest &request)
{
    // The exact target first, then the path alone.
    for (const QString &target : {request.target(), request.path}) {
        for (Script &script : m_scripts) {
            if (script.method != request.method || script.target != target)
                continue;
            // Taking the reply out makes it single use. Once the queue is empty, the standing
            // reply answers; without one, the search goes on to the bare path and then the
            // fallback.
            if (!script.queued.isEmpty())
                return script.queued.takeFirst();
            if (script.standing)
                return *script.standing;
        }
    }
    if (m_fallback)
        return m_fallback(request);
    return ScriptedReply::json({{"detail", "Not found."}}, 404);
}

bool TestHttpServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    RecordedRequest recorded;
    recorded.method = methodName(request.method());
    // Kept encoded, so a script for a path with a space must be given as "/a%20b".
    recorded.path = request.url().path(QUrl::FullyEncoded);
    recorded.query = request.url().query(QUrl::FullyEncoded);
    recorded.headers = request.headers();
    recorded.body = request.body();
    // Recorded before the reply is chosen, so dropped and delayed requests count as well, and a
    // fallback already finds the current one in requests().
    m_requests.append(recorded);

    const ScriptedReply reply = choose(recorded);
    // Becomes null when the socket is deleted, which can happen before a timer below fires.
    const QPointer<QTcpSocket> connection(socket);
    if (reply.dropConnection) {
        // Not from inside the server's own read handler.
        QTimer::singleShot(reply.delay, this, [connection] {
            if (connection)
                connection->abort();
        });
        return true;
    }
    // The responder must outlive this call for a delayed reply; shared ownership lets the timer's
    // lambda hold it.
    auto responder = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
    if (reply.delay.count() <= 0) {
        writeReply(*responder, reply);
        return true;
    }
    // With the server as context, a pending reply is cancelled when the server is destroyed.
    QTimer::singleShot(reply.delay, this, [connection, responder, reply] {
        // The client may have given up and closed the connection meanwhile.
        if (connection && connection->state() == QAbstractSocket::ConnectedState)
            writeReply(*responder, reply);
    });
    return true;
}

// Nothing to do: handleRequest() returns true on every path, so no request is left unhandled.
void TestHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *)
{
}
