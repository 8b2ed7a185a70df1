#include "base/net/http_client.h"

#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <memory>

#include "base/net/reply_size_option.h"
#include "base/util/app_error.h"
#include "base/util/json.h"

using namespace std::chrono_literals;

// Watches one running reply for the three time-outs and aborts it, remembering why, when one
// passes. The phases only move forward: connecting, sending the body, receiving the reply.
class ReplyDeadline : public QObject {
public:
    ReplyDeadline(QNetworkReply *reply, bool hasBody, std::chrono::milliseconds connectTimeout,
                  std::chrono::milliseconds sendTimeout, std::chrono::milliseconds receiveTimeout,
                  qint64 maxReplySize)
        : m_reply(reply), m_connect(connectTimeout), m_send(sendTimeout), m_receive(receiveTimeout),
          m_maxReplySize(maxReplySize)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ReplyDeadline::expire);
        // requestSent comes once the head is written, long before a large body is.
        connect(reply, &QNetworkReply::requestSent, this,
                [this, hasBody] { enter(hasBody ? Phase::Sending : Phase::Receiving); });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
            if (sent > 0)
                enter(total > 0 && sent >= total ? Phase::Receiving : Phase::Sending);
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { enter(Phase::Receiving); });
        connect(reply, &QNetworkReply::readyRead, this, [this] { enter(Phase::Receiving); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
            enter(Phase::Receiving);
            // The announced length is known with the headers; without one, the bytes as they come.
            if (std::max(received, total) > m_maxReplySize)
                abortWith(HttpFailure::Kind::Unknown, true);
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_phase = Phase::Done;
            m_timer.stop();
        });
        arm(m_connect);
    }

    void abortWith(HttpFailure::Kind kind, bool tooLarge = false)
    {
        if (m_phase == Phase::Done)
            return;
        m_kind = kind;
        m_tooLarge = tooLarge;
        m_phase = Phase::Done;
        m_timer.stop();
        m_reply->abort();
    }

    const std::optional<HttpFailure::Kind> &kind() const { return m_kind; }
    bool tooLarge() const { return m_tooLarge; }
    QString tooLargeText() const
    {
        return QStringLiteral("The server's reply is larger than %1 MB, the most this application reads. "
                              "The request was stopped.")
            .arg(m_maxReplySize / (1024 * 1024));
    }

    QString explanation() const
    {
        switch (m_kind.value_or(HttpFailure::Kind::Unknown)) {
        case HttpFailure::Kind::ConnectionTimeout:
            return QStringLiteral("No connection within %1 ms.").arg(m_connect.count());
        case HttpFailure::Kind::SendTimeout:
            return QStringLiteral("The request could not be sent within %1 ms.").arg(m_send.count());
        case HttpFailure::Kind::ReceiveTimeout:
            return QStringLiteral("No reply data within %1 ms.").arg(m_receive.count());
        case HttpFailure::Kind::Cancel:
            return QStringLiteral("The request was cancelled.");
        default:
            return QString();
        }
    }

private:
    enum class Phase { Connecting, Sending, Receiving, Done };

    // Every sign of progress in the current phase restarts its clock; a later phase takes over.
    void enter(Phase phase)
    {
        if (m_phase == Phase::Done || phase < m_phase)
            return;
        m_phase = phase;
        arm(phase == Phase::Sending ? m_send : m_receive);
    }

    void arm(std::chrono::milliseconds timeout)
    {
        if (timeout > 0ms)
            m_timer.start(timeout);
        else
            m_timer.stop();
    }

    void expire()
    {
        switch (m_phase) {
        case Phase::Connecting: abortWith(HttpFailure::Kind::ConnectionTimeout); break;
        case Phase::Sending: abortWith(HttpFailure::Kind::SendTimeout); break;
        case Phase::Receiving: abortWith(HttpFailure::Kind::ReceiveTimeout); break;
        case Phase::Done: break;
        }
    }

    QNetworkReply *m_reply;
    std::chrono::milliseconds m_connect;
    std::chrono::milliseconds m_send;
    std::chrono::milliseconds m_receive;
    qint64 m_maxReplySize;
    QTimer m_timer;
    Phase m_phase = Phase::Connecting;
    std::optional<HttpFailure::Kind> m_kind;
    bool m_tooLarge = false;
};

namespace {

// Replies and their watchers are released through the event loop: the coroutine that awaits a
// reply resumes inside the reply's own finished signal.
struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString failureText(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &error) {
        return error.text();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unexpected failure occurred.");
    }
}

HttpFailure::Kind transportKind(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::OperationCanceledError: return HttpFailure::Kind::Cancel;
    case QNetworkReply::TimeoutError: return HttpFailure::Kind::ConnectionTimeout;
    default: return HttpFailure::Kind::ConnectionError;
    }
}

// Errors below 200 are failures of the connection itself (refused, closed, host not found,
// TLS, proxy); the ones above belong to a reply that did arrive. A redirect that is not
// followed is a reply too: it is handed on as the reply it is.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied
           && error != QNetworkReply::InsecureRedirectError
           && error != QNetworkReply::TooManyRedirectsError;
}

// Whether bytes of a body follow the request head; only then is there a sending phase.
bool hasBody(const HttpBody &body)
{
    if (const HttpRawBody *raw = std::get_if<HttpRawBody>(&body))
        return !raw->bytes.isEmpty();
    return !std::holds_alternative<std::monostate>(body);
}

// A decoded body, or why the bytes are no valid reply; a worker hands back either.
struct Decoded {
    HttpReplyBody body;
    std::optional<QString> refusal;
};

Decoded decodeOrRefuse(const QByteArray &bytes, HttpReplyType type)
{
    try {
        return Decoded{HttpReply::decode(bytes, type), std::nullopt};
    } catch (const JsonError &error) {
        return Decoded{std::monostate(), error.text()};
    }
}

// Large bodies are parsed on a worker thread and the parsed value is moved back, never copied:
// the user-interface thread only receives it.
QCoro::Task<Decoded> decodeBody(QByteArray bytes, HttpReplyType type)
{
    if (type == HttpReplyType::Bytes || bytes.size() < HttpClient::WorkerDecodeSize)
        co_return decodeOrRefuse(bytes, type);
    QFuture<Decoded> decoding = QtConcurrent::run(
        [bytes = std::move(bytes), type] { return decodeOrRefuse(bytes, type); });
    QFuture<void> decoded(decoding);
    co_await decoded;
    co_return decoding.takeResult();
}

// The body as it arrived. Bytes asked for as bytes are read into a buffer with room to spare
// behind them: a parser that reads a little past the end (simdjson, for the big lists) takes
// them where they lie instead of copying them first.
QByteArray bodyOf(QNetworkReply *reply, HttpReplyType type)
{
    if (type != HttpReplyType::Bytes)
        return reply->readAll();
    constexpr qsizetype Spare = 64;
    const qint64 available = reply->bytesAvailable();
    QByteArray bytes;
    bytes.reserve(qsizetype(available) + Spare);
    bytes.resize(qsizetype(available));
    const qint64 read = reply->read(bytes.data(), available);
    bytes.resize(qsizetype(std::max<qint64>(read, 0)));
    // Anything that arrived after the size was taken.
    if (reply->bytesAvailable() > 0)
        bytes += reply->readAll();
    return bytes;
}

QByteArray quoted(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    bytes.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + bytes + '"';
}

}  // namespace

namespace {

qint64 maxReplySizeOf(const HttpRequest &request, qint64 clientCap)
{
    const Json &size = request.option(http::MaxReplySizeOption);
    return size.is_number_integer() && size.get<qint64>() > 0 ? size.get<qint64>() : clientCap;
}

}  // namespace

qint64 HttpClient::defaultMaxReplySize()
{
    static const qint64 size = [] {
        bool ok = false;
        const qint64 configured = qEnvironmentVariable("TAVOLY_MAX_REPLY_BYTES").toLongLong(&ok);
        return ok && configured > 0 ? configured : qint64(64) * 1024 * 1024;
    }();
    return size;
}

HttpClient::HttpClient(QString baseUrl, QObject *parent)
    : QObject(parent), m_baseUrl(std::move(baseUrl)), m_network(new QNetworkAccessManager(this))
{
}

HttpClient::~HttpClient()
{
    close();
}

void HttpClient::addInterceptor(HttpInterceptor interceptor)
{
    m_interceptors.append(std::move(interceptor));
}

QUrl HttpClient::addressOf(const HttpRequest &request) const
{
    QUrl address = http::resolve(request.baseUrl.isEmpty() ? m_baseUrl : request.baseUrl,
                                 request.path);
    if (!request.query.isEmpty()) {
        QString query = address.query(QUrl::FullyEncoded);
        if (!query.isEmpty())
            query += QLatin1Char('&');
        address.setQuery(query + http::queryString(request.query));
    }
    return address;
}

void HttpClient::close()
{
    m_closed = true;
    const QList<ReplyDeadline *> running = m_running.values();
    for (ReplyDeadline *deadline : running)
        deadline->abortWith(HttpFailure::Kind::Cancel);
}

QCoro::Task<HttpReply> HttpClient::get(QString path, HttpReplyType replyType)
{
    HttpRequest request = HttpRequest::get(std::move(path));
    request.replyType = replyType;
    QCoro::Task<HttpReply> sending = send(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<HttpReply> HttpClient::sendJson(QByteArray method, QString path, Json body)
{
    HttpRequest request = HttpRequest::withJson(std::move(method), std::move(path), std::move(body));
    QCoro::Task<HttpReply> sending = send(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<HttpReply> HttpClient::deleteResource(QString path)
{
    HttpRequest request;
    request.method = "DELETE";
    request.path = std::move(path);
    QCoro::Task<HttpReply> sending = send(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<HttpReply> HttpClient::send(HttpRequest request)
{
    request.headers.addMissing(m_headers);
    // A copy, so that hooks added while this request runs do not change its chain.
    const QList<HttpInterceptor> interceptors = m_interceptors;
    // The hooks belong to the client's owner: once the client is gone, none may run again.
    const QPointer<HttpClient> self(this);
    const auto closed = [](const HttpRequest &sent) {
        return HttpFailure(HttpFailure::Kind::Cancel, sent, QStringLiteral("The connection was closed."));
    };

    std::optional<HttpFailure> failure;
    try {
        for (const HttpInterceptor &interceptor : interceptors) {
            if (interceptor.onRequest) {
                QCoro::Task<HttpRequest> intercepting = interceptor.onRequest(request);
                request = co_await std::move(intercepting);
            }
            if (!self)
                throw closed(request);
        }
        QCoro::Task<HttpReply> transporting = transport(request);
        HttpReply reply = co_await std::move(transporting);
        for (const HttpInterceptor &interceptor : interceptors) {
            if (!self)
                throw closed(request);
            if (interceptor.onReply) {
                QCoro::Task<HttpReply> intercepting = interceptor.onReply(std::move(reply));
                reply = co_await std::move(intercepting);
            }
        }
        co_return reply;
    } catch (const HttpFailure &raised) {
        failure = raised;
    } catch (...) {
        failure = HttpFailure(HttpFailure::Kind::Unknown, request, QString(),
                              failureText(std::current_exception()));
    }

    for (const HttpInterceptor &interceptor : interceptors) {
        if (!self)
            break;
        if (!interceptor.onFailure)
            continue;
        std::optional<HttpReply> resolved;
        try {
            QCoro::Task<std::optional<HttpReply>> intercepting = interceptor.onFailure(*failure);
            resolved = co_await std::move(intercepting);
        } catch (const HttpFailure &raised) {
            failure = raised;
            continue;
        } catch (...) {
            failure = HttpFailure(HttpFailure::Kind::Unknown, failure->request(), QString(),
                                  failureText(std::current_exception()));
            continue;
        }
        if (resolved)
            co_return std::move(*resolved);
    }
    throw *failure;
}

std::chrono::milliseconds HttpClient::effective(
    const std::optional<std::chrono::milliseconds> &override,
    std::chrono::milliseconds fallback) const
{
    return override.value_or(fallback);
}

QCoro::Task<HttpReply> HttpClient::transport(HttpRequest request)
{
    if (m_closed)
        throw HttpFailure(HttpFailure::Kind::Cancel, request,
                          QStringLiteral("The connection was closed."));

    QNetworkRequest networkRequest(addressOf(request));
    // Credentials ride in the headers, so a redirect may only stay on the same origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                QNetworkRequest::SameOriginRedirectPolicy);
    const bool isForm = std::holds_alternative<HttpMultipartForm>(request.body);
    for (const auto &[name, value] : request.headers.entries()) {
        // A form states its own content type, with its boundary.
        if (isForm && name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            continue;
        networkRequest.setRawHeader(name, value.toUtf8());
    }

    std::unique_ptr<QNetworkReply, LaterDeleter> reply(start(networkRequest, request));
    std::unique_ptr<ReplyDeadline, LaterDeleter> deadline(new ReplyDeadline(
        reply.get(), hasBody(request.body),
        effective(request.connectTimeout, m_connectTimeout),
        effective(request.sendTimeout, m_sendTimeout),
        effective(request.receiveTimeout, m_receiveTimeout), maxReplySizeOf(request, m_maxReplySize)));
    m_running.insert(reply.get(), deadline.get());

    QNetworkReply *const finishing = reply.get();
    co_await finishing;

    m_running.remove(reply.get());
    HttpReply result = received(reply.get(), *deadline, std::move(request));
    QByteArray bytes = bodyOf(reply.get(), result.request.replyType);
    // Let go while the client surely exists: its network manager owns the reply, and the client
    // may be gone once the body is decoded.
    reply.reset();
    deadline.reset();

    const QPointer<HttpClient> self(this);
    QCoro::Task<Decoded> decoding = decodeBody(std::move(bytes), result.request.replyType);
    Decoded decoded = co_await std::move(decoding);
    result.body = std::move(decoded.body);
    // A request still being decoded is in flight: closing the client cancels it as well.
    if (!self || m_closed)
        throw HttpFailure(HttpFailure::Kind::Cancel, std::move(result.request),
                          QStringLiteral("The connection was closed."));
    if (decoded.refusal)
        throw HttpFailure::unusableReply(std::move(result.request), *decoded.refusal);
    if (*result.status < 200 || *result.status > 299)
        throw HttpFailure(std::move(result));
    co_return result;
}

QNetworkReply *HttpClient::start(QNetworkRequest networkRequest, const HttpRequest &request)
{
    const bool contentTypeSet = request.headers.contains("Content-Type");
    if (const Json *value = std::get_if<Json>(&request.body)) {
        if (!contentTypeSet)
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        return m_network->sendCustomRequest(networkRequest, request.method, json::toBytes(*value));
    }
    if (const HttpRawBody *raw = std::get_if<HttpRawBody>(&request.body)) {
        if (!contentTypeSet)
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, raw->contentType);
        networkRequest.setHeader(QNetworkRequest::ContentLengthHeader, raw->bytes.size());
        // An empty body goes without a body device: with one, the network layer never reports
        // the request as sent, and the wait for the reply would count as connecting.
        if (raw->bytes.isEmpty())
            return m_network->sendCustomRequest(networkRequest, request.method);
        return m_network->sendCustomRequest(networkRequest, request.method, raw->bytes);
    }
    if (const HttpMultipartForm *form = std::get_if<HttpMultipartForm>(&request.body)) {
        auto *multiPart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const HttpFormPart &field : form->parts()) {
            QHttpPart part;
            QByteArray disposition = "form-data; name=" + quoted(field.name);
            if (!field.fileName.isEmpty())
                disposition += "; filename=" + quoted(field.fileName);
            part.setRawHeader("Content-Disposition", disposition);
            if (!field.contentType.isEmpty())
                part.setRawHeader("Content-Type", field.contentType);
            part.setBody(field.data);
            multiPart->append(part);
        }
        QNetworkReply *reply = m_network->sendCustomRequest(networkRequest, request.method, multiPart);
        multiPart->setParent(reply);
        return reply;
    }
    if (request.method == "GET")
        return m_network->get(networkRequest);
    if (request.method == "HEAD")
        return m_network->head(networkRequest);
    return m_network->sendCustomRequest(networkRequest, request.method);
}

HttpReply HttpClient::received(QNetworkReply *reply, const ReplyDeadline &deadline,
                               HttpRequest request)
{
    if (deadline.tooLarge())
        throw HttpFailure::unusableReply(std::move(request), deadline.tooLargeText());
    if (deadline.kind()) {
        QString explanation = deadline.explanation();
        if (*deadline.kind() == HttpFailure::Kind::Cancel && m_closed)
            explanation = QStringLiteral("The connection was closed.");
        throw HttpFailure(*deadline.kind(), std::move(request), explanation);
    }
    const QNetworkReply::NetworkError error = reply->error();
    if (isTransportError(error))
        throw HttpFailure(transportKind(error), std::move(request), reply->errorString());

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw HttpFailure(HttpFailure::Kind::Unknown, std::move(request), reply->errorString());

    HttpReply result;
    result.status = status.toInt();
    for (const auto &[name, value] : reply->rawHeaderPairs())
        result.headers.set(name, QString::fromUtf8(value));
    result.request = std::move(request);
    return result;
}
