/*
 * Builds the addresses and bodies of membership requests, works out when a quoted term starts and
 * shapes a term for the till. These are free functions without state: ids and loaded records come
 * in, and a path, body, date or text goes back. Bodies that change an existing record copy the
 * "revision" of the record passed in, so it is as old as the caller's copy. Days that are no whole
 * number, a renewal too far ahead and a missing charge line end in AppError.
 */
#include "base/memberships/membership_requests.h"

#include "base/util/document_name.h"
#include "base/util/form_query.h"
#include "base/util/whole_number.h"
#include "base/util/app_error.h"
#include "base/net/http_address.h"

namespace membership_requests {

namespace {

// Ids are passed as segments of their own instead of being joined by hand, so a slash inside an id
// cannot split the path.
QString path(const QStringList &segments)
{
    return http::apiPath(QStringList{QStringLiteral("industry"), QStringLiteral("memberships")} + segments);
}

Json text(const QString &value)
{
    return json::fromQString(value);
}

}  // namespace

QString enrollmentsPath(const QString &search)
{
    // The query is appended after path(), because inside a segment its question mark would be
    // encoded as part of the path.
    return path({QStringLiteral("enrollments")}) + QStringLiteral("?q=") + form_query::encode(search.trimmed());
}

QString quotePath()
{
    return path({QStringLiteral("enrollments")});
}

QString offersPath()
{
    return path({QStringLiteral("offers")});
}

QString activeOffersPath()
{
    return offersPath() + QStringLiteral("?active=true");
}

QString attendancePath()
{
    return path({QStringLiteral("attendance")});
}

QString statePath(const QString &enrollmentId)
{
    return path({QStringLiteral("enrollments"), enrollmentId, QStringLiteral("state")});
}

QString freezePath(const QString &enrollmentId)
{
    return path({QStringLiteral("enrollments"), enrollmentId, QStringLiteral("freezes")});
}

QString resumePath(const QString &freezeId)
{
    return path({QStringLiteral("freezes"), freezeId, QStringLiteral("resume")});
}

QString statementPath(const QString &enrollmentId)
{
    return path({QStringLiteral("enrollments"), enrollmentId, QStringLiteral("statement")});
}

QString visitPath(const QString &entryId, const QString &action)
{
    return path({QStringLiteral("attendance"), entryId, action});
}

QString statementName(const Json &enrollment)
{
    return safeDocumentName(QStringLiteral("TAVOLY_") + json::textAt(enrollment, "reference"));
}

Json quote(const QString &id, const QString &offerId, const QString &customerId, const QDate &startsOn)
{
    Json body = Json::object();
    body["id"] = text(id);
    body["offer"] = text(offerId);
    body["customer"] = text(customerId);
    // Sent as yyyy-MM-dd, whatever the locale of the machine.
    body["starts_on"] = text(startsOn.toString(Qt::ISODate));
    return body;
}

Json statusChange(const QString &operationId, const Json &enrollment, const QString &status, const QString &reason)
{
    Json body = Json::object();
    body["operation_id"] = text(operationId);
    body["revision"] = json::at(enrollment, "revision");
    body["status"] = text(status);
    // A reason of blanks only becomes an empty string; the key is still sent.
    body["reason"] = text(reason.trimmed());
    return body;
}

Json freeze(const Json &values, const Json &enrollment, const QString &freezeId)
{
    // Starts from a copy of the form's values, so the reason and whatever else the form holds
    // travel along untouched.
    Json body = values;
    body["revision"] = json::at(enrollment, "revision");
    body["id"] = text(freezeId);
    // Replaces the typed text under the same key: "14" becomes the number 14. This throws before
    // the body is returned, so no request is built from bad input.
    body["days"] = whole_number::parse(json::textAt(values, "days"), QStringLiteral("Freeze days"));
    return body;
}

Json resumeFreeze(const Json &values, const Json &enrollment, const QString &operationId)
{
    Json body = values;
    body["revision"] = json::at(enrollment, "revision");
    body["operation_id"] = text(operationId);
    return body;
}

Json checkIn(const QString &entryId, const Json &enrollment)
{
    Json body = Json::object();
    body["id"] = text(entryId);
    // Copied as the JSON value it is, without a detour through text.
    body["enrollment"] = json::at(enrollment, "id");
    return body;
}

Json visitAction(const QString &operationId, const Json &entry, const QString &reason)
{
    Json body = Json::object();
    body["operation_id"] = text(operationId);
    body["revision"] = json::at(entry, "revision");
    body["reason"] = text(reason.trimmed());
    return body;
}

}  // namespace membership_requests

namespace membership_quote {

QDate latestStart(const QDate &today)
{
    // Calendar days, not a count of seconds: a year with one more clock change back than
    // forward would otherwise end a day short.
    return today.addDays(366);
}

// Takes the later of today and the end of the previous term. A term ending in 10 days gives a
// start in 10 days; one that ends today or ended last week gives today.
QDate startFor(const Json &previous, const QDate &today)
{
    QDate start = today;
    if (previous.is_object()) {
        const QDate endsOn = QDate::fromString(json::textAt(previous, "ends_on"), Qt::ISODate);
        // An "ends_on" that is not an ISO date yields an invalid QDate, and the start stays today.
        if (endsOn.isValid() && endsOn > today)
            start = endsOn;
    }
    // Can only be true for a renewal, as today itself is within the limit. A start exactly 366
    // days ahead passes, 367 days ahead throws.
    if (start > latestStart(today))
        throw AppError(QStringLiteral("This term ends too far ahead. Renewals can be quoted within the next 366 days."));
    return start;
}

QString offerChoice(const Json &offer)
{
    return json::textAt(offer, "name") + QStringLiteral(" · ") + json::textAt(offer, "branch_name")
           + QStringLiteral(" · ") + json::textAt(offer, "price") + QStringLiteral(" / ")
           + json::textAt(offer, "duration_days") + QStringLiteral(" days");
}

}  // namespace membership_quote

namespace membership_hand_over {

Json map(const Json &enrollment)
{
    const Json &line = json::at(enrollment, "charge_line");
    if (!line.is_object())
        throw AppError(QStringLiteral("This membership quote has no billable line. Refresh the desk or ask an "
                                      "administrator to review the offer."));
    // Works on a copy, so the desk's own record does not gain the till's keys; a "lines" value
    // already in the term is replaced.
    Json handOver = enrollment;
    handOver["_kind"] = "membership";
    handOver["lines"] = Json::array({line});
    return handOver;
}

}  // namespace membership_hand_over
