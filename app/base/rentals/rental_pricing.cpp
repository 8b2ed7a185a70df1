/*
 * Turns period keys into lengths and rates into proposed charges. A charge is a rate times a
 * number of periods, summed: ReservationProposal does this over assets read once in its
 * constructor, changeTotal over the lines of a saved agreement. Both take the rate from chargeRate
 * and count time with rentalPeriodsBetween, which finds the key in the table behind
 * billingPeriods. Failures travel as exceptions up to line and changeProposalLine, which show
 * their text in place of a figure.
 */
#include "base/rentals/rental_pricing.h"

#include "base/util/describe.h"

namespace {

// In microseconds, the unit of the span in rentalPeriodsBetween. The LL matters: 3,600,000,000
// does not fit a 32-bit int.
constexpr qint64 Hour = 3600LL * 1000000LL;

// Gives nullptr for an unknown key, and each caller throws its own message. A key that is neither
// null nor text becomes an empty name, which matches no row.
const rental_pricing::BillingPeriod *periodOf(const Json &key)
{
    const QString name = key.is_null() ? QStringLiteral("day") : key.is_string() ? json::text(key) : QString();
    for (const rental_pricing::BillingPeriod &period : rental_pricing::billingPeriods()) {
        if (period.key == name)
            return &period;
    }
    return nullptr;
}

// The rate text a record shows: its first key that holds a value.
QString shownRate(const Json &record, const char *preferred, const char *fallback)
{
    // Only null moves on to the fallback; an empty text or a zero is shown as it stands.
    const Json &value = json::at(record, preferred);
    return json::text(value.is_null() ? json::at(record, fallback) : value);
}

}  // namespace

namespace rental_pricing {

const QList<BillingPeriod> &billingPeriods()
{
    // Static, so the pointers periodOf hands out into this table stay valid.
    static const QList<BillingPeriod> periods = {
        {QStringLiteral("hour"), QStringLiteral("Hour (60 minutes)"), Hour},
        {QStringLiteral("day"), QStringLiteral("24 hours"), 24 * Hour},
        {QStringLiteral("week"), QStringLiteral("7 days"), 168 * Hour},
        {QStringLiteral("30_days"), QStringLiteral("30 days (720 hours)"), 720 * Hour},
    };
    return periods;
}

// Prefers "daily_rate", whereas rateDescription prefers "rate" for its text.
Decimal chargeRate(const Json &record)
{
    const Json &daily = json::at(record, "daily_rate");
    return Decimal::fromJson(daily.is_null() ? json::at(record, "rate") : daily, QStringLiteral("The hire rate"));
}

}  // namespace rental_pricing

QString rentalPeriodLabel(const Json &key)
{
    const rental_pricing::BillingPeriod *period = periodOf(key);
    if (!period)
        throw AppError(rental_pricing::UnknownPeriodLabel);
    return period->label;
}

qint64 rentalPeriodsBetween(const UtcInstant &start, const UtcInstant &end, const Json &key)
{
    // The key is looked up before the times are compared, so an unknown key throws even when the
    // span is empty.
    const rental_pricing::BillingPeriod *period = periodOf(key);
    if (!period)
        throw AppError(rental_pricing::UnknownPeriodCount);
    const qint64 elapsed = end - start;
    if (elapsed <= 0)
        return 0;
    // Integer division rounded up: with "day", exactly 24 hours gives 1 and one microsecond more
    // gives 2.
    return (elapsed + period->micros - 1) / period->micros;
}

QString rateDescription(const Json &record)
{
    return QStringLiteral("Rate ") + shownRate(record, "rate", "daily_rate") + QStringLiteral(" / ")
           + rentalPeriodLabel(json::at(record, "billing_period")) + QStringLiteral(" · Late ")
           + shownRate(record, "late_rate", "late_daily_rate") + QStringLiteral(" / ")
           + rentalPeriodLabel(json::at(record, "late_billing_period"));
}

namespace rental_pricing {

ReservationProposal::ReservationProposal(const Json &assets)
{
    if (!assets.is_array())
        return;
    m_entries.reserve(qsizetype(assets.size()));
    for (const Json &asset : assets) {
        Entry entry;
        entry.id = json::textAt(asset, "id");
        try {
            entry.rate = chargeRate(asset);
        } catch (const AppError &error) {
            // One unreadable rate must not spoil the whole list, so its message is kept and total
            // throws it only if that asset is chosen.
            entry.rateError = error.text();
        }
        // Kept unchecked; an unknown key shows up in total, and only for a chosen asset.
        entry.period = json::at(asset, "billing_period");
        m_entries.append(std::move(entry));
    }
}

Decimal ReservationProposal::total(const QSet<QString> &chosen, const UtcInstant &start, const UtcInstant &due) const
{
    Decimal sum;
    if (chosen.isEmpty())
        return sum;
    for (const Entry &entry : m_entries) {
        if (!chosen.contains(entry.id))
            continue;
        if (!entry.rate)
            throw DecimalError(entry.rateError);
        // A rate of 100 per day over 25 hours adds 100 x 2 = 200.
        sum += *entry.rate * Decimal(rentalPeriodsBetween(start, due, entry.period));
    }
    return sum;
}

QString ReservationProposal::line(const QSet<QString> &chosen, const UtcInstant &start, const UtcInstant &due) const
{
    try {
        return reservationProposalText(total(chosen, start, due));
    } catch (...) {
        return describe(std::current_exception());
    }
}

QString reservationProposalText(const Decimal &total)
{
    return QStringLiteral("Proposed hire charge: ") + total.toFixed(2)
           + QStringLiteral(" at the listed rates, before any additional tax. Each started period is charged in "
                            "full. The saved agreement confirms the final tax and security amounts.");
}

// Charges the whole hire anew rather than the difference to the old charge. The returned state
// counts only for an extension; a rescheduling charges each line from newStart.
Decimal changeTotal(const Json &agreement, bool extend, const UtcInstant &newStart, const UtcInstant &newDue)
{
    Decimal sum;
    for (const Json &line : json::at(agreement, "lines")) {
        const bool returned = !json::at(line, "returned_at").is_null();
        qint64 periods = 0;
        if (extend && returned) {
            // A returned unit keeps its recorded count, "billed_periods" or else "booked_days"; a
            // figure with no integer value counts as 0.
            const Json &billed = json::at(line, "billed_periods");
            periods = (billed.is_null() ? Decimal::fromJson(json::at(line, "booked_days"), QStringLiteral("The billed periods"))
                                        : Decimal::fromJson(billed, QStringLiteral("The billed periods")))
                          .toInteger()
                          .value_or(0);
        } else {
            // An extension counts from the line's own start, with newStart standing in when that
            // is absent. Out since Monday 10:00 by the day and now due Thursday 11:00 is 73 hours,
            // so 4 periods.
            const UtcInstant start = extend ? UtcInstant::fromJson(json::at(line, "starts_at")).value_or(newStart) : newStart;
            periods = rentalPeriodsBetween(start, newDue, json::at(line, "billing_period"));
        }
        sum += chargeRate(line) * Decimal(periods);
    }
    return sum;
}

QString changeProposalLine(const Json &agreement, bool extend, const UtcInstant &newStart, const UtcInstant &newDue)
{
    try {
        // Only a JSON true reads as inclusive; a missing value or the text "true" gives "before
        // tax".
        const bool inclusive = json::at(json::at(agreement, "charge_line"), "tax_inclusive") == Json(true);
        return QStringLiteral("Proposed hire charge: ") + changeTotal(agreement, extend, newStart, newDue).toFixed(2)
               + QStringLiteral(" (") + (inclusive ? QStringLiteral("rates include tax") : QStringLiteral("before tax"))
               + QStringLiteral("). Existing return/damage charges stay on the agreement. Security held: ")
               + json::textAt(agreement, "deposit_balance") + QStringLiteral(" — unchanged.");
    } catch (...) {
        return describe(std::current_exception());
    }
}

}  // namespace rental_pricing
