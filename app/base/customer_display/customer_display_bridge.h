#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

#include "base/util/json.h"

class QTcpServer;
class QTcpSocket;

// The loopback server of the customer display: 127.0.0.1 on a port the system picks, answering
// GET "/" (the page) and GET "/state" (the last published cart) only with this till's key and
// only for the Host "127.0.0.1:<port>" (a web page elsewhere cannot reach it through a name that
// resolves to the loopback address). Request heads are capped at 8 KiB and idle connections
// closed. A closed bridge never serves again.
class CustomerDisplayBridge : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxHeadBytes = 8 * 1024;
    static constexpr int IdleMilliseconds = 5000;
    static constexpr int StaleSeconds = 15;
    static constexpr const char *kDisconnectedStatus = "Display disconnected. Ask the cashier to reconnect.";

    // Opens an address in the system's browser; false when it could not.
    using Opener = std::function<bool(const QUrl &address)>;

    CustomerDisplayBridge(QString key, Opener opener, QObject *parent = nullptr);
    ~CustomerDisplayBridge() override;

    const QString &key() const { return m_key; }
    bool isClosed() const { return m_closed; }
    // The listening port, 0 before the first open.
    quint16 port() const;

    // Starts the server on first use and opens the page in the browser (every call opens it
    // again); the page address, or nothing once closed. Throws AppError when the server cannot
    // listen or the browser cannot be started.
    std::optional<QString> open();
    void publish(Json payload);
    void close();

    // The reply body for "/state" now (for tests of the time rule).
    Json stateNow() const;

private:
    void accept();
    void serve(QTcpSocket *socket);
    void reply(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body);

    QString m_key;
    Opener m_opener;
    QPointer<QTcpServer> m_server;
    Json m_payload = Json::object();
    QDateTime m_publishedAt;
    bool m_closed = false;
};
