#pragma once

#include <QString>

#include "common/collection_schema.h"
#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/record_store.h"
#include "common/request_scope.h"

// The individual pieces of serial-tracked products, each known by its manufacturer serial or
// IMEI. They are stored as the record kind "serial_units" (so business snapshots carry them to
// the engine) and listed under the platform's own path, GET /api/industry/serials/units/, with
// the filters
//   ?available=true|false  status is (or is not) "available";
//   ?product=ID, ?branch=ID, ?status=TEXT  equal fields;
//   ?search=TEXT  the serial contains the text, ignoring case; an empty text matches all;
// in pages of {"count", "next", "previous", "results"} by ?page=&page_size=, linked the way the
// collections link theirs. The platform and the engine serve the path with this same code.
class SerialUnitList {
public:
    static constexpr const char *Kind = "serial_units";
    static constexpr const char *Path = "/api/industry/serials/units/";

    static CollectionSchema schema();

    // serverBase is the origin of absolute next addresses when the settings name none.
    static HttpReply list(const RecordStore &records, const ListSettings &settings,
                          const QString &serverBase, const RequestScope &scope,
                          const HttpRequest &request);
};
