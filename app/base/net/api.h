#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "base/util/compact_list.h"
#include "base/util/api_shared_call.h"
#include "base/net/http_client.h"
#include "base/util/json.h"
#include "base/util/shared_list.h"

// The one REST client of the application. It owns the HTTP client of one server address and
// installs on it the interceptors that
// - route requests under /api/ to the attached local business engine (with the engine's local
//   secret and, for writes, an idempotency id that stays the same while the outcome of an
//   identical write is uncertain),
// - renew an expired access token once, shared by all requests that ran into it,
// - keep cached reads from outliving a write, a business change or a credential change.
// Every request sent through client() passes them, also byte downloads, DELETEs and uploads.
//
// Everything runs on the UI thread; the maps are touched only there.
class Api : public QObject {
    Q_OBJECT
public:
    // Waited for before every request that goes to the engine; it returns at once unless the
    // engine's workspace is being replaced.
    using WorkspaceWait = std::function<QCoro::Task<>()>;
    // Persists renewed tokens; waited for after every successful renewal.
    using TokenSaved = std::function<QCoro::Task<>()>;

    struct Timeouts {
        std::chrono::milliseconds connect{std::chrono::seconds(10)};
        std::chrono::milliseconds receive{std::chrono::seconds(20)};
        std::chrono::milliseconds engineReceive{std::chrono::seconds(180)};
        std::chrono::milliseconds remoteReceive{std::chrono::seconds(65)};
    };

    // The most lists kept by the list cache.
    static constexpr int ListCacheLimit = 24;
    // Records per page asked for by compactList(): the platform's largest page.
    static constexpr int ListPageSize = 1000;
    // list() copies lists of this many records or more for its cache on a worker thread: a
    // hundred thousand records take far longer than a frame to copy.
    static constexpr std::size_t WorkerCopySize = 2000;

    explicit Api(QString baseUrl, QObject *parent = nullptr);
    // Aborts the requests still running; their callers receive a "cancel" failure.
    ~Api() override;

    // The cloud endpoint used before anyone signs in: the setting TAVOLY_DEFAULT_SERVER from the
    // environment, or the platform's public address.
    static QString defaultServerAddress();

    HttpClient &client() { return *m_client; }
    const HttpClient &client() const { return *m_client; }
    const QString &baseUrl() const { return m_client->baseUrl(); }

    // Shorter time-outs for tests; the defaults are the production values.
    void setTimeouts(Timeouts timeouts);
    const Timeouts &timeouts() const { return m_timeouts; }

    const std::optional<QString> &businessId() const { return m_businessId; }
    const std::optional<QString> &engineUrl() const { return m_engineUrl; }
    const std::optional<QString> &localSecret() const { return m_localSecret; }
    // Points engine routing at an engine that is ready ("http://127.0.0.1:" + port). The three
    // values belong together and are only ever replaced together.
    void attachEngine(QString engineUrl, QString localSecret, WorkspaceWait waitForWorkspace);
    void detachEngine();
    // Waited for before a request is routed to the engine, before the engine's address is
    // taken: starts a stopped engine again, and returns at once while it runs. Never fails.
    using EngineRevival = std::function<QCoro::Task<>()>;
    void setEngineRevival(EngineRevival revival) { m_engineRevival = std::move(revival); }

    const std::optional<QString> &refreshToken() const { return m_refreshToken; }
    // Nothing disables renewal.
    void setRefreshToken(std::optional<QString> token) { m_refreshToken = std::move(token); }
    void setOnTokenSaved(TokenSaved onTokenSaved) { m_onTokenSaved = std::move(onTokenSaved); }

    // Raised by one for every request whose method is not GET; watchers reload on a change.
    qint64 writeGeneration() const { return m_writeGeneration; }
    // Write fingerprint -> request id of the engine writes whose outcome is still uncertain.
    const QHash<QString, QString> &requestIds() const { return m_requestIds; }

    // Sets the bearer token and empties the list cache.
    void authenticate(const QString &access);
    // Sets the chosen business and empties the list cache.
    void select(const QString &businessId);
    // Sets the installation token; cached lists stay valid.
    void registerToken(const QString &token);
    // Forgets every cached and shared read, as a write does.
    void invalidateLocalReads();

    // The decoded body of a 2xx reply (an object, an array or a text); identical concurrent
    // reads share one request.
    QCoro::Task<Json> get(QString path);
    // Every record of a list, following its pages; a complete list read without any change in
    // between is kept for cachedList(). The list cache keeps a copy of its own, since the caller
    // may change the records it receives.
    QCoro::Task<Json> list(QString path);
    // The same read for a big list (100,000 products), made into a compact list: each page is
    // taken apart on a worker as it arrives while the next one is on its way, pages as large as
    // the platform gives are asked for, and no list of Json records is ever made. The list
    // cache keeps the very same list (it never changes).
    QCoro::Task<CompactList> compactList(QString path, CompactList::Columns columns);
    // A copy of the list cached for the path under the current state, or nothing.
    std::optional<Json> cachedList(const QString &path) const;
    // The very list cached for the path by compactList(), or nothing: a screen's first paint
    // from the cache without copying a big list on the user-interface thread.
    std::optional<CompactList> cachedCompactList(const QString &path) const;
    QCoro::Task<Json> post(QString path, Json body);
    // What a write's reply must be to confirm it: the record sent (a JSON object naming the
    // body's "id", any object when the body has none), or any JSON object, for an action on a
    // record named in the path whose reply is that record while the body's "id" names the
    // action's own new record (a freeze of a membership answered by the membership).
    enum class Confirmation { RecordSent, AnyObject };
    // Every write whose outcome matters goes through here: method ("POST", "PUT" or "PATCH")
    // with body to path, answered only when the reply confirms it (HttpReply::confirms). Any other success reply (a captive
    // portal's page, an array, another record) fails as an unusable reply with unconfirmedText
    // (UnconfirmedWriteText when empty): the outcome stays uncertain, so the engine's request
    // id is kept for an identical resend. Failures that are not a definite refusal
    // (HttpFailure::isDefiniteRefusal) keep it too.
    QCoro::Task<Json> writeRecord(QByteArray method, QString path, Json body, QString unconfirmedText = QString(),
                                  Confirmation confirmation = Confirmation::RecordSent);
    static constexpr const char *UnconfirmedWriteText
        = "The server's answer did not confirm this change; it may or may not have been saved.";
    // A multipart form body (the business letterhead with its logo).
    QCoro::Task<Json> post(QString path, HttpMultipartForm form);
    QCoro::Task<Json> put(QString path, Json body);
    QCoro::Task<Json> patch(QString path, Json body);
    // Cloud-only variants: never routed to the engine.
    QCoro::Task<Json> remoteGet(QString path);
    QCoro::Task<Json> remotePost(QString path, Json body);
    QCoro::Task<Json> remotePut(QString path, Json body);
    // writeRecord for the cloud only (M-Pesa payment attempts and settings); a POST waits as
    // long as remotePost does.
    QCoro::Task<Json> remoteWriteRecord(QByteArray method, QString path, Json body, QString unconfirmedText = QString(),
                                        Confirmation confirmation = Confirmation::RecordSent);

Q_SIGNALS:
    void writeGenerationChanged(qint64 generation);

private:
    using SharedRead = ApiSharedCall<Json>;
    using SharedRenewal = ApiSharedCall<bool>;

    QCoro::Task<HttpRequest> interceptRequest(HttpRequest request);
    QCoro::Task<HttpReply> interceptReply(HttpReply reply);
    QCoro::Task<std::optional<HttpReply>> interceptFailure(HttpFailure failure);

    QCoro::Task<HttpRequest> routeToEngine(HttpRequest request, QUrl address);
    bool isRenewable(const HttpFailure &failure) const;
    QCoro::Task<> awaitRenewal();
    QCoro::Task<> renewToken();

    QCoro::Task<Json> sendForBody(HttpRequest request);
    QString readKey(const QString &path) const;
    // The records of every page of a list, in order.
    QCoro::Task<Json> readPages(QString path);
    using CachedList = std::variant<SharedList, CompactList>;
    void storeList(const QString &key, CachedList records);
    // The next page's address as the list follows it; throws for an address on another server.
    QString followedAddress(const QString &next) const;
    // Throws when the address was read before in this list.
    void visitOnce(QSet<QString> &visited, const QString &address) const;
    void startWrite();
    void releaseRequestId(const HttpRequest &request);

    Timeouts m_timeouts;
    std::optional<QString> m_businessId;
    std::optional<QString> m_engineUrl;
    std::optional<QString> m_localSecret;
    WorkspaceWait m_waitForWorkspace;
    EngineRevival m_engineRevival;
    std::optional<QString> m_refreshToken;
    TokenSaved m_onTokenSaved;
    std::shared_ptr<SharedRenewal> m_renewal;
    QHash<QString, QString> m_requestIds;
    QHash<QString, std::shared_ptr<SharedRead>> m_inFlight;
    // Insertion-ordered: the first stored list is the first to go. The lists are never changed;
    // compact lists are shared with compactList()'s callers.
    std::vector<std::pair<QString, CachedList>> m_listCache;
    qint64 m_writeGeneration = 0;
    // Declared last so that it is torn down first, while the maps it reaches still exist.
    std::unique_ptr<HttpClient> m_client;
};
