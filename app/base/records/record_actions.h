#pragma once

#include <QString>

#include "base/util/json.h"

// The one-step actions of the record dialog and the transfer status changes, as requests: each
// is a POST to an action path of the record (its id percent-encoded as one segment) with a small
// body and no client id. The platform answers a repeated action by its own rules.
namespace record_actions {

// "/api/<kind>/<id>/<action>/".
QString path(const QString &kind, const QString &id, const QString &action);

// {"counted_cash": text exactly as typed}.
Json closeShiftBody(const QString &countedCash);
// {"reason": trimmed reason} for "cancel", {} for the other transfer actions.
Json transferBody(const QString &action, const QString &reason);

// The confirmation of a transfer action: title and text.
QString transferTitle(const QString &action);
QString transferText(const QString &action);

// The reply of a closed shift as the message bar shows it: a text as it is, anything else in its
// text form.
QString closeShiftMessage(const Json &reply);

}  // namespace record_actions
