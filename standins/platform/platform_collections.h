#pragma once

#include "common/collection_service.h"

// The record kinds the platform serves under "/api/<kind>/", with what each accepts.
class PlatformCollections {
public:
    static void addTo(CollectionService &service);
};
