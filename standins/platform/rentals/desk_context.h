#pragma once

#include <QList>
#include <QString>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/record_store.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"
#include "platform/rentals/hire_agreements.h"
#include "platform/workspace_store.h"

// What the desk endpoints of the platform work with: the server (its clock and address), the
// database and records, the collections' idempotent writes and paging, the workspace's branch
// modules and the check of a request's business.
struct DeskContext {
    StandinServer &server;
    SqliteDatabase &db;
    RecordStore &records;
    CollectionService &collections;
    const WorkspaceStore &workspace;
    CollectionService::ScopeResolver resolve;

    // The server's now in microseconds.
    qint64 now() const;
    // Whether a branch of the business runs a module, as the workspace map says.
    HireAgreements::BranchRuns branchRuns(const QString &business) const;
    // Records already picked and ordered, cut into the requested page.
    HttpReply page(QList<Json> records, const HttpRequest &request) const;
};
