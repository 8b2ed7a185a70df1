#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string_view>

#include "common/json_value.h"
#include "common/sqlite_database.h"

// One equality condition on a top-level field of a record, as a list query may ask for
// ("?branch=..."). The field must be one the collection allows filtering by.
struct RecordFilter {
    QString field;
    QString value;
};

// One stored record as a list page serves it: its place in list order and its JSON text exactly
// as it was written, so a page is made without reading and writing every record again.
struct StoredRow {
    qint64 seq = 0;
    QByteArray body;
};

// Where a page of a list starts: after (or, going back, before) the record at seq. A seq of 0
// going forward is the start of the list.
struct ListPosition {
    qint64 seq = 0;
    bool backwards = false;
};

// The records of every business, filed by business and kind ("products", "stock", ...) under
// their id. Each record is kept as the JSON text it was written with, so its keys come back
// in the same order; lists come back in the order the records were first stored.
class RecordStore {
public:
    // Bulk: a new file is being filled; the indexes are built once over all rows by
    // finishBulkLoad() instead of row by row (ids are not checked for repeats until then).
    enum class Load { Normal, Bulk };
    explicit RecordStore(SqliteDatabase &db, Load load = Load::Normal);
    // Builds the indexes after a bulk load; a repeated id then throws SqliteError.
    void finishBulkLoad();

    std::optional<Json> find(const QString &business, const QString &kind, const QString &id) const;
    qint64 count(const QString &business, const QString &kind, const QList<RecordFilter> &filters) const;
    QList<Json> list(const QString &business, const QString &kind, const QList<RecordFilter> &filters,
                     qint64 offset, qint64 limit) const;
    // Up to limit rows next to a position, in list order, read along the (business, kind, seq)
    // index: the cost of a page does not grow with how far into the list it is, and a record
    // added or changed meanwhile neither repeats nor skips one.
    QList<StoredRow> rows(const QString &business, const QString &kind, const QList<RecordFilter> &filters,
                          ListPosition from, qint64 limit) const;
    // The same rows going forward, each record's text appended to out (separated by ",") as
    // SQLite holds it, with no copy in between.
    struct AppendedRows {
        qint64 count = 0;
        qint64 firstSeq = 0;
        qint64 lastSeq = 0;
        bool more = false;  // further rows follow
    };
    // Every row after afterSeq, in list order, up to limit (AllRows: no limit), handed to visit as
    // its seq and its stored text (valid only during the call). True when more rows follow.
    static constexpr qint64 AllRows = -1;
    using RowVisitor = std::function<void(qint64 seq, std::string_view body)>;
    bool visitRows(const QString &business, const QString &kind, const QList<RecordFilter> &filters,
                   qint64 afterSeq, qint64 limit, const RowVisitor &visit) const;
    AppendedRows appendRows(const QString &business, const QString &kind, const QList<RecordFilter> &filters,
                            qint64 afterSeq, qint64 limit, QByteArray &out) const;

    // How many record writes the business has seen: any insert or change moves it.
    qint64 changeCount(const QString &business) const;
    // Every record of a kind, in list order, as the text of a JSON array made of the stored texts.
    QByteArray arrayText(const QString &business, const QString &kind) const;

    // Adds a record; an id already used in that business and kind throws SqliteError.
    void insert(const QString &business, const QString &kind, const QString &id, const Json &record);
    // The same for a record given as its compact JSON text, stored as it is.
    void insertText(const QString &business, const QString &kind, const QString &id, std::string_view text);
    // Writes a new body for an existing record, keeping its place in list order.
    void replace(const QString &business, const QString &kind, const QString &id, const Json &record);

private:
    SqliteDatabase &m_db;
    SqliteStatement m_insert;
};
