#pragma once

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/standin_server.h"

#include "account_store.h"
#include "token_store.h"
#include "workspace_store.h"

// The workspace map and the business presentation:
// - GET /api/industry/workspace/: {"modules", "presentation", "branch_modules"} for any member;
// - GET /api/presentation/: the presentation for any member;
// - PUT /api/presentation/ {"operation_id", "revision", "accent", "widgets", "reason"}:
//   administrators only. A revision other than the stored one is refused with 409, so a change
//   made from an old copy never overwrites a newer one; an operation_id makes the change happen
//   once, a resend getting the first answer.
class WorkspaceEndpoints {
public:
    WorkspaceEndpoints(StandinServer &server, AccountStore &accounts, TokenStore &tokens,
                       WorkspaceStore &workspace, CollectionService &collections);

    void install();

private:
    HttpReply workspaceMap(const HttpRequest &request);
    HttpReply presentation(const HttpRequest &request);
    HttpReply savePresentation(const HttpRequest &request);

    StandinServer &m_server;
    AccountStore &m_accounts;
    TokenStore &m_tokens;
    WorkspaceStore &m_workspace;
    CollectionService &m_collections;
};
