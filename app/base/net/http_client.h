#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>

#include "base/net/http_failure.h"
#include "base/net/http_headers.h"
#include "base/net/http_reply.h"
#include "base/net/http_request.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class ReplyDeadline;

// Hooks run around every request of an HttpClient, in the order they were added. Each hook
// may wait (they are coroutines) and each may be left empty.
struct HttpInterceptor {
    // Sees the request before it is sent and answers the request to send. Throwing rejects it:
    // an HttpFailure as it is, anything else as a failure of kind "unknown".
    std::function<QCoro::Task<HttpRequest>(HttpRequest)> onRequest;
    // Sees every reply with a status in 200-299 and answers the reply to hand on.
    std::function<QCoro::Task<HttpReply>(HttpReply)> onReply;
    // Sees every failure. Answering a reply ends the request successfully with it (the later
    // failure hooks do not run); answering nothing passes the failure on; throwing an
    // HttpFailure passes that failure on instead.
    std::function<QCoro::Task<std::optional<HttpReply>>(HttpFailure)> onFailure;
};

// The application's HTTP client on QNetworkAccessManager: a base address, default headers,
// time-outs and a chain of interceptors. Every failure of a request, whatever its cause, is
// raised as HttpFailure.
//
// Time-outs (zero means none) are watched around the reply rather than as one deadline, so
// that a slow upload or a long report is not cut off while data still flows:
// - connect: from the start until the connection is up (the first bytes of the request went
//   out, or anything of the reply came);
// - send: the longest pause while the body is being written;
// - receive: the longest pause while waiting for the reply's headers and body.
class HttpClient : public QObject {
    Q_OBJECT
public:
    // Reply bodies of this size or more are decoded on a worker thread: a page of a thousand
    // products takes longer to parse than a frame lasts. Smaller ones are decoded at once, which
    // costs less than the trip to the worker.
    static constexpr qsizetype WorkerDecodeSize = 64 * 1024;

    // The largest reply body read: the setting TAVOLY_MAX_REPLY_BYTES, 64 MiB when unset, well
    // above the largest list page or snapshot the platform sends. A longer reply is cut off while
    // it arrives and the request fails with a clear text, instead of filling the memory.
    static qint64 defaultMaxReplySize();

    explicit HttpClient(QString baseUrl, QObject *parent = nullptr);
    // Aborts the requests still running; they fail with kind "cancel".
    ~HttpClient() override;

    const QString &baseUrl() const { return m_baseUrl; }

    std::chrono::milliseconds connectTimeout() const { return m_connectTimeout; }
    std::chrono::milliseconds sendTimeout() const { return m_sendTimeout; }
    std::chrono::milliseconds receiveTimeout() const { return m_receiveTimeout; }
    void setConnectTimeout(std::chrono::milliseconds timeout) { m_connectTimeout = timeout; }
    void setSendTimeout(std::chrono::milliseconds timeout) { m_sendTimeout = timeout; }
    void setReceiveTimeout(std::chrono::milliseconds timeout) { m_receiveTimeout = timeout; }
    qint64 maxReplySize() const { return m_maxReplySize; }
    void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }

    // Sent with every request unless the request sets the same field itself.
    const HttpHeaders &headers() const { return m_headers; }
    std::optional<QString> header(const QByteArray &name) const { return m_headers.value(name); }
    void setHeader(const QByteArray &name, const QString &value) { m_headers.set(name, value); }

    void addInterceptor(HttpInterceptor interceptor);

    // Sends the request through the interceptors. Answers a reply with a status in 200-299;
    // raises HttpFailure otherwise.
    QCoro::Task<HttpReply> send(HttpRequest request);
    QCoro::Task<HttpReply> get(QString path, HttpReplyType replyType = HttpReplyType::JsonOrText);
    QCoro::Task<HttpReply> sendJson(QByteArray method, QString path, Json body);
    QCoro::Task<HttpReply> deleteResource(QString path);

    // The full address the request goes to: its base address joined with its path and query.
    QUrl addressOf(const HttpRequest &request) const;

    // Aborts the requests in flight (they fail with kind "cancel") and refuses new ones the same
    // way. For clients made for a fixed piece of work.
    void close();
    bool isClosed() const { return m_closed; }

private:
    QCoro::Task<HttpReply> transport(HttpRequest request);
    QNetworkReply *start(QNetworkRequest networkRequest, const HttpRequest &request);
    // The reply's status and headers; raises the failures that left no reply to read.
    HttpReply received(QNetworkReply *reply, const ReplyDeadline &deadline, HttpRequest request);
    std::chrono::milliseconds effective(const std::optional<std::chrono::milliseconds> &override,
                                        std::chrono::milliseconds fallback) const;

    QString m_baseUrl;
    QNetworkAccessManager *m_network;
    HttpHeaders m_headers;
    QList<HttpInterceptor> m_interceptors;
    std::chrono::milliseconds m_connectTimeout{0};
    std::chrono::milliseconds m_sendTimeout{0};
    std::chrono::milliseconds m_receiveTimeout{0};
    qint64 m_maxReplySize = defaultMaxReplySize();
    QHash<QNetworkReply *, ReplyDeadline *> m_running;
    bool m_closed = false;
};
