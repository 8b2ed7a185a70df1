/*
 * Serves the display page and the current cart over loopback HTTP, one request per connection.
 * open starts the listener and hands the address to the opener; accept gives each socket a
 * deadline, and serve gathers bytes until the request head is complete, checks it and answers
 * through reply. publish only stores a payload and its time, which stateNow reads when a state
 * request comes, so publishing works before open. close is final and destroys the server with its
 * sockets.
 */
#include "base/customer_display/customer_display_bridge.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include "base/customer_display/customer_display_html.h"
#include "base/util/app_error.h"
#include "base/util/clock.h"

namespace {

QByteArray reasonOf(int status)
{
    return status == 200 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Not Found");
}

struct RequestHead {
    QByteArray method;
    QString path;
    QString key;
    QByteArray host;
};

std::optional<RequestHead> readHead(const QByteArray &head)
{
    const QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    // A request line has exactly three parts split at single spaces, as in "GET /state?key=k
    // HTTP/1.1"; a doubled space gives four and is refused.
    if (first.size() != 3 || !first[2].startsWith("HTTP/1."))
        return std::nullopt;
    RequestHead request;
    request.method = first[0];
    const QUrl target(QString::fromLatin1(first[1]), QUrl::StrictMode);
    if (!target.isValid() || !target.isRelative() || !first[1].startsWith('/'))
        return std::nullopt;
    request.path = target.path();
    request.key = QUrlQuery(target).queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded);
    int hosts = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == "host") {
            request.host = line.mid(colon + 1).trimmed();
            ++hosts;
        }
    }
    // A missing or repeated Host leaves the field empty, which cannot equal the expected host in
    // serve, so two Host lines get a 404 even if both match.
    if (hosts != 1)
        request.host.clear();
    return request;
}

}  // namespace

CustomerDisplayBridge::CustomerDisplayBridge(QString key, Opener opener, QObject *parent)
    : QObject(parent), m_key(std::move(key)), m_opener(std::move(opener)), m_publishedAt(Clock::instance().now())
{
}

CustomerDisplayBridge::~CustomerDisplayBridge()
{
    close();
}

quint16 CustomerDisplayBridge::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

std::optional<QString> CustomerDisplayBridge::open()
{
    if (m_closed)
        return std::nullopt;
    if (!m_server) {
        auto *server = new QTcpServer(this);
        // Port 0 lets the system choose a free port. m_server is set only after listening
        // succeeds, so a failed start leaves it null and the next open tries again.
        if (!server->listen(QHostAddress::LocalHost, 0)) {
            const QString reason = server->errorString();
            delete server;
            throw AppError(QStringLiteral("The customer display could not start: ") + reason);
        }
        connect(server, &QTcpServer::newConnection, this, &CustomerDisplayBridge::accept);
        m_server = server;
    }
    const QString address = QStringLiteral("http://127.0.0.1:%1/?key=%2").arg(port()).arg(m_key);
    if (!m_opener || !m_opener(QUrl(address)))
        throw AppError(QStringLiteral("The browser could not be opened for the customer display."));
    return address;
}

void CustomerDisplayBridge::publish(Json payload)
{
    m_payload = std::move(payload);
    m_publishedAt = Clock::instance().now();
}

void CustomerDisplayBridge::close()
{
    m_closed = true;
    m_payload = Json::object();
    if (m_server) {
        // Sockets from nextPendingConnection are children of the server, so deleting it destroys
        // them too. The QPointer then reads null, which lets the destructor call close a second
        // time.
        const QList<QTcpSocket *> sockets = m_server->findChildren<QTcpSocket *>();
        for (QTcpSocket *socket : sockets)
            socket->abort();
        m_server->close();
        delete m_server;
    }
}

Json CustomerDisplayBridge::stateNow() const
{
    // Counts whole seconds since the last publish, or since construction if there was none: at 14
    // the payload is returned, at 15 the disconnected status. An unchanged cart must therefore be
    // published again in time.
    if (m_publishedAt.secsTo(Clock::instance().now()) >= StaleSeconds)
        return Json{{"status", kDisconnectedStatus}};
    return m_payload;
}

void CustomerDisplayBridge::accept()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *socket = m_server->nextPendingConnection();
        // A connection that sends no complete request in time is closed.
        auto *idle = new QTimer(socket);
        idle->setSingleShot(true);
        connect(idle, &QTimer::timeout, socket, &QTcpSocket::abort);
        idle->start(IdleMilliseconds);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void CustomerDisplayBridge::serve(QTcpSocket *socket)
{
    // Bytes after the first complete head are discarded, so a second request on the same
    // connection gets no answer.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A head may arrive in several reads; the part so far waits in the socket's "head" property
    // and is joined to the new bytes.
    QByteArray buffer = socket->property("head").toByteArray() + socket->readAll();
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (buffer.size() > MaxHeadBytes)
            socket->abort();
        else
            socket->setProperty("head", buffer);
        return;
    }
    if (end > MaxHeadBytes) {
        socket->abort();
        return;
    }
    socket->setProperty("answered", true);
    const std::optional<RequestHead> head = readHead(buffer.left(end));
    const QByteArray expectedHost = "127.0.0.1:" + QByteArray::number(port());
    // A wrong key, host or method ends in the same 404 as an unknown path, so the reply does not
    // tell which check failed.
    const bool allowed = head && !m_closed && head->method == "GET" && head->key == m_key && head->host == expectedHost;
    if (allowed && head->path == QLatin1String("/state")) {
        reply(socket, 200, "application/json; charset=utf-8", QByteArray::fromStdString(stateNow().dump()));
    } else if (allowed && head->path == QLatin1String("/")) {
        reply(socket, 200, "text/html; charset=utf-8",
              customerDisplayHtml(QStringLiteral("/state?key=") + QString::fromLatin1(QUrl::toPercentEncoding(m_key))));
    } else {
        reply(socket, 404, QByteArray(), QByteArray());
    }
}

void CustomerDisplayBridge::reply(QTcpSocket *socket, int status, const QByteArray &type, const QByteArray &body)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonOf(status) + "\r\n";
    if (!type.isEmpty())
        out += "Content-Type: " + type + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Cache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nReferrer-Policy: no-referrer\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    // disconnectFromHost lets the written bytes go out before closing, where abort would drop
    // them.
    socket->write(out);
    socket->disconnectFromHost();
}
