#pragma once

#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QString>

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
class StandinServer : public QAbstractHttpServer {
    Q_OBJECT
public:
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

    // Adds a route under both "path" and "path/", for control paths typed either way.
    static void addControlRoute(HttpRouter &router, const QList<QByteArray> &methods,
                                const QString &path, RouteHandler handler);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static HttpReply run(const HttpRouter &router, const HttpRequest &request);
    static void write(QHttpServerResponder &responder, const HttpReply &reply);
    HttpReply faultReply(const Fault &fault) const;
    void installControlRoutes();

    ServerClock &m_clock;
    HttpRouter m_router;
    HttpRouter m_controlRouter;
    FaultPlan m_faults;
    RequestLog m_log;
    bool m_controlEnabled = false;
    QString m_baseUrl;
};
