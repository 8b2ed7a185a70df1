#pragma once

#include "common/collection_service.h"
#include "common/http_router.h"
#include "common/record_store.h"
#include "common/server_clock.h"
#include "common/sqlite_database.h"
#include "platform/hospitality/accommodation_endpoints.h"
#include "platform/hospitality/dining_endpoints.h"
#include "platform/hospitality/production_endpoints.h"

// The hospitality, lodging and production desks of the platform: tables and kitchen, rooms and
// accommodation, production recipes and runs.
class HospitalityEndpoints {
public:
    HospitalityEndpoints(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                         const ServerClock &clock, CollectionService::ScopeResolver resolver)
        : m_dining(db, records, collections, clock, resolver),
          m_accommodation(db, records, collections, clock, resolver),
          m_production(db, records, collections, clock, resolver)
    {
    }

    void install(HttpRouter &router)
    {
        m_dining.install(router);
        m_accommodation.install(router);
        m_production.install(router);
    }

private:
    DiningEndpoints m_dining;
    AccommodationEndpoints m_accommodation;
    ProductionEndpoints m_production;
};
