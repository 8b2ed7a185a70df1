/*
 * Gives the four endpoint groups one shared MembershipDeskContext, installs their routes, and
 * hooks membership settlement into the creation of sales.
 */
#include "platform/memberships/membership_desks.h"

#include "platform/memberships/membership_sale.h"

MembershipDesks::MembershipDesks(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                                 StandinServer &server, CollectionService::ScopeResolver resolve)
    : m_records(records), m_collections(collections), m_desk(db, records, collections, server, std::move(resolve))
{
}

void MembershipDesks::install(HttpRouter &router)
{
    m_memberships.install(router);
    m_classes.install(router);
    m_loyalty.install(router);
    m_prepaid.install(router);
    // The step captures this object, so it must live as long as the collection service may create
    // sales.
    m_collections.addCreateStep(QStringLiteral("sales"), [this](Json &sale, const RequestScope &scope) {
        membership_sale::settle(sale, m_records, scope.business);
    });
}
