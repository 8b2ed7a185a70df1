#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "common/collection_schema.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/http_router.h"
#include "common/idempotency_store.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "common/server_clock.h"
#include "common/sqlite_database.h"

// How lists are cut into pages and how the address of the next page is written.
struct ListSettings {
    int pageSize = 100;
    int maxPageSize = 1000;
    bool absoluteNext = false;  // "http://host:port/api/...?page=2" instead of "/api/...?page=2"
    QString nextBase;           // origin of absolute next addresses; empty: the server's own
};

// Where the next or previous page of a list read by cursor starts, and the list's count read
// with its first page. Written into the page links as "a<seq>.<count>.<changes>" (after seq) or
// "b<seq>.<count>.<changes>" (before seq, going back).
struct ListCursor {
    ListPosition position;
    qint64 count = 0;
    qint64 changeCount = 0;  // the business's change count when the page was served

    QString text() const;
    // Nothing for text that is not a cursor this server wrote.
    static std::optional<ListCursor> fromText(const QString &text);
};

// The generic record endpoints of one business: "/api/<kind>/" (list, create) and
// "/api/<kind>/<id>/" (read, PUT, PATCH). Who may act for which business is decided by the
// owner's ScopeResolver; this class does the records, paging, revisions and idempotent writes.
//
// Paged lists are read by cursor: the first page counts the list and links to the next by the
// position of its last record, so every page costs the same however deep it is, and a record
// changed or added between two pages neither repeats nor goes missing. Requests that name a
// "page" or an "offset"/"limit" get numbered pages as before.
class PreparedList;

class CollectionService {
public:
    // Checks the request's credentials and names its business; throws HttpError to refuse.
    using ScopeResolver = std::function<RequestScope(const HttpRequest &)>;

    CollectionService(SqliteDatabase &db, RecordStore &records, IdempotencyStore &outcomes,
                      const ServerClock &clock);

    void add(CollectionSchema schema);
    bool has(const QString &kind) const { return m_schemas.contains(kind); }

    // A step that an owner adds to every new record of a kind, run inside the write's
    // transaction just before the record is stored, whichever endpoint stores it: it may check
    // the record against other records, change them, or throw HttpError to refuse the write
    // (a sale that bills a desk's record settles that record here).
    using CreateStep = std::function<void(Json &record, const RequestScope &scope)>;
    void addCreateStep(const QString &kind, CreateStep step);
    void runCreateSteps(const QString &kind, Json &record, const RequestScope &scope) const;

    // An owner whose endpoint records some writes of a kind by rules of its own (a till's sale
    // is checked and taken off the stock): create() hands every write of the kind to it first,
    // so a write replayed through the collections (the local engine's queue) meets the same
    // rules as one posted to the endpoint. The owner answers none for a write it leaves to the
    // plain collection.
    using Creator = std::function<std::optional<HttpReply>(const RequestScope &scope, const HttpRequest &request)>;
    void setCreator(const QString &kind, Creator creator);

    // Adds the two generic routes; paths of unknown kinds do not match them.
    void install(HttpRouter &router, ScopeResolver resolver);
    // Adds "/__control/settings" (GET, POST {"next_links", "next_base", "page_size"}).
    void installControl(HttpRouter &controlRouter);

    ListSettings &settings() { return m_settings; }
    void setServerBase(const QString &baseUrl) { m_serverBase = baseUrl; }

    HttpReply list(const RequestScope &scope, const QString &kind, const HttpRequest &request) const;
    HttpReply get(const RequestScope &scope, const QString &kind, const QString &id) const;
    HttpReply create(const RequestScope &scope, const QString &kind, const HttpRequest &request);
    // The plain collection's create, without the owner's creator.
    HttpReply createPlain(const RequestScope &scope, const QString &kind, const HttpRequest &request);
    HttpReply update(const RequestScope &scope, const QString &kind, const QString &id,
                     const HttpRequest &request, bool partial);

    // The record a create or an update stores, without a transaction or idempotency of its own:
    // for owners that make a record as one step of a larger write (inside their transaction and
    // idempotent()). Refusals are thrown as HttpError.
    Json insertRecord(const RequestScope &scope, const QString &kind, const Json &body);
    Json updateRecord(const RequestScope &scope, const QString &kind, const QString &id, const Json &body,
                      bool partial);

    // The outcome of a write that carries a client key: the first answer when the same write
    // was seen before, or the result of doing it now, remembered when it succeeded. Owners
    // use it for their own write endpoints so every write follows the same rule.
    HttpReply idempotent(const RequestScope &scope, const HttpRequest &request, const Json &body,
                         const QString &key, const std::function<HttpReply()> &perform);

private:
    const CollectionSchema &schema(const QString &kind) const;
    QList<RecordFilter> filtersOf(const CollectionSchema &schema, const HttpRequest &request) const;
    qint64 pageSizeOf(const HttpRequest &request, const char *field) const;
    HttpReply cursorPage(const RequestScope &scope, const QString &kind, const QList<RecordFilter> &filters,
                         const HttpRequest &request) const;
    // The list as one prepared text for the business's current change count: the one kept, or
    // when readIfMissing a new one read whole; nothing otherwise.
    std::shared_ptr<const PreparedList> preparedList(const QString &business, const QString &kind,
                                                     const QList<RecordFilter> &filters, qint64 changeCount,
                                                     bool readIfMissing) const;
    HttpReply numberedPage(const RequestScope &scope, const QString &kind, const QList<RecordFilter> &filters,
                           const HttpRequest &request) const;
    QString nextAddress(const HttpRequest &request, const QList<QPair<QString, QString>> &replace) const;
    Json settingsJson() const;

    SqliteDatabase &m_db;
    RecordStore &m_records;
    IdempotencyStore &m_outcomes;
    const ServerClock &m_clock;
    QMap<QString, CollectionSchema> m_schemas;
    QMultiMap<QString, CreateStep> m_createSteps;
    QMap<QString, Creator> m_creators;
    ListSettings m_settings;
    QString m_serverBase;
    static constexpr qsizetype MaxPreparedLists = 16;
    mutable QHash<QString, std::shared_ptr<const PreparedList>> m_prepared;
};
