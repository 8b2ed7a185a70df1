#pragma once

#include "platform/hospitality/accommodation_endpoints.h"
#include "platform/hospitality/dining_endpoints.h"
#include "platform/hospitality/production_endpoints.h"
#include "platform/rentals/desk_context.h"

// The hospitality, lodging and production desks of the platform: tables and kitchen, rooms and
// accommodation, production recipes and runs (see README.md beside this file).
class HospitalityEndpoints {
public:
    explicit HospitalityEndpoints(const DeskContext &desk) : m_dining(desk), m_accommodation(desk), m_production(desk) {}

    void install()
    {
        m_dining.install();
        m_accommodation.install();
        m_production.install();
    }

private:
    DiningEndpoints m_dining;
    AccommodationEndpoints m_accommodation;
    ProductionEndpoints m_production;
};
