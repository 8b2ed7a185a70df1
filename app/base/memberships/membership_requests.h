#pragma once

#include <QDate>
#include <QString>

#include "base/util/json.h"

// The addresses and request bodies of the memberships desk, keys in the platform's order. Ids
// go into paths percent-encoded; the Members search travels form-encoded, also when empty.
namespace membership_requests {

QString enrollmentsPath(const QString &search);
// Quotes are posted to the enrollments collection.
QString quotePath();
QString offersPath();
QString activeOffersPath();
QString attendancePath();
QString statePath(const QString &enrollmentId);
QString freezePath(const QString &enrollmentId);
QString resumePath(const QString &freezeId);
QString statementPath(const QString &enrollmentId);
QString visitPath(const QString &entryId, const QString &action);  // "checkout" or "void"

// The print job's name of a term's statement: "TAVOLY_" and the reference, safe as a file name.
QString statementName(const Json &enrollment);

Json quote(const QString &id, const QString &offerId, const QString &customerId, const QDate &startsOn);
Json statusChange(const QString &operationId, const Json &enrollment, const QString &status, const QString &reason);
// From the freeze form's values {days, reason}: days as a JSON integer (a text that is not a whole
// number throws AppError), then the term's revision and the new freeze's id.
Json freeze(const Json &values, const Json &enrollment, const QString &freezeId);
// From the form's values {reason}: the term's revision (not the freeze's) and the operation id.
Json resumeFreeze(const Json &values, const Json &enrollment, const QString &operationId);
Json checkIn(const QString &entryId, const Json &enrollment);
// Checkout (reason always empty) and correction of an attendance entry.
Json visitAction(const QString &operationId, const Json &entry, const QString &reason);

}  // namespace membership_requests

// Quoting a term: today is the local date when the dialog is prepared; a renewal starts where
// the paid term ends (its end date is excluded from it), never before today and at most 366
// calendar days ahead.
namespace membership_quote {

QDate latestStart(const QDate &today);
// The start of a new quote, or of the term after previous; throws AppError when the renewal
// would start after the latest start.
QDate startFor(const Json &previous, const QDate &today);
// "Monthly gym · Main Street · 3000.00 / 30 days".
QString offerChoice(const Json &offer);

}  // namespace membership_quote

// "Pay & activate": the term as loaded, with "_kind" "membership" and its billable line as the
// only line. A term without a usable "charge_line" never reaches the till: AppError instead.
namespace membership_hand_over {

Json map(const Json &enrollment);

}  // namespace membership_hand_over
