#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QString>

#include <functional>
#include <optional>

#include "common/fault_plan.h"
#include "common/http_reply.h"
#include "common/http_router.h"
#include "common/request_log.h"
#include "common/server_clock.h"

class QHttpServerResponder;

// The HTTP side of a stand-in: routes requests to handlers, logs what arrives, and applies the
// faults that tests ask for (delayed replies, dropped connections, error pages, writes whose
// reply is lost). Paths under "/__control/" form the test-only control interface; they answer
// 404 unless control was enabled, are never logged and never take faults.
//
// Requests that no route serves may go to a fallback that answers later, for a server that
// passes them on over the network without blocking the others.
class StandinServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    // Answers one request; only the first call counts. The reply is written only while the
    // client is still connected.
    using ReplySink = std::function<void(const HttpReply &)>;
    // Takes a request that no route serves and answers it through the sink, at once or later;
    // it may also throw HttpError, as a route does. Faults and the request log apply as to
    // routed requests.
    using Fallback = std::function<void(const HttpRequest &, ReplySink)>;

    explicit StandinServer(ServerClock &clock, QObject *parent = nullptr);

    HttpRouter &router() { return m_router; }
    HttpRouter &controlRouter() { return m_controlRouter; }
    FaultPlan &faults() { return m_faults; }
    RequestLog &requestLog() { return m_log; }
    ServerClock &clock() { return m_clock; }

    // Turns the control interface on and adds its own routes: faults, the request log and the
    // clock. Owners add further control routes through controlRouter().
    void enableControl();
    bool controlEnabled() const { return m_controlEnabled; }

    // Listens on address:port (port 0 picks a free one); returns false when that fails.
    bool listenOn(const QHostAddress &address, quint16 port);
    // "http://host:port" once listening.
    QString baseUrl() const { return m_baseUrl; }

    // Without a fallback, a path no route serves answers 404.
    void setFallback(Fallback fallback) { m_fallback = std::move(fallback); }

    // Adds a route under both "path" and "path/", for control paths typed either way.
    static void addControlRoute(HttpRouter &router, const QList<QByteArray> &methods,
                                const QString &path, RouteHandler handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static HttpReply run(const HttpRouter &router, const HttpRequest &request);
    static HttpReply internalError(const HttpRequest &request, const std::exception &error);
    void runFallback(const HttpRequest &request, const ReplySink &answer) const;
    ReplySink finisher(const QHttpServerRequest &request, QTcpSocket *socket, qint64 seq,
                       std::optional<Fault> fault);
    static void write(QHttpServerResponder &responder, const HttpReply &reply);
    static void sendAtOnce(QTcpSocket *socket);
    static HttpReply faultReply(const Fault &fault);
    static HttpReply portalPage();
    void installControlRoutes();

    ServerClock &m_clock;
    HttpRouter m_router;
    HttpRouter m_controlRouter;
    FaultPlan m_faults;
    RequestLog m_log;
    bool m_controlEnabled = false;
    QString m_baseUrl;
    Fallback m_fallback;
};
