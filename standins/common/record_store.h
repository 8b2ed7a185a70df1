#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/sqlite_database.h"

// One equality condition on a top-level field of a record, as a list query may ask for
// ("?branch=..."). The field must be one the collection allows filtering by.
struct RecordFilter {
    QString field;
    QString value;
};

// The records of every business, filed by business and kind ("products", "stock", ...) under
// their id. Each record is kept as the JSON text it was written with, so its keys come back
// in the same order; lists come back in the order the records were first stored.
class RecordStore {
public:
    explicit RecordStore(SqliteDatabase &db);

    std::optional<Json> find(const QString &business, const QString &kind, const QString &id) const;
    qint64 count(const QString &business, const QString &kind, const QList<RecordFilter> &filters) const;
    QList<Json> list(const QString &business, const QString &kind, const QList<RecordFilter> &filters,
                     qint64 offset, qint64 limit) const;

    // Adds a record; an id already used in that business and kind throws SqliteError.
    void insert(const QString &business, const QString &kind, const QString &id, const Json &record);
    // Writes a new body for an existing record, keeping its place in list order.
    void replace(const QString &business, const QString &kind, const QString &id, const Json &record);

private:
    SqliteDatabase &m_db;
    SqliteStatement m_insert;
};
