#include "platform/memberships/membership_desks.h"

MembershipDesks::MembershipDesks(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                                 StandinServer &server, CollectionService::ScopeResolver resolve)
    : m_desk(db, records, collections, server, std::move(resolve))
{
}

void MembershipDesks::install(HttpRouter &router)
{
    m_memberships.install(router);
    m_classes.install(router);
    m_loyalty.install(router);
    m_prepaid.install(router);
}
