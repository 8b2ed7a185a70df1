/*
 * Serves stored records of registered kinds over HTTP: lists, single records, creation and
 * updates. install routes a request to list, get, create or update after its scope is resolved,
 * and the records touched are those of the scope's business. Lists come as a plain array, as
 * cursor pages or as numbered pages, depending on the schema and the query. Writes run in a
 * transaction and pass through idempotent, which replays the stored answer of a repeated request;
 * insertRecord and updateRecord do the work inside it. installControl adds routes that change the
 * paging settings at run time.
 */
#include "common/collection_service.h"

#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <optional>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/prepared_list.h"

namespace {

// Fields that describe the request rather than the record; they are never stored in it.
bool isRequestField(const std::string &key)
{
    // The stored id and revision are set by insertRecord and updateRecord themselves. Copying the
    // body's revision would let a client overwrite the counter that detects conflicting changes.
    return key == "id" || key == "revision" || key == "operation_id";
}

Json fieldError(const char *field, const char *message)
{
    Json errors = Json::object();
    errors[field] = Json::array({message});
    return errors;
}

// A whole number from the query; nothing when the parameter is absent. Text that is not a
// whole number throws the given refusal.
std::optional<qint64> queryNumber(const HttpRequest &request, const QString &key, const HttpError &refusal)
{
    // An absent parameter gives nothing, so each caller picks its own default with value_or. A
    // figure too large for 64 bits leaves ok false and is refused like any other bad text.
    if (!request.hasQueryItem(key))
        return std::nullopt;
    bool ok = false;
    const qint64 value = request.queryValue(key).toLongLong(&ok);
    if (!ok)
        throw refusal;
    return value;
}

HttpError invalidPage()
{
    return HttpError::detail(404, QStringLiteral("Invalid page."));
}

HttpError invalidInteger(const char *field)
{
    return HttpError::fieldErrors(fieldError(field, error_texts::validInteger));
}

// The stored records' own text joined into a JSON array: served as written, not read and
// written out again.
QByteArray arrayText(const QList<StoredRow> &rows)
{
    // Two bytes for the brackets and one per row for its comma, so the text grows without being
    // moved. Two bodies of 10 bytes reserve 24 and use 23.
    qsizetype size = 2;
    for (const StoredRow &row : rows)
        size += row.body.size() + 1;
    QByteArray text;
    text.reserve(size);
    text += '[';
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0)
            text += ',';
        text += rows.at(i).body;
    }
    text += ']';
    return text;
}

}  // namespace

CollectionService::CollectionService(SqliteDatabase &db, RecordStore &records,
                                     IdempotencyStore &outcomes, const ServerClock &clock)
    : m_db(db), m_records(records), m_outcomes(outcomes), m_clock(clock)
{
}

void CollectionService::add(CollectionSchema schema)
{
    // kind() returns a reference into the schema, so the text is copied before the schema is moved
    // away.
    const QString kind = schema.kind();
    m_schemas.insert(kind, std::move(schema));
}

void CollectionService::addCreateStep(const QString &kind, CreateStep step)
{
    // A kind may have several steps; they are kept side by side under the same key.
    m_createSteps.insert(kind, std::move(step));
}

void CollectionService::runCreateSteps(const QString &kind, Json &record, const RequestScope &scope) const
{
    // Entries with the same key are neighbours, so the walk ends at the first other key, and a
    // kind without steps runs none. A step that throws keeps the record from being stored, since
    // insertRecord inserts after this call.
    for (auto step = m_createSteps.constFind(kind); step != m_createSteps.constEnd() && step.key() == kind; ++step)
        (*step)(record, scope);
}

// Doubles as the check that a kind exists: an unknown one ends the request as not found. The
// reference points into m_schemas, so it must not be held across a call to add.
const CollectionSchema &CollectionService::schema(const QString &kind) const
{
    const auto found = m_schemas.constFind(kind);
    if (found == m_schemas.constEnd())
        throw HttpError::notFound();
    return *found;
}

void CollectionService::install(HttpRouter &router, ScopeResolver resolver)
{
    // The kind is looked up when the check is called, not when the routes are installed.
    const RouteCheck known = [this](const QHash<QString, QString> &params) {
        return has(params.value(QStringLiteral("kind")));
    };
    router.add({"GET", "POST"}, QStringLiteral("/api/{kind}/"),
               [this, resolver](const HttpRequest &request) {
                   // The scope is resolved before the service reads or writes a record, so an
                   // exception from the resolver ends the request first.
                   const RequestScope scope = resolver(request);
                   const QString kind = request.param(QStringLiteral("kind"));
                   return request.method() == "GET" ? list(scope, kind, request)
                                                    : create(scope, kind, request);
               },
               known);
    router.add({"GET", "PUT", "PATCH"}, QStringLiteral("/api/{kind}/{id}/"),
               [this, resolver](const HttpRequest &request) {
                   const RequestScope scope = resolver(request);
                   const QString kind = request.param(QStringLiteral("kind"));
                   const QString id = request.param(QStringLiteral("id"));
                   if (request.method() == "GET")
                       return get(scope, kind, id);
                   // PATCH sets partial, which relaxes validation; PUT must bring all required
                   // fields.
                   return update(scope, kind, id, request, request.method() == "PATCH");
               },
               known);
}

void CollectionService::installControl(HttpRouter &controlRouter)
{
    const RouteHandler show = [this](const HttpRequest &) { return HttpReply::json(200, settingsJson()); };
    const RouteHandler change = [this](const HttpRequest &request) {
        const Json body = request.jsonObjectBody();
        Json errors = Json::object();
        // Changes go into a copy that replaces m_settings once the whole body has passed. A
        // request with one good and one bad field therefore changes nothing.
        ListSettings next = m_settings;
        if (body.contains("next_links")) {
            const QString links = json_value::stringAt(body, "next_links");
            if (links == QLatin1String("absolute") || links == QLatin1String("relative"))
                next.absoluteNext = links == QLatin1String("absolute");
            else
                errors["next_links"] = Json::array({"Use \"absolute\" or \"relative\"."});
        }
        if (body.contains("next_base"))
            next.nextBase = json_value::stringAt(body, "next_base");
        if (body.contains("page_size")) {
            // The upper bound is the current maxPageSize, which this route reports but does not
            // change.
            const Json &size = body.at("page_size");
            if (size.is_number_integer() && size.get<long long>() >= 1
                && size.get<long long>() <= m_settings.maxPageSize)
                next.pageSize = size.get<int>();
            else
                errors["page_size"] = Json::array({"A whole number from 1 to the largest page size is required."});
        }
        if (!errors.empty())
            throw HttpError::fieldErrors(errors);
        m_settings = next;
        return HttpReply::json(200, settingsJson());
    };
    // Registered with and without the closing slash, so both spellings reach the same handlers.
    for (const QString &path : {QStringLiteral("/__control/settings"), QStringLiteral("/__control/settings/")}) {
        controlRouter.add({"GET"}, path, show);
        controlRouter.add({"POST"}, path, change);
    }
}

Json CollectionService::settingsJson() const
{
    Json out = Json::object();
    out["next_links"] = m_settings.absoluteNext ? "absolute" : "relative";
    // An empty base is shown as null; nextAddress then uses m_serverBase for absolute links.
    out["next_base"] = m_settings.nextBase.isEmpty() ? Json() : Json(m_settings.nextBase.toStdString());
    out["page_size"] = m_settings.pageSize;
    out["max_page_size"] = m_settings.maxPageSize;
    return out;
}

QList<RecordFilter> CollectionService::filtersOf(const CollectionSchema &schema,
                                                 const HttpRequest &request) const
{
    QList<RecordFilter> filters;
    // Going by the schema's list ignores query parameters it does not name. It also fixes the
    // order of the filters, so preparedList builds the same key however the client ordered its
    // query.
    for (const QString &field : schema.filters()) {
        if (request.hasQueryItem(field))
            filters.append({field, request.queryValue(field)});
    }
    return filters;
}

// Builds a link to another page of the same list. Parameters not named in replace, such as filters
// and page_size, are kept, and an empty value removes its parameter: "?page=2&page_size=10" with
// page set to "" becomes "?page_size=10".
QString CollectionService::nextAddress(const HttpRequest &request,
                                       const QList<QPair<QString, QString>> &replace) const
{
    QUrlQuery query = request.query();
    for (const auto &[key, value] : replace) {
        query.removeAllQueryItems(key);
        if (!value.isEmpty())
            query.addQueryItem(key, value);
    }
    const QString encoded = query.query(QUrl::FullyEncoded);
    const QString target = encoded.isEmpty() ? request.path() : request.path() + QLatin1Char('?') + encoded;
    if (!m_settings.absoluteNext)
        return target;
    return (m_settings.nextBase.isEmpty() ? m_serverBase : m_settings.nextBase) + target;
}

HttpReply CollectionService::list(const RequestScope &scope, const QString &kind,
                                  const HttpRequest &request) const
{
    // Looks up the schema first, so an unknown kind is refused before the query is read.
    const CollectionSchema &collection = schema(kind);
    const QList<RecordFilter> filters = filtersOf(collection, request);
    // A plain list ignores paging parameters and comes whole, hence -1 in place of a page size.
    if (!collection.paged())
        return HttpReply(200, arrayText(m_records.rows(scope.business, kind, filters, {}, -1)),
                         QByteArrayLiteral("application/json"));
    // page_size alone does not choose numbered pages; it also sets the size of a cursor page.
    if (request.hasQueryItem(QStringLiteral("page")) || request.hasQueryItem(QStringLiteral("offset"))
        || request.hasQueryItem(QStringLiteral("limit")))
        return numberedPage(scope, kind, filters, request);
    return cursorPage(scope, kind, filters, request);
}

// A size below 1 is refused, while one above the maximum is quietly reduced: with a maximum of
// 200, a request for 500 gets 200. The field name is a parameter because the offset form calls its
// size "limit".
qint64 CollectionService::pageSizeOf(const HttpRequest &request, const char *field) const
{
    const qint64 size = queryNumber(request, QString::fromLatin1(field), invalidInteger(field)).value_or(m_settings.pageSize);
    if (size < 1)
        throw invalidInteger(field);
    return qMin<qint64>(size, m_settings.maxPageSize);
}

// Serves one page by position in the list instead of by number. A request without a cursor is the
// first page. The cursor holds the seq to continue from, the direction and the count, so a later
// page needs no new count. Forward pages come from a prepared list or straight from the store;
// backward pages are read from the store.
HttpReply CollectionService::cursorPage(const RequestScope &scope, const QString &kind,
                                        const QList<RecordFilter> &filters, const HttpRequest &request) const
{
    const qint64 limit = pageSizeOf(request, "page_size");
    const bool continued = request.hasQueryItem(QStringLiteral("cursor"));
    ListCursor cursor;
    if (continued) {
        const std::optional<ListCursor> given = ListCursor::fromText(request.queryValue(QStringLiteral("cursor")));
        if (!given)
            throw HttpError::detail(404, QStringLiteral("Invalid cursor."));
        cursor = *given;
    }
    // A list read whole for the business as it is now serves the page as a slice of its text.
    // The first page of a list that has none reads the page alone (a desk often reads only the
    // first page); the next page reads the list whole when nothing changed since the first.
    cursor.changeCount = m_records.changeCount(scope.business);
    // A first page uses a kept list if a current one exists but does not cause one to be read. A
    // forward page with a cursor has the list read whole when none matches the current change
    // count.
    const std::shared_ptr<const PreparedList> prepared
        = cursor.position.backwards ? nullptr : preparedList(scope.business, kind, filters, cursor.changeCount, continued);
    if (!continued) {
        // Counted once, on the first page; the later pages carry the count in their cursor.
        cursor.count = prepared ? prepared->count() : m_records.count(scope.business, kind, filters);
    }

    // Copying the cursor carries the count and the current change count into the link, and just
    // the position differs. toBytes turns the address into quoted, escaped JSON, ready to be
    // joined into the body.
    const auto link = [&](qint64 seq, bool backwards) {
        ListCursor to = cursor;
        to.position = {seq, backwards};
        return json_value::toBytes(Json(nextAddress(request, {{QStringLiteral("cursor"), to.text()}}).toStdString()));
    };
    QByteArray results = "[";
    // A slice of a prepared list goes into the page's text once, at the end, with no copy on
    // the way: the pages of a big list are most of what the stand-in writes.
    std::string_view sliceText;
    // Both hold finished JSON text, since the body is put together as text; null stands until a
    // link is known.
    QByteArray next = "null";
    QByteArray previous = "null";
    if (!cursor.position.backwards) {
        // Forward, the way clients read a list: the records' text goes straight into the page.
        RecordStore::AppendedRows rows;
        if (prepared) {
            const PreparedList::Slice slice = prepared->after(cursor.position.seq, limit);
            sliceText = slice.text;
            rows = {slice.count, slice.firstSeq, slice.lastSeq, slice.more};
        } else {
            // Room for about 512 bytes per record, to save regrowing; longer records still fit, as
            // the array grows when needed.
            results.reserve(limit * 512);
            rows = m_records.appendRows(scope.business, kind, filters, cursor.position.seq, limit, results);
        }
        // An empty page has no row to point from, so it gets no links.
        if (rows.count > 0 && rows.more)
            next = link(rows.lastSeq, false);
        // The first page has nothing before it, so a previous link needs a request that came with
        // a cursor.
        if (rows.count > 0 && continued)
            previous = link(rows.firstSeq, true);
        results += ']';
    } else {
        // One row more than the page tells whether another page comes before it.
        QList<StoredRow> rows = m_records.rows(scope.business, kind, filters, cursor.position, limit + 1);
        // With a limit of 3, going back from seq 8 may read 4, 5, 6 and 7. The extra row 4 is
        // furthest from the cursor and stands first, so it is dropped; the page shows 5 to 7, next
        // continues after 7 and previous goes back from 5.
        const bool more = rows.size() > limit;
        if (more)
            rows.removeFirst();
        if (!rows.isEmpty()) {
            // A backward page was reached from a later one, so it gets a next link whenever it has
            // rows.
            next = link(rows.last().seq, false);
            if (more)
                previous = link(rows.first().seq, true);
        }
        results = arrayText(rows);
    }
    QByteArray body = "{\"count\":" + QByteArray::number(cursor.count) + ",\"next\":" + next + ",\"previous\":"
                      + previous + ",\"results\":";
    // With a slice, results is just "[]", whose two bytes pay for the brackets added below; the
    // extra 1 is the closing brace.
    body.reserve(body.size() + results.size() + qsizetype(sliceText.size()) + 1);
    // An empty slice also takes this branch, and results then holds "[]", so the body stays valid
    // JSON.
    if (sliceText.empty()) {
        body += results;
    } else {
        body += '[';
        body.append(sliceText.data(), qsizetype(sliceText.size()));
        body += ']';
    }
    body += '}';
    return HttpReply(200, std::move(body), QByteArrayLiteral("application/json"));
}

// Finds or reads the whole text of one filtered list. Null means that no current list is kept and
// the caller did not ask for one to be read. The result is shared, so a page still using a list
// keeps it alive after the map lets go of it.
std::shared_ptr<const PreparedList> CollectionService::preparedList(const QString &business, const QString &kind,
                                                                   const QList<RecordFilter> &filters,
                                                                   qint64 changeCount, bool readIfMissing) const
{
    // The separator keeps neighbouring parts from running together: without it "ab" + "c" and "a"
    // + "bc" would give the same key.
    QString key = business + u'\x1f' + kind;
    for (const RecordFilter &filter : filters)
        key += u'\x1f' + filter.field + u'=' + filter.value;
    // A list serves as long as the business's change count equals the one it was read at; after a
    // change it is passed over and may be replaced.
    const auto found = m_prepared.constFind(key);
    if (found != m_prepared.constEnd() && (*found)->changeCount() == changeCount)
        return *found;
    if (!readIfMissing)
        return nullptr;
    auto list = std::make_shared<const PreparedList>(PreparedList::read(m_records, business, kind, filters, changeCount));
    // A few lists are kept (the big lists of the businesses being opened); older ones are read
    // again when asked for.
    if (m_prepared.size() >= MaxPreparedLists && !m_prepared.contains(key))
        m_prepared.clear();
    // Replaces an outdated list under the same key. That case adds no entry, which is why a full
    // map is not emptied for it.
    m_prepared.insert(key, list);
    return list;
}

HttpReply CollectionService::numberedPage(const RequestScope &scope, const QString &kind,
                                          const QList<RecordFilter> &filters, const HttpRequest &request) const
{
    // offset or limit decides the form, so a page parameter sent along with them is ignored.
    const bool offsetForm = request.hasQueryItem(QStringLiteral("offset"))
                            || request.hasQueryItem(QStringLiteral("limit"));
    qint64 offset = 0;
    qint64 limit = m_settings.pageSize;
    qint64 page = 1;
    if (offsetForm) {
        limit = pageSizeOf(request, "limit");
        offset = queryNumber(request, QStringLiteral("offset"), invalidInteger("offset")).value_or(0);
        if (offset < 0)
            throw invalidInteger("offset");
    } else {
        limit = pageSizeOf(request, "page_size");
        page = queryNumber(request, QStringLiteral("page"), invalidPage()).value_or(1);
        if (page < 1)
            throw invalidPage();
        // Pages count from 1: page 3 with a limit of 20 starts at offset 40.
        offset = (page - 1) * limit;
    }

    const qint64 count = m_records.count(scope.business, kind, filters);
    // With 45 records and a limit of 20, page 3 starts at 40 and is served, while page 4 starts at
    // 60 and is refused. Page 1 of an empty list is a valid empty page, and an offset past the end
    // gives empty results rather than an error.
    if (!offsetForm && page > 1 && offset >= count)
        throw invalidPage();
    Json results = Json::array();
    for (Json &record : m_records.list(scope.business, kind, filters, offset, limit))
        results.push_back(std::move(record));

    Json next;
    Json previous;
    // Taken before results is moved into the reply, which leaves it unspecified.
    const qint64 shown = static_cast<qint64>(results.size());
    if (offsetForm) {
        // Compares what was really shown with the total, so a last page that is exactly full gets
        // no next link.
        if (offset + shown < count)
            next = nextAddress(request, {{QStringLiteral("offset"), QString::number(offset + limit)},
                                         {QStringLiteral("limit"), QString::number(limit)}})
                       .toStdString();
        // The step back stops at 0: offset 10 with limit 20 points to offset 0, not -10.
        if (offset > 0)
            previous = nextAddress(request, {{QStringLiteral("offset"), QString::number(qMax<qint64>(0, offset - limit))},
                                             {QStringLiteral("limit"), QString::number(limit)}})
                           .toStdString();
    } else {
        if (offset + shown < count)
            next = nextAddress(request, {{QStringLiteral("page"), QString::number(page + 1)}}).toStdString();
        // Page 2 passes an empty value, so nextAddress leaves the page parameter out of its
        // previous link.
        if (page > 1)
            previous = nextAddress(request, {{QStringLiteral("page"), page == 2 ? QString() : QString::number(page - 1)}})
                           .toStdString();
    }

    Json reply = Json::object();
    reply["count"] = count;
    reply["next"] = next;
    reply["previous"] = previous;
    reply["results"] = std::move(results);
    return HttpReply::json(200, reply);
}

HttpReply CollectionService::get(const RequestScope &scope, const QString &kind, const QString &id) const
{
    // Called for its check alone: an unknown kind ends here as not found.
    schema(kind);
    const std::optional<Json> record = m_records.find(scope.business, kind, id);
    if (!record)
        throw HttpError::notFound();
    return HttpReply::json(200, *record);
}

// Runs perform at most once per key and business as far as successful answers go. Callers hold an
// open transaction, so the change and its remembered answer are committed together; remembering
// outside it could leave one without the other. Without a key, a repeated request is performed
// again.
HttpReply CollectionService::idempotent(const RequestScope &scope, const HttpRequest &request,
                                        const Json &body, const QString &key,
                                        const std::function<HttpReply()> &perform)
{
    if (key.isEmpty())
        return perform();
    if (const std::optional<StoredOutcome> previous = m_outcomes.find(scope.business, key)) {
        // The same key must come with the same method, path and content. A key reused for
        // something else is refused, since replaying would report success for a change that was
        // not made.
        if (previous->method != request.method() || previous->path != request.path()
            || !json_value::sameContent(previous->request, body))
            throw HttpError::detail(409, QStringLiteral("This request id was already used for a different request."));
        // The answer is the stored one, not the record as it is now, and a header tells the client
        // that it is a replay.
        HttpReply replay(previous->status, previous->body, previous->contentType);
        replay.withHeader("X-Idempotent-Replay", "true");
        return replay;
    }
    // A refusal thrown as an HttpError leaves here, so nothing is remembered for it either.
    const HttpReply reply = perform();
    // Refusals changed nothing, so they are not remembered: the client may correct the
    // request and send it again under the same key.
    if (reply.status() >= 200 && reply.status() < 300) {
        m_outcomes.remember(scope.business, key,
                            {request.method(), request.path(), body, reply.status(), reply.body(),
                             reply.contentType()});
    }
    return reply;
}

void CollectionService::setCreator(const QString &kind, Creator creator)
{
    m_creators.insert(kind, std::move(creator));
}

// A kind's own creator goes first and may answer nothing, which hands the request to the plain
// way. It runs outside the transaction that createPlain opens.
HttpReply CollectionService::create(const RequestScope &scope, const QString &kind, const HttpRequest &request)
{
    if (const auto creator = m_creators.constFind(kind); creator != m_creators.constEnd()) {
        if (std::optional<HttpReply> made = (*creator)(scope, request))
            return *made;
    }
    return createPlain(scope, kind, request);
}

HttpReply CollectionService::createPlain(const RequestScope &scope, const QString &kind, const HttpRequest &request)
{
    const Json body = request.jsonObjectBody();
    // The record's id serves as the request key, with operation_id as the fallback. A client that
    // repeats a create with the same id and content gets the first answer again instead of a
    // complaint that the id exists.
    QString key = json_value::stringAt(body, "id");
    if (key.isEmpty())
        key = json_value::stringAt(body, "operation_id");

    // Opened before the key is looked up, so lookup, insert and remembered outcome belong to one
    // unit. An exception leaves the function before commit() is reached.
    SqliteTransaction transaction(m_db);
    const HttpReply reply = idempotent(scope, request, body, key,
                                       [&] { return HttpReply::json(201, insertRecord(scope, kind, body)); });
    transaction.commit();
    return reply;
}

// Expects an open transaction, which createPlain provides. The duplicate check and the insert
// would otherwise be separate steps.
Json CollectionService::insertRecord(const RequestScope &scope, const QString &kind, const Json &body)
{
    const CollectionSchema &collection = schema(kind);
    const Json errors = collection.validate(body, false);
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);
    QString id = json_value::stringAt(body, "id");
    // validate has already refused a null or empty id, so an empty text here means that the body
    // had none and a new one is made.
    if (id.isEmpty())
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (m_records.find(scope.business, kind, id))
        throw HttpError::fieldErrors(fieldError("id", "A record with this id already exists."));

    // Built afresh from the body, so the request's own fields stay out and the id is the one
    // settled above.
    Json record = Json::object();
    record["id"] = id.toStdString();
    for (const auto &[field, value] : body.items()) {
        if (!isRequestField(field))
            record[field] = value;
    }
    // The order matters: the hook sees the client's fields and may overwrite them, the revision is
    // set afterwards so the hook cannot change it, and the create steps get the record complete.
    collection.prepareNew(record, scope, m_clock.nowText());
    record["revision"] = 1;
    runCreateSteps(kind, record, scope);
    m_records.insert(scope.business, kind, id, record);
    return record;
}

HttpReply CollectionService::update(const RequestScope &scope, const QString &kind, const QString &id,
                                    const HttpRequest &request, bool partial)
{
    const Json body = request.jsonObjectBody();
    // The id alone would not tell two updates of the same record apart, so operation_id is the key
    // here; without it the update is not protected against repetition.
    const QString key = json_value::stringAt(body, "operation_id");

    SqliteTransaction transaction(m_db);
    const HttpReply reply = idempotent(scope, request, body, key, [&] {
        return HttpReply::json(200, updateRecord(scope, kind, id, body, partial));
    });
    transaction.commit();
    return reply;
}

// Refusals come in a fixed order: an unknown kind or record, then errors in the body, then a
// conflicting revision. The record is written after all of them have passed.
Json CollectionService::updateRecord(const RequestScope &scope, const QString &kind, const QString &id,
                                     const Json &body, bool partial)
{
    const CollectionSchema &collection = schema(kind);
    const std::optional<Json> current = m_records.find(scope.business, kind, id);
    if (!current)
        throw HttpError::notFound();

    Json errors = collection.validate(body, partial);
    const auto revision = body.find("revision");
    // A missing or null revision switches the conflict check off, and the update then goes on top
    // of whatever is stored.
    const bool revisionGiven = revision != body.end() && !revision->is_null();
    if (revisionGiven && !revision->is_number_integer())
        errors["revision"] = Json::array({error_texts::validInteger});
    const QString bodyId = json_value::stringAt(body, "id");
    // Repeating the record's own id is allowed. An earlier message for the id from validate is
    // kept.
    if (!bodyId.isEmpty() && bodyId != id && !errors.contains("id"))
        errors["id"] = Json::array({"The id of a record cannot be changed."});
    if (!errors.empty())
        throw HttpError::fieldErrors(errors);

    // A record stored without a revision counts as 0. With 4 stored, a body saying 4 is accepted
    // and stored as 5, and one saying 3 is refused as a conflict.
    const qint64 stored = current->value("revision", 0LL);
    if (revisionGiven && revision->get<long long>() != stored)
        throw HttpError::detail(409, QStringLiteral("This record was changed by someone else. Reload it and try again."));

    // Starts from the stored record for PUT as well as PATCH, so fields the body leaves out keep
    // their values; partial affects validation alone.
    Json record = *current;
    for (const auto &[field, value] : body.items()) {
        if (!isRequestField(field))
            record[field] = value;
    }
    record["revision"] = stored + 1;
    m_records.replace(scope.business, kind, id, record);
    return record;
}

// Writes direction, seq, count and change count: "a120.350.7" goes on after seq 120 in a list of
// 350 read at change count 7, and "b101.350.7" goes back from seq 101. fromText reads the same
// form, so the two must change together.
QString ListCursor::text() const
{
    return (position.backwards ? QStringLiteral("b") : QStringLiteral("a")) + QString::number(position.seq)
           + QLatin1Char('.') + QString::number(count) + QLatin1Char('.') + QString::number(changeCount);
}

std::optional<ListCursor> ListCursor::fromText(const QString &text)
{
    // The length is tested first, because front() needs a text that is not empty.
    if (text.size() < 4 || (text.front() != u'a' && text.front() != u'b'))
        return std::nullopt;
    const QStringList parts = text.mid(1).split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    bool seqOk = false;
    bool countOk = false;
    bool changesOk = false;
    ListCursor cursor;
    cursor.position = {parts.at(0).toLongLong(&seqOk), text.front() == u'b'};
    cursor.count = parts.at(1).toLongLong(&countOk);
    cursor.changeCount = parts.at(2).toLongLong(&changesOk);
    // Negative positions and counts are refused. The change count needs no range check, as
    // cursorPage replaces it with the current one.
    if (!seqOk || !countOk || !changesOk || cursor.position.seq < 0 || cursor.count < 0)
        return std::nullopt;
    return cursor;
}
