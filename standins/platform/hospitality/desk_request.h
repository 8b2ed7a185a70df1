#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/record_store.h"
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

}  // namespace desk_request
