#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include <functional>

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/json_value.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "platform/rentals/desk_context.h"
#include "platform/sale_amount.h"

// Field readings of the tables, rooms and production desks beyond the desks' shared rules
// (platform/rentals/desk_rules.h): several refusals collected at once, texts with a length
// limit, quantities with any number of places, calendar dates and whole numbers sent as text.
namespace desk_request {

void addError(Json &errors, const char *field, const QString &text);
// Throws the collected field errors, if any.
void refuseIfAny(const Json &errors);

// A required text field, trimmed; notes "required" or "blank" in errors. maxLength 0: no limit.
QString requiredText(const Json &body, const char *key, Json &errors, int maxLength = 0);
// An optional text field, trimmed; a non-text value is refused.
QString optionalText(const Json &body, const char *key, Json &errors, int maxLength = 0);
// A decimal number (text or JSON number) above zero, or at least zero with allowZero.
std::optional<SaleAmount> quantity(const Json &body, const char *key, Json &errors, bool allowZero);
// A whole number, as a JSON number or as text (a query value), between low and high.
std::optional<qint64> wholeNumber(const Json &body, const char *key, Json &errors, qint64 low, qint64 high);
// A calendar date "YYYY-MM-DD".
std::optional<QDate> date(const Json &body, const char *key, Json &errors, bool required);

// The record or 404.
Json found(const RecordStore &records, const QString &business, const QString &kind, const QString &id);
// Stores a record, new or changed, as it is.
void put(RecordStore &records, const QString &business, const QString &kind, const Json &record);

// A new record of kind, made once per client id (the body's "id") in one transaction: a missing
// id, or one a record of the kind already has, is refused; make returns the record, which is
// stored and answered with 201. The same request again answers the first answer.
HttpReply createOnce(const DeskContext &desk, const RequestScope &scope, const HttpRequest &request,
                     const QString &kind, const std::function<Json(const Json &body)> &make);

// A change of the record of kind with the id, made once per "operation_id" and only from the
// record's current revision: change edits it, and it is stored with its revision moved on and
// answered.
HttpReply changeOnce(const DeskContext &desk, const RequestScope &scope, const HttpRequest &request,
                     const QString &kind, const QString &id,
                     const std::function<void(Json &record, const Json &body)> &change);

}  // namespace desk_request
