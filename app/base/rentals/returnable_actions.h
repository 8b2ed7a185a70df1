#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "base/records/action_field.h"
#include "base/records/business_action_form_state.h"
#include "base/util/compact_list.h"
#include "base/util/json.h"

// The action forms of the returnable containers desk, each one business action form posting one
// request: its title, endpoint, explanation, fields (key, label, kind, initial, options) and the
// payload builder, which copies the collected values (a replaced value keeps its place), turns
// whole-number fields into JSON numbers and appends the desk's own keys.
namespace returnable_actions {

struct ActionForm {
    QString title;
    QString endpoint;
    QList<ActionField> fields;
    ActionPayloadBuilder build;
    QString explanation;
};

// The text of a whole number (an optional sign and decimal digits) as a number; throws AppError
// naming the field otherwise ("1.5", "", "2e1").
qint64 wholeNumber(const Json &value, const QString &label);

// "Reserve containers for customer": the active pools and every customer; body pool, customer,
// quantity, id.
ActionForm reserve(const Json &pools, const CompactList &customers, const QString &id);
// "Register reusable containers" in the given branches; body branch, name, opening_quantity,
// deposit_per_unit, id.
ActionForm createPool(const Json &branches, const QString &id);
// "Container pool adjustment"; body action, quantity, deposit_per_unit, reason, operation_id,
// revision.
ActionForm poolAction(const Json &pool, const QString &operationId);
// "Issue containers", "Receive returned containers" or "Cancel unissued reservation" for the
// action "issue", "return" or "cancel".
ActionForm custody(const Json &loan, const QString &action, const QString &operationId);
// "Receive refundable security" or "Refund released security"; body amount, method, reference,
// id, kind, shift.
ActionForm deposit(const Json &loan, bool refund, const QString &id, const std::optional<QString> &shift);

}  // namespace returnable_actions
