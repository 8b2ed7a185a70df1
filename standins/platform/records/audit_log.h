#pragma once

#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// The business's audit log: one record of the kind "audit" per business action, written by the
// endpoint that did the action, inside its transaction. Entries keep their keys in one order:
// id, created_at (UTC with "Z"), action, actor, actor_name (null for the system's own actions),
// details ({reason, amount, method, reference} as far as they apply).
namespace audit_log {

inline constexpr const char *Kind = "audit";

// actor is the request's actor ({"id", "username"}), or an empty object for the system.
void add(RecordStore &records, const QString &business, const Json &actor, const QString &action,
         const Json &details, const QString &at);

// {"reason": ..., "amount": ..., "method": ..., "reference": ...} without the empty ones.
Json details(const QString &reason = QString(), const QString &amount = QString(),
             const QString &method = QString(), const QString &reference = QString());

}  // namespace audit_log
