#pragma once

#include "common/collection_service.h"
#include "common/record_store.h"
#include "common/server_clock.h"
#include "common/sqlite_database.h"

#include "platform/account_store.h"

// What the back-office record endpoints share: the database for their transactions, the records,
// the accounts (staff), the generic collections (idempotent writes, record creation) and the
// clock, and how a request's business and actor are found.
struct RecordsContext {
    SqliteDatabase &db;
    RecordStore &records;
    AccountStore &accounts;
    CollectionService &collections;
    const ServerClock &clock;
    CollectionService::ScopeResolver resolve;
};
