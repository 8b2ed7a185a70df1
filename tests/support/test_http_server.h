#pragma once

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>

#include "base/util/json.h"

// One request as the test server received it.
struct RecordedRequest {
    QByteArray method;  // "GET", "POST", ...
    QString path;       // percent-encoded, without the query
    QString query;      // percent-encoded, empty when there is none
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;

    std::optional<QString> header(const QByteArray &name) const;
    Json json() const;  // the body as JSON; discarded when it is not JSON
    QString target() const { return query.isEmpty() ? path : path + QLatin1Char('?') + query; }
};

// What the test server answers to one request.
struct ScriptedReply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<std::pair<QByteArray, QByteArray>> headers;
    std::chrono::milliseconds delay{0};  // wait before answering (or before dropping)
    bool dropConnection = false;         // close the connection without any reply

    static ScriptedReply json(const Json &body, int status = 200);
    static ScriptedReply text(const QString &body, int status = 200,
                              QByteArray contentType = "text/plain; charset=utf-8");
    static ScriptedReply empty(int status);
    static ScriptedReply drop();
    ScriptedReply after(std::chrono::milliseconds wait) const;
};

// A scriptable HTTP server on 127.0.0.1 with a free port: the stand-in for the cloud and for
// the local engine in tests. It records every request and answers, in this order of choice:
// 1. the next reply queued with enqueue() for the request (each is used once),
// 2. the reply set with on() for it (used every time),
// 3. the fallback handler,
// 4. 404 {"detail": "Not found."}.
// A target is either a path, which matches that path with any query, or "path?query", which
// matches exactly; a more exact target wins.
class TestHttpServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit TestHttpServer(QObject *parent = nullptr);

    bool isListening() const { return m_port != 0; }
    quint16 port() const { return m_port; }
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    void on(const QByteArray &method, const QString &target, ScriptedReply reply);
    void enqueue(const QByteArray &method, const QString &target, ScriptedReply reply);
    void setFallback(Handler handler) { m_fallback = std::move(handler); }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    // The requests for a path (any query), in arrival order.
    QList<RecordedRequest> requestsTo(const QString &path) const;
    int count(const QByteArray &method, const QString &path) const;
    void clearRequests() { m_requests.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Script {
        QByteArray method;
        QString target;
        QList<ScriptedReply> queued;
        std::optional<ScriptedReply> standing;
    };

    Script &scriptFor(const QByteArray &method, const QString &target);
    ScriptedReply choose(const RecordedRequest &request);

    quint16 m_port = 0;
    QList<Script> m_scripts;
    QList<RecordedRequest> m_requests;
    Handler m_fallback;
};
