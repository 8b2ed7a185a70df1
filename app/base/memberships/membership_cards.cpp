/*
 * Turns membership terms, offers and visits into the titles and lines of their cards. Each
 * function reads fields from one record and joins them as text, with fixed wording where a field
 * is null, empty or false. Dates and amounts are not calculated or reformatted here.
 */
#include "base/memberships/membership_cards.h"

namespace membership_cards {

namespace {

const QString Dot = QStringLiteral(" · ");

QString at(const Json &record, const char *key)
{
    return json::textAt(record, key);
}

}  // namespace

QString termTitle(const Json &enrollment)
{
    return at(enrollment, "customer_name") + Dot + at(enrollment, "name");
}

QStringList termLines(const Json &enrollment)
{
    // Null means no limit on visits, while a number is shown as it is, so 0 reads "Visits left 0"
    // and not as unlimited.
    const Json &left = json::at(enrollment, "visits_left");
    return {
        at(enrollment, "branch_name") + Dot + at(enrollment, "effective_status") + Dot + at(enrollment, "starts_on")
            + QStringLiteral(" to ") + at(enrollment, "ends_on") + QStringLiteral(" (end date excluded)"),
        at(enrollment, "reference") + QStringLiteral(" · Fee ") + at(enrollment, "total")
            + QStringLiteral(" · Visits used ") + at(enrollment, "visits_used") + Dot
            + (left.is_null() ? QStringLiteral("Unlimited within term") : QStringLiteral("Visits left ") + json::text(left)),
    };
}

QString termNote(const Json &enrollment)
{
    return json::isPresent(json::at(enrollment, "open_visit"))
               ? QStringLiteral("Currently checked in. Open Attendance to record checkout.")
               : QString();
}

QString offerTitle(const Json &offer)
{
    return at(offer, "name") + Dot + at(offer, "branch_name");
}

QString offerLine(const Json &offer)
{
    const Json &limit = json::at(offer, "visit_limit");
    // In an offer the number 0 means unlimited, unlike visits_left of a term, where null does. The
    // type is tested as well, so a text "0" is not taken for unlimited. A limit of 12 gives "12
    // visits" and 0 gives "Unlimited visits".
    const bool unlimited = limit.is_number() && limit == Json(0);
    return at(offer, "price") + QStringLiteral(" / ") + at(offer, "duration_days") + QStringLiteral(" days · ")
           + (unlimited ? QStringLiteral("Unlimited visits") : json::text(limit) + QStringLiteral(" visits")) + Dot
           + (json::at(offer, "active") == Json(true) ? QStringLiteral("Available") : QStringLiteral("Unavailable"));
}

QString visitTitle(const Json &entry)
{
    return at(entry, "customer_name") + Dot + at(entry, "branch_name");
}

QString visitLine(const Json &entry)
{
    const QString out = at(entry, "checked_out_at");
    // An empty checkout time marks a visit still running and is shown as "Open".
    return QStringLiteral("In: ") + at(entry, "checked_in_at") + QStringLiteral(" · Out: ")
           + (out.isEmpty() ? QStringLiteral("Open") : out);
}

QString visitCorrection(const Json &entry)
{
    // The reason is shown only when voided_at is set; a correction_reason alone does not make the
    // entry corrected.
    return json::isPresent(json::at(entry, "voided_at"))
               ? QStringLiteral("Corrected: ") + at(entry, "correction_reason")
               : QString();
}

}  // namespace membership_cards
