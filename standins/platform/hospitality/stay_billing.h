#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// A till's sale that names a room stay under "accommodation_stay" is the stay's payment: the stay
// keeps the sale and what remains of its total as its balance. A stay is paid once.
namespace stay_billing {

// {"accommodation_stay": [...]} for a stay that is no longer reserved or in house, or is already
// paid; an empty object when the sale may be recorded or names no stay the desk holds.
Json refusal(const Json &sale, const RecordStore &records, const QString &business);

void apply(const Json &sale, RecordStore &records, const QString &business);

}  // namespace stay_billing
