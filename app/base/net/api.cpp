#include "base/net/api.h"

#include <QFuture>
#include <QMutex>
#include <QWaitCondition>
#include <QPromise>
#include <QUrlQuery>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <iterator>

#include "base/util/compact_list_builder.h"
#include "base/util/describe.h"
#include "base/util/format_error.h"
#include "base/net/http_address.h"

namespace {

constexpr const char *RemoteOnly = "remoteOnly";
constexpr const char *AuthRetried = "authRetried";
constexpr const char *NativeFingerprint = "nativeFingerprint";
constexpr const char *ConfirmsWrite = "confirmsWrite";
constexpr const char *SentId = "sentId";
constexpr const char *UnconfirmedText = "unconfirmedText";

const QString ClosedText = QStringLiteral("The connection was closed.");

// A write answered only by a reply that confirms it (see Api::writeRecord).
HttpRequest confirmedWrite(const QByteArray &method, QString path, const Json &body, const QString &unconfirmedText,
                           Api::Confirmation confirmation)
{
    HttpRequest request = HttpRequest::withJson(method, std::move(path), body);
    request.setOption(ConfirmsWrite, true);
    request.setOption(SentId, confirmation == Api::Confirmation::RecordSent ? json::at(body, "id") : Json());
    request.setOption(UnconfirmedText, json::fromQString(unconfirmedText.isEmpty() ? QString::fromLatin1(Api::UnconfirmedWriteText)
                                                                                   : unconfirmedText));
    return request;
}

// Paths that always belong to the cloud: payments, sign-in, the engine's own permission and
// everything about the account.
bool isEngineRoutable(const QUrl &address)
{
    static const QStringList cloudSegments = {
        QStringLiteral("daraja"), QStringLiteral("auth"),    QStringLiteral("mfa"),
        QStringLiteral("native"), QStringLiteral("account"), QStringLiteral("password-reset"),
    };
    const QString path = address.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1String("/api/")) || path == QLatin1String("/api/me/"))
        return false;
    for (const QString &segment : path.split(QLatin1Char('/'))) {
        if (cloudSegments.contains(QUrl::fromPercentEncoding(segment.toUtf8())))
            return false;
    }
    return true;
}

bool isWriteMethod(const QByteArray &method)
{
    const QByteArray upper = method.toUpper();
    return upper == "POST" || upper == "PUT" || upper == "PATCH" || upper == "DELETE";
}

// Method, path and body of an engine write; the same write always gives the same text. A body
// that is not JSON, or JSON holding text that is not valid UTF-8, gives none: such a write
// cannot be recognised when it is sent again.
std::optional<QString> writeFingerprint(const HttpRequest &request, const QString &path)
{
    std::string body;
    if (std::holds_alternative<std::monostate>(request.body)) {
        body = "null";
    } else if (const Json *value = std::get_if<Json>(&request.body)) {
        try {
            body = value->dump();
        } catch (const Json::exception &) {
            return std::nullopt;
        }
    } else {
        return std::nullopt;
    }
    return QString::fromLatin1(request.method.toUpper()) + QLatin1Char('|') + path
           + QLatin1Char('|') + QString::fromUtf8(body.data(), static_cast<qsizetype>(body.size()));
}

QString newRequestId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A list read by Api::list() together with the copy its cache keeps.
struct CopiedList {
    Json records;
    SharedList copy;
};

// A big list being taken apart page by page on workers. Pages are added in the order they were
// read: each parse holds the builder until its page is in, and the next page is only read once
// the one before has told its next address (inside that hold).
// One list being made from its pages. Pages are taken apart on workers, one at a time and in
// the order they were asked for: a page may arrive while the one before is still being read.
struct PagedBuild {
    explicit PagedBuild(CompactList::Columns columns) : builder(std::move(columns)) {}
    QMutex mutex;
    QWaitCondition turnTaken;
    int turn = 0;  // the page whose records go in next
    int pages = 0;  // pages handed over so far
    CompactListBuilder builder;
};

struct PageParse {
    QFuture<CompactListBuilder::NextLink> next;
    QFuture<void> done;
};

// Takes the page apart on a worker. `expected` is its next address as read from its first
// bytes, when it was: the page's own parse must find the same.
PageParse parsePage(std::shared_ptr<PagedBuild> build, QByteArray body,
                    std::optional<CompactListBuilder::NextLink> expected)
{
    auto next = std::make_shared<QPromise<CompactListBuilder::NextLink>>();
    next->start();
    PageParse parse;
    parse.next = next->future();
    const int turn = build->pages++;
    parse.done = QtConcurrent::run([build = std::move(build), next, turn, expected = std::move(expected),
                                    body = std::move(body)](QPromise<void> &done) mutable {
        QMutexLocker lock(&build->mutex);
        while (build->turn != turn)
            build->turnTaken.wait(&build->mutex);
        bool told = false;
        try {
            build->builder.addPage(std::move(body), [&](const CompactListBuilder::NextLink &link) {
                if (expected && *expected != link)
                    throw FormatError(QStringLiteral("The list could not be read: a page names two next pages."));
                next->addResult(link);
                next->finish();
                told = true;
            });
        } catch (...) {
            if (!told) {
                next->setException(std::current_exception());
                next->finish();
            }
            done.setException(std::current_exception());
        }
        ++build->turn;
        build->turnTaken.wakeAll();
    });
    return parse;
}

QString orNull(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("null");
}

}  // namespace

Api::Api(QString baseUrl, QObject *parent)
    : QObject(parent), m_client(std::make_unique<HttpClient>(std::move(baseUrl)))
{
    setTimeouts(m_timeouts);
    HttpInterceptor interceptor;
    interceptor.onRequest = [this](HttpRequest request) { return interceptRequest(std::move(request)); };
    interceptor.onReply = [this](HttpReply reply) { return interceptReply(std::move(reply)); };
    interceptor.onFailure = [this](HttpFailure failure) { return interceptFailure(std::move(failure)); };
    m_client->addInterceptor(std::move(interceptor));
}

Api::~Api()
{
    // Requests still running end now, while everything their interceptors touch exists.
    m_client->close();
}

QString Api::defaultServerAddress()
{
    const QString configured = qEnvironmentVariable("TAVOLY_DEFAULT_SERVER").trimmed();
    return configured.isEmpty() ? QStringLiteral("https://api.tavoly.example") : configured;
}

void Api::setTimeouts(Timeouts timeouts)
{
    m_timeouts = timeouts;
    m_client->setConnectTimeout(m_timeouts.connect);
    m_client->setReceiveTimeout(m_timeouts.receive);
}

void Api::attachEngine(QString engineUrl, QString localSecret, WorkspaceWait waitForWorkspace)
{
    m_engineUrl = std::move(engineUrl);
    m_localSecret = std::move(localSecret);
    m_waitForWorkspace = std::move(waitForWorkspace);
}

void Api::detachEngine()
{
    m_engineUrl.reset();
    m_localSecret.reset();
    m_waitForWorkspace = nullptr;
}

void Api::authenticate(const QString &access)
{
    m_listCache.clear();
    m_client->setHeader("Authorization", QStringLiteral("Bearer ") + access);
}

void Api::select(const QString &businessId)
{
    m_listCache.clear();
    m_businessId = businessId;
    m_client->setHeader("X-Business-ID", businessId);
}

void Api::registerToken(const QString &token)
{
    m_client->setHeader("X-Device-Token", token);
}

void Api::invalidateLocalReads()
{
    ++m_writeGeneration;
    m_listCache.clear();
    m_inFlight.clear();
    Q_EMIT writeGenerationChanged(m_writeGeneration);
}

void Api::startWrite()
{
    ++m_writeGeneration;
    m_listCache.clear();
    Q_EMIT writeGenerationChanged(m_writeGeneration);
}

QString Api::readKey(const QString &path) const
{
    return QStringList{QString::number(m_writeGeneration), orNull(m_businessId), orNull(m_engineUrl),
                       orNull(m_localSecret), orNull(m_client->header("Authorization")), path}
        .join(QLatin1Char('|'));
}

// --- interceptors -------------------------------------------------------------------------

QCoro::Task<HttpRequest> Api::interceptRequest(HttpRequest request)
{
    // Before anything is sent: even a write that fails may have changed the server's records.
    if (request.method.toUpper() != "GET")
        startWrite();
    const QUrl address = m_client->addressOf(request);
    if (!m_engineUrl || !isEngineRoutable(address) || request.optionIsTrue(RemoteOnly))
        co_return request;
    if (m_engineRevival) {
        const EngineRevival revive = m_engineRevival;
        const QPointer<Api> self(this);
        QCoro::Task<> reviving = revive();
        co_await std::move(reviving);
        if (!self)
            throw HttpFailure(HttpFailure::Kind::Cancel, std::move(request), ClosedText);
        if (!m_engineUrl)
            co_return request;  // no engine came back: the cloud takes it
    }
    QCoro::Task<HttpRequest> routing = routeToEngine(std::move(request), address);
    co_return co_await std::move(routing);
}

QCoro::Task<HttpRequest> Api::routeToEngine(HttpRequest request, QUrl address)
{
    const std::optional<QString> engineUrl = m_engineUrl;
    const std::optional<QString> localSecret = m_localSecret;
    const std::optional<QString> businessId = m_businessId;

    if (m_waitForWorkspace) {
        const WorkspaceWait wait = m_waitForWorkspace;
        const QPointer<Api> self(this);
        std::exception_ptr waitFailure;
        try {
            QCoro::Task<> waiting = wait();
            co_await std::move(waiting);
        } catch (...) {
            waitFailure = std::current_exception();
        }
        if (waitFailure)
            throw HttpFailure(HttpFailure::Kind::Unknown, std::move(request),
                              QStringLiteral("The local workspace did not become available."),
                              describe(waitFailure));
        if (!self)
            throw HttpFailure(HttpFailure::Kind::Cancel, std::move(request), ClosedText);
    }
    // The engine or business may have changed while the workspace was replaced; the request
    // was meant for the old one.
    if (engineUrl != m_engineUrl || localSecret != m_localSecret || businessId != m_businessId)
        throw HttpFailure(HttpFailure::Kind::Cancel, std::move(request),
                          QStringLiteral("Workspace changed before this request could start."));

    const QString path = address.path(QUrl::FullyEncoded);
    request.baseUrl = *engineUrl;
    request.path = address.hasQuery() ? path + QLatin1Char('?') + address.query(QUrl::FullyEncoded)
                                      : path;
    request.query.clear();
    request.receiveTimeout = m_timeouts.engineReceive;
    request.headers.set("X-Native-Local", *localSecret);

    if (isWriteMethod(request.method)) {
        const std::optional<QString> fingerprint = writeFingerprint(request, path);
        QString requestId;
        if (fingerprint) {
            requestId = m_requestIds.value(*fingerprint);
            if (requestId.isEmpty()) {
                requestId = newRequestId();
                m_requestIds.insert(*fingerprint, requestId);
            }
            request.setOption(NativeFingerprint, json::fromQString(*fingerprint));
        } else {
            requestId = newRequestId();
            request.setOption(NativeFingerprint, Json());
        }
        request.headers.set("X-Native-Request", requestId);
    }
    co_return request;
}

void Api::releaseRequestId(const HttpRequest &request)
{
    const Json &fingerprint = request.option(NativeFingerprint);
    if (fingerprint.is_string())
        m_requestIds.remove(json::text(fingerprint));
}

QCoro::Task<HttpReply> Api::interceptReply(HttpReply reply)
{
    // Checked before the request id is let go: an unconfirmed write keeps it for the resend.
    if (reply.request.optionIsTrue(ConfirmsWrite) && !reply.confirms(reply.request.option(SentId)))
        throw HttpFailure::unusableReply(reply.request, json::textAt(reply.request.options, UnconfirmedText));
    releaseRequestId(reply.request);
    co_return reply;
}

bool Api::isRenewable(const HttpFailure &failure) const
{
    return failure.hasReply() && failure.status() == 401 && m_refreshToken
           && !m_client->addressOf(failure.request()).path().contains(QLatin1String("/auth/"))
           && !failure.request().optionIsTrue(AuthRetried);
}

QCoro::Task<std::optional<HttpReply>> Api::interceptFailure(HttpFailure failure)
{
    // A definite answer ends the write; without one the same write must keep its id.
    if (failure.isDefiniteRefusal())
        releaseRequestId(failure.request());
    if (!isRenewable(failure))
        co_return std::nullopt;

    const QPointer<Api> self(this);
    bool renewed = true;
    try {
        QCoro::Task<> renewing = awaitRenewal();
        co_await std::move(renewing);
    } catch (...) {
        renewed = false;
    }
    if (!renewed || !self)
        co_return std::nullopt;

    HttpRequest again = failure.request();
    if (const std::optional<QString> authorization = m_client->header("Authorization"))
        again.headers.set("Authorization", *authorization);
    again.setOption(AuthRetried, true);
    std::optional<HttpReply> resent;
    try {
        QCoro::Task<HttpReply> resending = m_client->send(std::move(again));
        resent = co_await std::move(resending);
    } catch (...) {
        // The first 401 is what the caller needs to see, not how the resend failed.
    }
    co_return resent;
}

QCoro::Task<> Api::awaitRenewal()
{
    if (m_renewal) {
        QCoro::Task<bool> joining = SharedRenewal::wait(m_renewal);
        co_await std::move(joining);
        co_return;
    }
    auto call = std::make_shared<SharedRenewal>();
    m_renewal = call;
    const QPointer<Api> self(this);
    std::exception_ptr failure;
    try {
        QCoro::Task<> renewing = renewToken();
        co_await std::move(renewing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && m_renewal == call)
        m_renewal.reset();
    if (failure) {
        call->reject(failure);
        std::rethrow_exception(failure);
    }
    call->resolve(true);
}

QCoro::Task<> Api::renewToken()
{
    // Its own client: no stale bearer token, no routing, no renewal of the renewal.
    HttpClient renewal(baseUrl());
    renewal.setConnectTimeout(m_timeouts.connect);
    renewal.setReceiveTimeout(m_timeouts.receive);
    const Json body = {{"refresh", json::fromQString(m_refreshToken.value_or(QString()))}};
    const QPointer<Api> self(this);
    const QString refreshPath = QStringLiteral("/api/auth/refresh/");
    QCoro::Task<HttpReply> renewing = renewal.sendJson("POST", refreshPath, body);
    const HttpReply reply = co_await std::move(renewing);
    if (!self)
        throw HttpFailure(HttpFailure::Kind::Cancel, reply.request, ClosedText);

    const Json tokens = reply.json();
    const Json &access = json::at(tokens, "access");
    if (!json::isPresent(access) || !access.is_string())
        throw FormatError(QStringLiteral("The sign-in could not be renewed."));
    authenticate(json::text(access));
    const Json &refresh = json::at(tokens, "refresh");
    if (refresh.is_string())
        m_refreshToken = json::text(refresh);
    if (m_onTokenSaved) {
        const TokenSaved saved = m_onTokenSaved;
        QCoro::Task<> saving = saved();
        co_await std::move(saving);
    }
}

// --- reads and writes ---------------------------------------------------------------------

QCoro::Task<Json> Api::sendForBody(HttpRequest request)
{
    QCoro::Task<HttpReply> sending = m_client->send(std::move(request));
    HttpReply reply = co_await std::move(sending);
    Json body = std::move(reply).json();
    co_return body;
}

QCoro::Task<Json> Api::get(QString path)
{
    const QString key = readKey(path);
    if (const auto running = m_inFlight.constFind(key); running != m_inFlight.constEnd()) {
        QCoro::Task<Json> joining = SharedRead::wait(running.value());
        co_return co_await std::move(joining);
    }

    auto call = std::make_shared<SharedRead>();
    m_inFlight.insert(key, call);
    const QPointer<Api> self(this);
    std::exception_ptr failure;
    Json body;
    try {
        QCoro::Task<Json> sending = sendForBody(HttpRequest::get(path));
        body = co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        const auto stored = m_inFlight.constFind(key);
        if (stored != m_inFlight.constEnd() && stored.value() == call)
            m_inFlight.remove(key);
    }
    if (failure) {
        call->reject(failure);
        std::rethrow_exception(failure);
    }
    // Only those who wait for the same read need a copy of the body; nobody can join it now.
    call->resolve(call->hasWaiters() ? body : Json());
    co_return body;
}

QCoro::Task<Json> Api::readPages(QString path)
{
    const QPointer<Api> self(this);
    Json records = Json::array();
    Json::array_t &rows = records.get_ref<Json::array_t &>();
    // The page's records are moved over, not copied: the page is not used again.
    const auto take = [&rows](Json &from) {
        Json::array_t &taken = from.get_ref<Json::array_t &>();
        rows.insert(rows.end(), std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
    };
    QSet<QString> visited;
    std::optional<QString> address = path;
    while (address) {
        visitOnce(visited, *address);

        QCoro::Task<Json> reading = get(*address);
        Json page = co_await std::move(reading);
        if (!self)
            throw HttpFailure(HttpFailure::Kind::Cancel, HttpRequest::get(*address), ClosedText);
        if (page.is_array()) {
            take(page);
            break;
        }
        const Json &results = json::at(page, "results");
        const Json &next = json::at(page, "next");
        if (!results.is_array() || !(next.is_null() || next.is_string()))
            throw FormatError(QStringLiteral("The list could not be read: a page is not a list page."));
        if (next.is_null()) {
            take(page["results"]);
            address.reset();
            continue;
        }
        take(page["results"]);
        address = followedAddress(json::text(next));
    }
    co_return records;
}

QString Api::followedAddress(const QString &next) const
{
    // The origin is compared after resolving, so "//other.host/..." is caught as well: the
    // bearer token must never follow a link to another server.
    if (!http::hasScheme(next) && !next.startsWith(QLatin1String("//")))
        return next;
    const QUrl resolved = http::resolve(baseUrl(), next);
    if (!http::sameOrigin(resolved, QUrl(baseUrl())))
        throw FormatError(QStringLiteral("Invalid pagination address."));
    return resolved.toString(QUrl::FullyEncoded);
}

void Api::visitOnce(QSet<QString> &visited, const QString &address) const
{
    // A server that links back to a page already read would keep the list loading forever.
    const QString full = http::resolve(baseUrl(), address).toString(QUrl::FullyEncoded);
    if (visited.contains(full))
        throw FormatError(QStringLiteral("The list could not be read: its pages repeat."));
    visited.insert(full);
}

QCoro::Task<CompactList> Api::compactList(QString path, CompactList::Columns columns)
{
    const QString key = readKey(path);
    const QPointer<Api> self(this);
    auto build = std::make_shared<PagedBuild>(std::move(columns));
    QList<QFuture<void>> parsing;
    QSet<QString> visited;
    // The client asks for the largest pages the platform gives: fewer round trips.
    const QString first = QUrlQuery(QUrl(path)).hasQueryItem(QStringLiteral("page_size"))
        ? path
        : path + (path.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
              + http::queryString({{QStringLiteral("page_size"), QString::number(ListPageSize)}});
    std::optional<QString> address = first;
    while (address) {
        // A page that could not be read ends the list: no more pages are asked for.
        if (!parsing.isEmpty() && parsing.constLast().isCanceled())
            break;
        visitOnce(visited, *address);
        HttpRequest request = HttpRequest::get(*address);
        request.replyType = HttpReplyType::Bytes;
        std::optional<HttpReply> reply;
        try {
            QCoro::Task<HttpReply> sending = m_client->send(std::move(request));
            reply = co_await std::move(sending);
        } catch (HttpFailure &failure) {
            // A refusal's body is the platform's message, read as a list's failure always is.
            if (const QByteArray *bytes = std::get_if<QByteArray>(&failure.body()))
                failure.setBody(HttpReply::decode(*bytes, HttpReplyType::JsonOrText));
            throw;
        }
        if (!self)
            throw HttpFailure(HttpFailure::Kind::Cancel, HttpRequest::get(*address), ClosedText);
        // Taken apart on a worker; its next address is known long before its records are in,
        // so the next request goes out meanwhile.
        // Moved out, so the worker holds the only reference and reads the bytes where they lie.
        QByteArray body;
        if (QByteArray *bytes = std::get_if<QByteArray>(&reply->body))
            body = std::move(*bytes);
        reply.reset();
        // A page that begins the usual way names its next page in its first bytes: asked for
        // at once, while this one is taken apart, and with no wait for the worker.
        const std::optional<CompactListBuilder::NextLink> early
            = CompactListBuilder::nextFromHead(std::string_view(body.constData(), std::size_t(body.size())));
        PageParse page = parsePage(build, std::move(body), early);
        parsing.append(page.done);
        CompactListBuilder::NextLink link;
        if (early) {
            link = *early;
        } else {
            QFuture<CompactListBuilder::NextLink> next = page.next;
            const QFuture<void> linked(next);
            co_await linked;
            link = next.result();
        }
        address.reset();
        if (link)
            address = followedAddress(QString::fromStdString(*link));
    }
    for (const QFuture<void> &done : parsing) {
        co_await done;
        QFuture<void>(done).waitForFinished();  // raises the page's failure
    }
    QFuture<CompactList> finishing = QtConcurrent::run([build] {
        const QMutexLocker lock(&build->mutex);
        return build->builder.finish();
    });
    const QFuture<void> finished(finishing);
    co_await finished;
    CompactList list = finishing.takeResult();
    if (self && readKey(path) == key)
        storeList(key, list);
    co_return list;
}

QCoro::Task<Json> Api::list(QString path)
{
    const QString key = readKey(path);
    const QPointer<Api> self(this);
    QCoro::Task<Json> reading = readPages(path);
    Json records = co_await std::move(reading);
    if (!self || readKey(path) != key)
        co_return records;

    SharedList copy;
    if (records.size() < WorkerCopySize) {
        copy = shared_list::make(records);
    } else {
        // The records go to the worker and come back, moved both ways, with their copy.
        QFuture<CopiedList> copying = QtConcurrent::run([records = std::move(records)]() mutable {
            SharedList copy = shared_list::make(records);
            return CopiedList{std::move(records), std::move(copy)};
        });
        QFuture<void> copied(copying);
        co_await copied;
        CopiedList result = copying.takeResult();
        records = std::move(result.records);
        copy = std::move(result.copy);
    }
    if (self && readKey(path) == key)
        storeList(key, std::move(copy));
    co_return records;
}

void Api::storeList(const QString &key, CachedList records)
{
    for (auto &[storedKey, storedList] : m_listCache) {
        if (storedKey == key) {
            storedList = std::move(records);
            return;
        }
    }
    if (m_listCache.size() >= static_cast<std::size_t>(ListCacheLimit))
        m_listCache.erase(m_listCache.begin());
    m_listCache.emplace_back(key, std::move(records));
}

std::optional<Json> Api::cachedList(const QString &path) const
{
    const QString key = readKey(path);
    for (const auto &[storedKey, storedList] : m_listCache) {
        if (storedKey != key)
            continue;
        // A deep copy: callers cannot change the cached records.
        if (const SharedList *shared = std::get_if<SharedList>(&storedList))
            return **shared;
        return std::get<CompactList>(storedList).toJson();
    }
    return std::nullopt;
}

std::optional<CompactList> Api::cachedCompactList(const QString &path) const
{
    const QString key = readKey(path);
    for (const auto &[storedKey, storedList] : m_listCache) {
        if (storedKey != key)
            continue;
        if (const CompactList *compact = std::get_if<CompactList>(&storedList))
            return *compact;
        return std::nullopt;
    }
    return std::nullopt;
}

QCoro::Task<Json> Api::post(QString path, Json body)
{
    HttpRequest request = HttpRequest::withJson("POST", std::move(path), std::move(body));
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::writeRecord(QByteArray method, QString path, Json body, QString unconfirmedText,
                                   Confirmation confirmation)
{
    HttpRequest request = confirmedWrite(method, std::move(path), body, unconfirmedText, confirmation);
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::post(QString path, HttpMultipartForm form)
{
    HttpRequest request;
    request.method = "POST";
    request.path = std::move(path);
    request.body = std::move(form);
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::put(QString path, Json body)
{
    HttpRequest request = HttpRequest::withJson("PUT", std::move(path), std::move(body));
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::patch(QString path, Json body)
{
    HttpRequest request = HttpRequest::withJson("PATCH", std::move(path), std::move(body));
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::remoteGet(QString path)
{
    HttpRequest request = HttpRequest::get(std::move(path));
    request.setOption(RemoteOnly, true);
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::remotePost(QString path, Json body)
{
    HttpRequest request = HttpRequest::withJson("POST", std::move(path), std::move(body));
    request.setOption(RemoteOnly, true);
    request.receiveTimeout = m_timeouts.remoteReceive;
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::remotePut(QString path, Json body)
{
    HttpRequest request = HttpRequest::withJson("PUT", std::move(path), std::move(body));
    request.setOption(RemoteOnly, true);
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}

QCoro::Task<Json> Api::remoteWriteRecord(QByteArray method, QString path, Json body, QString unconfirmedText,
                                         Confirmation confirmation)
{
    HttpRequest request = confirmedWrite(method, std::move(path), body, unconfirmedText, confirmation);
    request.setOption(RemoteOnly, true);
    if (method == "POST")
        request.receiveTimeout = m_timeouts.remoteReceive;
    QCoro::Task<Json> sending = sendForBody(std::move(request));
    co_return co_await std::move(sending);
}
