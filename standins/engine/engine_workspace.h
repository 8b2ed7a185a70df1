#pragma once

#include <QString>

#include <memory>

#include "common/collection_service.h"
#include "common/idempotency_store.h"
#include "common/record_store.h"
#include "common/server_clock.h"
#include "common/sqlite_database.h"
#include "native/business_snapshot.h"

// The engine's copy of one business: the records in a SQLite file of their own, served with the
// platform's collection rules, and the manifest of the snapshot they came from. A new snapshot
// is written to a fresh file and swapped in whole, so a failed import leaves the copy as it was.
class EngineWorkspace {
public:
    // Opens an existing copy. The answers to writes are kept by the caller (outcomes), so
    // they outlive a replacement of the copy.
    EngineWorkspace(const QString &path, IdempotencyStore &outcomes, const ServerClock &clock);

    // Writes the snapshot into a new file at path; throws HttpError 400 for records that are
    // not records.
    static void create(const QString &path, const BusinessSnapshot &snapshot);

    SqliteDatabase &db() { return m_db; }
    RecordStore &records() { return m_records; }
    CollectionService &collections() { return m_collections; }
    const Json &manifest() const { return m_manifest; }

private:
    SqliteDatabase m_db;
    RecordStore m_records;
    CollectionService m_collections;
    Json m_manifest;
};
