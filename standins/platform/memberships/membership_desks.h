#pragma once

#include "common/collection_service.h"
#include "common/http_router.h"
#include "common/record_store.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"

#include "platform/memberships/membership_desk_context.h"
#include "platform/memberships/loyalty_endpoints.h"
#include "platform/memberships/member_class_endpoints.h"
#include "platform/memberships/membership_endpoints.h"
#include "platform/memberships/prepaid_endpoints.h"

// The endpoints of the memberships, membership classes, loyalty rewards and prepaid balances
// desks, installed together, and the step that lets a sale pay a membership quote.
class MembershipDesks {
public:
    MembershipDesks(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                    StandinServer &server, CollectionService::ScopeResolver resolve);

    void install(HttpRouter &router);

private:
    RecordStore &m_records;
    CollectionService &m_collections;
    MembershipDeskContext m_desk;
    MembershipEndpoints m_memberships{m_desk};
    MemberClassEndpoints m_classes{m_desk};
    LoyaltyEndpoints m_loyalty{m_desk};
    PrepaidEndpoints m_prepaid{m_desk};
};
