#pragma once

#include <QString>

#include "base/util/json.h"

// The sale time line of a receipt, from the map's occurred_at.
//
// A full date-time prints as "YYYY-MM-DD  HH:MM:SS (zone)", where zone is the profile's
// timezone ("UTC" when it names none), or as "YYYY-MM-DD  HH:MM:SS UTC" on an offline receipt.
// The clock time is the one written in the text when the text is already in that zone (the
// platform writes local times with the zone's offset). When the text carries another offset,
// such as "Z", the time is converted into the printed zone, so a UTC time never stands beside
// a local zone name. Text without an offset, or a zone this machine does not know, prints as
// written.
//
// A shorter text that reads as an ISO-8601 date or date-time prints in the full ISO form with
// milliseconds ("2025-03-01" gives "2025-03-01T00:00:00.000", a UTC value ends in "Z"); any
// other text prints unchanged.
QString receiptSaleTime(const Json &data);
