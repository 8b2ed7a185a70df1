/*
 * Works out how a membership term stands on a given day, and builds the records that billing and
 * check-in need. Terms, offers and freezes are JSON records whose dates are kept as text. Both the
 * answer shown to clients and the check-in rules ask effectiveStatus, which in turn asks
 * freezeInForce, so they agree for the same day. A quote is handed back unstored, though making it
 * may store a fee product; a visit stores an attendance entry first and then the changed term.
 */
#include "platform/memberships/membership_terms.h"

#include <QUuid>

#include "platform/memberships/membership_desk_context.h"

namespace membership_terms {

namespace {

// Fixed input to the version 5 ids in chargeService. With another value the same tax settings
// would give other ids, and products already stored under the old ones would not be found again.
const QUuid SharedServiceNamespace(QStringLiteral("{0b7b9d4e-35c1-4f7e-9a43-6d3f2f61a0c2}"));

std::string s(const QString &text)
{
    return text.toStdString();
}

}  // namespace

// Text in any other form gives an invalid QDate and no error, so a caller that needs a real date
// has to check it.
QDate dateAt(const Json &record, const char *key)
{
    return QDate::fromString(json_value::stringAt(record, key), QStringLiteral("yyyy-MM-dd"));
}

std::string dateText(const QDate &date)
{
    return s(date.toString(QStringLiteral("yyyy-MM-dd")));
}

// The first day counts and the last does not: a freeze from 2024-03-10 to 2024-03-15 holds on the
// 10th through the 14th. An id whose record is not found counts as no freeze.
std::optional<Json> freezeInForce(const Json &enrollment, const RecordStore &records, const QString &business,
                                  const QDate &day)
{
    const QString freezeId = json_value::stringAt(enrollment, "active_freeze");
    if (freezeId.isEmpty())
        return std::nullopt;
    std::optional<Json> freeze = records.find(business, QString::fromLatin1(FreezeKind), freezeId);
    if (!freeze || day < dateAt(*freeze, "starts_on") || day >= dateAt(*freeze, "ends_on"))
        return std::nullopt;
    return freeze;
}

// The order of the tests decides the answer. A stored status other than active wins outright, and
// the term's dates come before the freeze, so a term past its end is expired even if a freeze
// would still cover the day.
QString effectiveStatus(const Json &enrollment, const RecordStore &records, const QString &business,
                        const QDate &day)
{
    const QString status = json_value::stringAt(enrollment, "status");
    if (status != QLatin1String("active"))
        return status;
    if (day < dateAt(enrollment, "starts_on"))
        return QStringLiteral("upcoming");
    if (day >= dateAt(enrollment, "ends_on"))
        return QStringLiteral("expired");
    if (freezeInForce(enrollment, records, business, day))
        return QStringLiteral("frozen");
    return QStringLiteral("active");
}

// A limit of 0 means unlimited. With a limit of 10, 9 used visits still leave one and 10 leave
// none.
bool hasVisitLeft(const Json &enrollment)
{
    const qint64 limit = enrollment.value("visit_limit", 0LL);
    return limit == 0 || enrollment.value("visits_used", 0LL) < limit;
}

// Works on its own copy of the term, so the computed fields reach the answer without touching the
// stored record.
Json shown(Json enrollment, const RecordStore &records, const QString &business, const QDate &day)
{
    enrollment["effective_status"] = s(effectiveStatus(enrollment, records, business, day));
    const qint64 limit = enrollment.value("visit_limit", 0LL);
    // Held at zero: a limit of 10 with 12 visits used shows 0, not -2.
    enrollment["visits_left"] = limit == 0 ? Json() : Json(qMax<qint64>(0, limit - enrollment.value("visits_used", 0LL)));
    // A freeze that has run its course is no longer in force.
    if (!freezeInForce(enrollment, records, business, day))
        enrollment["active_freeze"] = nullptr;
    return enrollment;
}

// Every refusal comes before the first write, so a refused check-in leaves the records as they
// were. The caller's enrollment is not updated; after the call the new count and open visit are in
// the record store.
Json recordVisit(const Json &enrollment, const QString &visitId, const Json &classBooking, const QString &now,
                 RecordStore &records, const QString &business, const QDate &today)
{
    using membership_fields::refusal;
    const QString effective = effectiveStatus(enrollment, records, business, today);
    // Tested ahead of the status, so an unpaid quote is answered with the request to pay and not
    // with the word pending.
    if (json_value::stringAt(enrollment, "sale").isEmpty())
        throw refusal(QStringLiteral("This membership has not been paid. Take payment at the till first."));
    if (effective != QLatin1String("active"))
        throw refusal(QStringLiteral("This membership is %1 today; check-in is not allowed.").arg(effective));
    if (!json_value::stringAt(enrollment, "open_visit").isEmpty())
        throw refusal(QStringLiteral("This member is already checked in. Record the checkout first."));
    if (!hasVisitLeft(enrollment))
        throw refusal(QStringLiteral("No visits are left on this membership."));
    // The id comes from the caller, so a repeated one is stopped here before the same visit can be
    // counted twice.
    if (records.find(business, QString::fromLatin1(AttendanceKind), visitId))
        throw refusal(QStringLiteral("An attendance entry with this id already exists."));

    Json visit = Json::object();
    visit["id"] = s(visitId);
    visit["enrollment"] = enrollment.at("id");
    visit["customer"] = enrollment.value("customer", Json());
    visit["customer_name"] = enrollment.value("customer_name", Json());
    visit["branch"] = enrollment.value("branch", Json());
    visit["branch_name"] = enrollment.value("branch_name", Json());
    visit["checked_in_at"] = s(now);
    visit["checked_out_at"] = nullptr;
    visit["voided_at"] = nullptr;
    visit["correction_reason"] = nullptr;
    visit["class_booking"] = classBooking;
    visit["revision"] = 1;
    records.insert(business, QString::fromLatin1(AttendanceKind), visitId, visit);

    // The new term is built from the enrollment passed in, not from a fresh read. Pass the current
    // stored record: an old copy would bring back its old count, and one from shown would carry
    // its computed fields into the store.
    Json term = enrollment;
    term["visits_used"] = term.value("visits_used", 0LL) + 1;
    term["open_visit"] = s(visitId);
    term["revision"] = term.value("revision", 0LL) + 1;
    records.replace(business, QString::fromLatin1(EnrollmentKind), json_value::text(term.at("id")), term);
    return visit;
}

// A dedicated service that is named but not found falls through to the shared one, so the offer
// can still be billed.
Json chargeService(const Json &offer, RecordStore &records, const QString &business)
{
    const QString dedicated = json_value::stringAt(offer, "service");
    if (!dedicated.isEmpty()) {
        if (std::optional<Json> product = records.find(business, QStringLiteral("products"), dedicated))
            return *product;
    }
    const QString rate = json_value::stringAt(offer, "tax_rate");
    const bool inclusive = offer.value("tax_inclusive", true);
    // The id follows from the business, rate and tax mode, so a repeat call finds the same
    // product. Rate 16.00 with tax included hashes the business id followed by "/16.00/incl". The
    // rate is used as text, so 16 and 16.00 lead to two products.
    const QString id = QUuid::createUuidV5(SharedServiceNamespace,
                                           business + QLatin1Char('/') + rate + (inclusive ? "/incl" : "/excl"))
                           .toString(QUuid::WithoutBraces);
    if (std::optional<Json> existing = records.find(business, QStringLiteral("products"), id))
        return *existing;
    Json product = Json::object();
    product["id"] = s(id);
    product["name"] = "Membership fees";
    product["display_name"] = s(QStringLiteral("Membership fees (%1 % tax%2)").arg(rate, inclusive ? QStringLiteral(" incl.") : QString()));
    product["sku"] = s(QStringLiteral("MEMBERSHIP-FEES-%1%2").arg(rate, inclusive ? QStringLiteral("-INCL") : QString()));
    product["category"] = "Memberships";
    product["item_kind"] = "service";
    product["unit"] = "service";
    // The shared product carries no price of its own; quote puts the offer's price on the charge
    // line.
    product["selling_price"] = "0.00";
    product["bargainable"] = false;
    product["tax_rate"] = s(rate);
    product["tax_inclusive"] = inclusive;
    product["sale_units"] = Json::array();
    product["serial_tracking"] = false;
    product["commission_staff_enabled"] = false;
    product["archived"] = false;
    product["membership_fees"] = true;
    product["revision"] = 1;
    records.insert(business, QStringLiteral("products"), id, product);
    return product;
}

// The number is the count of stored terms plus one, padded to five digits and longer past 99999.
// Nothing is reserved, so a term must be stored before the next reference is asked for.
QString nextReference(const RecordStore &records, const QString &business)
{
    const qint64 count = records.count(business, QString::fromLatin1(EnrollmentKind), {});
    return QStringLiteral("MEM-%1").arg(count + 1, 5, 10, QLatin1Char('0'));
}

// Thirty days from 2024-03-01 give an ends_on of 2024-03-31, the first day no longer covered.
// Storing the term is left to the caller.
Json quote(const QString &id, const Json &offer, const Json &customer, const QDate &startsOn, const QString &reference,
           const QString &createdAt, RecordStore &records, const QString &business)
{
    const QDate endsOn = startsOn.addDays(offer.value("duration_days", 30LL));
    const Json service = chargeService(offer, records, business);
    Json line = Json::object();
    line["product"] = service.value("id", Json());
    line["description"] = s(json_value::stringAt(offer, "name") + QStringLiteral(" · ")
                            + startsOn.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" to ")
                            + endsOn.toString(QStringLiteral("yyyy-MM-dd")));
    line["quantity"] = "1";
    line["unit_price"] = offer.value("price", Json("0.00"));
    // Tax comes from the service and not from the offer, so a dedicated service bills with its own
    // tax settings.
    line["tax_rate"] = service.value("tax_rate", Json("0.00"));
    line["tax_inclusive"] = service.value("tax_inclusive", Json(false));

    Json term = Json::object();
    term["id"] = s(id);
    term["customer"] = customer.value("id", Json());
    term["customer_name"] = customer.value("name", Json());
    term["name"] = offer.value("name", Json());
    term["offer"] = offer.value("id", Json());
    term["branch"] = offer.value("branch", Json());
    term["branch_name"] = offer.value("branch_name", Json());
    term["status"] = "pending";
    term["effective_status"] = "pending";
    term["starts_on"] = dateText(startsOn);
    term["ends_on"] = dateText(endsOn);
    term["reference"] = s(reference);
    term["total"] = offer.value("price", Json("0.00"));
    term["visit_limit"] = offer.value("visit_limit", 0LL);
    term["visits_used"] = 0;
    // Left null even when the offer has a visit limit; shown computes the real figure for a day.
    term["visits_left"] = nullptr;
    term["open_visit"] = nullptr;
    term["active_freeze"] = nullptr;
    term["sale"] = nullptr;
    term["charge_line"] = std::move(line);
    term["created_at"] = s(createdAt);
    return term;
}

}  // namespace membership_terms
