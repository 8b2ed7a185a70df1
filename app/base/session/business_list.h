#pragma once

#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "base/session/request_scope.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

// One of the business's big lists ("products", "customers" or "stock") for a form that offers
// some of its records: the very list the Session holds once the business is open, with no
// request and no copy; before that (or without a Session) it is read from the platform as a
// compact list, which the Api's list cache then keeps. The form sifts what it offers from it on
// a worker (CompactListBuilder::kept).
QCoro::Task<CompactList> businessList(RequestScope scope, QString kind);

// The records of one of the business's big lists that keep lets through, sifted on a worker (the
// very list when keep is empty or keeps every record).
QCoro::Task<CompactList> businessRecords(RequestScope scope, QString kind,
                                         std::function<bool(const CompactRecord &record)> keep);

// What a form offers of one record: a small Json (a choice, or the record itself), or nothing
// to leave the record out. Runs on a worker.
using RecordChoice = std::function<std::optional<Json>(const CompactRecord &record)>;

// The choices a form offers from one of the business's big lists, made on a worker: a small
// Json array, never the whole list as Json.
QCoro::Task<Json> businessChoices(RequestScope scope, QString kind, RecordChoice choice);

namespace record_choice {
// The whole record of a service (item_kind "service") that is not archived.
std::optional<Json> activeService(const CompactRecord &record);
}  // namespace record_choice
