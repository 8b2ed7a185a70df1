#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// The desk records a till's sale pays for, named in the sale under a link key ("dining_order",
// "accommodation_stay", ...). The platform checks and applies them both for a sale a till posts
// and for one the local engine queued and replays, so either road bills a record the same way.
// A desk adds its link here: its refusal and its effect.
namespace sale_links {

// The field errors of every linked record that refuses the sale; empty when it may be recorded.
Json refusal(const Json &sale, const RecordStore &records, const QString &business);

// Applies a recorded sale to every record it links to, inside the caller's transaction.
void apply(const Json &sale, RecordStore &records, const QString &business);

}  // namespace sale_links
