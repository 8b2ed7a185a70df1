#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "base/records/record_label.h"
#include "base/util/json.h"

// The texts the back office shows for records: a value under its key, a list row's title and
// summary line. They keep no state, make no requests and never fail: every input yields a text.
// The dashboard and the finance views format their figures with recordValue too, so the rules
// below are fixed:
//
//     recordValue("total", "1234.5")                 -> "1,234.50"
//     recordValue("quantity", "2.50000")             -> "2.5"
//     recordValue("created_at", "2024-03-05T11:07:00Z") -> "05 Mar 2024, 14:07" (at UTC+3)
//     recordValue("status", "in_transit")            -> "On the way"
//     recordValue("branch", "<a UUID>")              -> "Linked record"

// The display text of one value: "Not set" for null or "", "Yes"/"No", "Linked record" for a
// record id, local "dd MMM yyyy, HH:mm" under keys ending in "_at" (and "last_seen"),
// "#,##0.####" under quantity keys and "#,##0.00" under money keys (halves away from zero), the
// label of a status, role or method, else the value's text form.
QString recordValue(const QString &key, const Json &value);

// The title of a list row of the kind ("products", "transfers", ...).
QString recordTitle(const QString &kind, const Json &record);

// The second line of a list row: "Label: value" parts joined with "  •  ".
QString recordSummary(const QString &kind, const Json &record);

// True when the value's text is a record id (the 36-character form of a UUID). Numbers and
// booleans never are. Record ids are references and are never shown as such.
bool isRecordIdentifier(const Json &value);

// A product as the choice lists of the forms show it: its display name (else its name) and its
// SKU in brackets, "Cola 2L (BE-001)".
QString productChoiceText(const Json &product);

// An ISO-8601 date or timestamp read as a moment in local time (a timestamp without an offset is
// local already); nothing for anything else.
std::optional<QDateTime> readRecordMoment(const Json &value);

// The text form of a value: a string as it is, a number as decoded, a list as "[a, b]", a map as
// "{key: value, ...}", null as "null".
QString recordTextForm(const Json &value);
