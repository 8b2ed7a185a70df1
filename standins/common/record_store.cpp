/*
 * Keeps JSON records as text in one SQLite table, found by business, kind and id and ordered by a
 * seq given on insertion. Opening the store creates what the schema lacks and prepares the INSERT
 * that both insert methods reuse; other statements are prepared per call. Reads either parse the
 * bodies or pass the stored text on unparsed, and page by offset or from a seq. Triggers count
 * inserts and updates per business for changeCount. After a bulk open, finishBulkLoad adds the
 * indexes and those triggers.
 */
#include "common/record_store.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

namespace {

bool exists(SqliteDatabase &db, const char *type, const char *namePattern)
{
    // LIKE lets the caller give a pattern, needed for SQLite's automatic indexes, whose names end
    // in a number.
    SqliteStatement statement = db.prepare("SELECT 1 FROM sqlite_master WHERE type = ? AND name LIKE ?");
    statement.bind(1, QString::fromLatin1(type)).bind(2, QString::fromLatin1(namePattern));
    return statement.step();
}

void createTable(SqliteDatabase &db)
{
    if (exists(db, "table", "records"))
        return;
    // AUTOINCREMENT keeps SQLite from giving a deleted row's seq to a new one, so a position held
    // by a reader never comes to mean a newer record. Numbering starts at 1, which makes 0 a
    // position before the first record.
    db.exec("CREATE TABLE records ("
            " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
            " business TEXT NOT NULL,"
            " kind TEXT NOT NULL,"
            " id TEXT NOT NULL,"
            " body TEXT NOT NULL)");
}

void createIndexes(SqliteDatabase &db)
{
    // Older files declared the id unique inside the table; SQLite keeps that as its own index.
    if (!exists(db, "index", "sqlite_autoindex_records_%"))
        db.exec("CREATE UNIQUE INDEX IF NOT EXISTS records_by_id ON records (business, kind, id)");
    // With business and kind fixed, the index already runs in seq order, so a page can start at
    // any seq without sorting.
    db.exec("CREATE INDEX IF NOT EXISTS records_in_order ON records (business, kind, seq)");
    // Every record written moves its business's change counter, whoever wrote it: the cloud's
    // revision of a business is read from it without reading every record.
    db.exec("CREATE TABLE IF NOT EXISTS record_changes (business TEXT PRIMARY KEY, counter INTEGER NOT NULL)");
    // The first write of a business inserts a counter of 1 and later ones add 1. Rows written
    // before the triggers exist are not counted.
    for (const char *event : {"INSERT", "UPDATE"}) {
        const QByteArray trigger = QByteArray("CREATE TRIGGER IF NOT EXISTS records_") + QByteArray(event).toLower()
                                   + " AFTER " + event + " ON records BEGIN"
                                     " INSERT INTO record_changes (business, counter) VALUES (new.business, 1)"
                                     " ON CONFLICT (business) DO UPDATE SET counter = counter + 1; END";
        db.exec(trigger.constData());
    }
}

// The condition text is fixed; only the number of repetitions depends on the request, and the
// field path and value are bound as parameters.
QByteArray filterClause(const QList<RecordFilter> &filters)
{
    QByteArray clause;
    // Each filter takes two parameters, the path and then the value. The cast lets a stored number
    // 5 match the text "5"; a field the record lacks gives NULL, which equals nothing, so that
    // record is left out.
    for (qsizetype i = 0; i < filters.size(); ++i)
        clause += " AND CAST(json_extract(body, ?) AS TEXT) = ?";
    return clause;
}

// Returns the next free parameter number, which callers need for what follows the filters: two
// filters starting at 3 use 3 to 6 and return 7.
int bindFilters(SqliteStatement &statement, int index, const QList<RecordFilter> &filters)
{
    for (const RecordFilter &filter : filters) {
        // A quoted member name in the JSON path, so no character of the field acts as syntax.
        QString quoted = filter.field;
        quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
        statement.bind(index++, QStringLiteral("$.\"%1\"").arg(quoted));
        statement.bind(index++, filter.value);
    }
    return index;
}

Json parseBody(const QByteArray &text)
{
    return Json::parse(text.constBegin(), text.constEnd());
}

SqliteStatement prepareInsert(SqliteDatabase &db, RecordStore::Load load)
{
    // The table has to exist before the INSERT is prepared, because SQLite resolves table names at
    // that point. This runs from the constructor's initialiser list for that reason.
    createTable(db);
    // Any other load skips index upkeep and counting for each row. On a new file nothing then
    // rejects a repeated id until finishBulkLoad builds the unique index, which fails if there are
    // duplicates.
    if (load == RecordStore::Load::Normal)
        createIndexes(db);
    return db.prepare("INSERT INTO records (business, kind, id, body) VALUES (?, ?, ?, ?)");
}

}  // namespace

RecordStore::RecordStore(SqliteDatabase &db, Load load) : m_db(db), m_insert(prepareInsert(db, load))
{
}

void RecordStore::finishBulkLoad()
{
    createIndexes(m_db);
}

std::optional<Json> RecordStore::find(const QString &business, const QString &kind, const QString &id) const
{
    SqliteStatement statement =
        m_db.prepare("SELECT body FROM records WHERE business = ? AND kind = ? AND id = ?");
    statement.bind(1, business).bind(2, kind).bind(3, id);
    if (!statement.step())
        return std::nullopt;
    return parseBody(statement.bytes(0));
}

qint64 RecordStore::count(const QString &business, const QString &kind,
                          const QList<RecordFilter> &filters) const
{
    const QByteArray sql = "SELECT COUNT(*) FROM records WHERE business = ? AND kind = ?"
                           + filterClause(filters);
    SqliteStatement statement = m_db.prepare(sql.constData());
    statement.bind(1, business).bind(2, kind);
    bindFilters(statement, 3, filters);
    // COUNT(*) yields one row even when nothing matches, so the result of the step needs no check.
    statement.step();
    return statement.integer(0);
}

QList<Json> RecordStore::list(const QString &business, const QString &kind,
                              const QList<RecordFilter> &filters, qint64 offset, qint64 limit) const
{
    const QByteArray sql = "SELECT body FROM records WHERE business = ? AND kind = ?"
                           + filterClause(filters) + " ORDER BY seq LIMIT ? OFFSET ?";
    SqliteStatement statement = m_db.prepare(sql.constData());
    statement.bind(1, business).bind(2, kind);
    const int next = bindFilters(statement, 3, filters);
    // LIMIT comes before OFFSET in the text, so it is bound first: with one filter, limit is
    // parameter 5 and offset 6.
    statement.bind(next, limit).bind(next + 1, offset);
    QList<Json> records;
    while (statement.step())
        records.append(parseBody(statement.bytes(0)));
    return records;
}

// Returns up to limit rows on one side of a position, without the row at the position itself, in
// rising seq either way.
QList<StoredRow> RecordStore::rows(const QString &business, const QString &kind,
                                   const QList<RecordFilter> &filters, ListPosition from, qint64 limit) const
{
    // Going backwards has to read in falling order to get the nearest rows. Before seq 8 with a
    // limit of 3, it reads 7, 6, 5 and the reversal below returns 5, 6, 7; rising order would have
    // picked the oldest rows instead.
    const QByteArray sql = "SELECT seq, body FROM records WHERE business = ? AND kind = ?"
                           + QByteArray(from.backwards ? " AND seq < ?" : " AND seq > ?") + filterClause(filters)
                           + (from.backwards ? " ORDER BY seq DESC LIMIT ?" : " ORDER BY seq LIMIT ?");
    SqliteStatement statement = m_db.prepare(sql.constData());
    statement.bind(1, business).bind(2, kind).bind(3, from.seq);
    const int next = bindFilters(statement, 4, filters);
    statement.bind(next, limit);
    QList<StoredRow> rows;
    while (statement.step())
        rows.append({statement.integer(0), statement.bytes(1)});
    if (from.backwards)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

bool RecordStore::visitRows(const QString &business, const QString &kind, const QList<RecordFilter> &filters,
                            qint64 afterSeq, qint64 limit, const RowVisitor &visit) const
{
    const QByteArray sql = "SELECT seq, body FROM records WHERE business = ? AND kind = ? AND seq > ?"
                           + filterClause(filters) + " ORDER BY seq LIMIT ?";
    SqliteStatement statement = m_db.prepare(sql.constData());
    statement.bind(1, business).bind(2, kind).bind(3, afterSeq);
    // One row more than asked for tells whether more follow.
    statement.bind(bindFilters(statement, 4, filters), limit == AllRows ? -1 : limit + 1);
    qint64 visited = 0;
    while (statement.step()) {
        // The extra row is noticed but not visited. With a limit of 2 and three rows left, two are
        // visited and the third step returns true.
        if (visited == limit)
            return true;
        // SQLite may reuse a column's memory at the next step, so a visitor must copy the text it
        // wants to keep.
        visit(statement.integer(0), statement.view(1));
        ++visited;
    }
    return false;
}

RecordStore::AppendedRows RecordStore::appendRows(const QString &business, const QString &kind,
                                                  const QList<RecordFilter> &filters, qint64 afterSeq, qint64 limit,
                                                  QByteArray &out) const
{
    AppendedRows rows;
    rows.more = visitRows(business, kind, filters, afterSeq, limit, [&](qint64 seq, std::string_view body) {
        // The comma depends on the rows added by this call, not on what out holds, so text already
        // there, such as the "[" from arrayText, gets no comma after it.
        if (rows.count > 0)
            out += ',';
        out.append(body.data(), qsizetype(body.size()));
        rows.lastSeq = seq;
        if (rows.count++ == 0)
            rows.firstSeq = seq;
    });
    return rows;
}

qint64 RecordStore::changeCount(const QString &business) const
{
    SqliteStatement statement = m_db.prepare("SELECT counter FROM record_changes WHERE business = ?");
    statement.bind(1, business);
    // A business without a counter row, such as one with no counted write yet, reads as 0.
    return statement.step() ? statement.integer(0) : 0;
}

QByteArray RecordStore::arrayText(const QString &business, const QString &kind) const
{
    // Joins the stored texts without parsing them; no records give "[]".
    QByteArray text = "[";
    appendRows(business, kind, {}, 0, AllRows, text);
    text += ']';
    return text;
}

void RecordStore::insertText(const QString &business, const QString &kind, const QString &id, std::string_view text)
{
    // If an earlier run was left by an exception, its closing reset was skipped, and SQLite
    // refuses new bindings on a statement that has not been reset.
    m_insert.reset();
    // fromRawData does not copy, so the caller's text must stay alive until the run is over. It is
    // stored unparsed and must already be valid JSON, as find() and list() parse it later.
    m_insert.bind(1, business).bind(2, kind).bind(3, id)
        .bind(4, QByteArray::fromRawData(text.data(), qsizetype(text.size())));
    m_insert.run();
    m_insert.reset();
}

void RecordStore::insert(const QString &business, const QString &kind, const QString &id,
                         const Json &record)
{
    m_insert.reset();
    m_insert.bind(1, business).bind(2, kind).bind(3, id).bind(4, json_value::toBytes(record));
    m_insert.run();
    m_insert.reset();
}

// Changes only the body: the record keeps its seq and so its place in lists. An id that is not
// there updates no row, and the change counter then stays as it was.
void RecordStore::replace(const QString &business, const QString &kind, const QString &id,
                          const Json &record)
{
    SqliteStatement statement =
        m_db.prepare("UPDATE records SET body = ? WHERE business = ? AND kind = ? AND id = ?");
    statement.bind(1, json_value::toBytes(record)).bind(2, business).bind(3, kind).bind(4, id);
    statement.run();
}
