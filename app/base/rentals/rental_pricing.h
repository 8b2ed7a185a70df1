#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/util/utc_instant.h"
#include "base/util/app_error.h"
#include "base/util/decimal.h"
#include "base/util/json.h"

// Hire is charged per commenced billing period. The four periods, their labels and exact
// lengths, the count of started periods between two moments, the rate text of an asset or an
// agreement line, and the proposed hire charge the reservation, extension and rescheduling
// dialogs show before saving (the platform computes the binding figures).
namespace rental_pricing {

struct BillingPeriod {
    QString key;
    QString label;
    qint64 micros;
};

// "hour", "day", "week", "30_days", in the order of every period drop-down.
const QList<BillingPeriod> &billingPeriods();

inline const QString UnknownPeriodLabel = QStringLiteral("Unknown rental billing period. Refresh the application.");
inline const QString UnknownPeriodCount = QStringLiteral("Unknown rental billing period.");

}  // namespace rental_pricing

// The label of a period key; null or missing gives "24 hours" (the default "day"). Throws
// AppError(UnknownPeriodLabel) for a key outside the table.
QString rentalPeriodLabel(const Json &key);

// The number of started periods of the key from start to end, 0 when end is not after start;
// a null key counts as "day". Throws AppError(UnknownPeriodCount) for any other unknown key.
// Counted in whole microseconds between the UTC moments, so no local clock change moves it.
qint64 rentalPeriodsBetween(const UtcInstant &start, const UtcInstant &end, const Json &key);

// "Rate " + rate + " / " + period label + " · Late " + late rate + " / " + late period label, the
// rates as the record holds them ("rate", else "daily_rate"; "late_rate", else
// "late_daily_rate"). Throws for an unknown period key, as rentalPeriodLabel does.
QString rateDescription(const Json &record);

namespace rental_pricing {

// The charge per commenced period that a proposal multiplies: "daily_rate", or "rate" for a
// record that only carries that. Throws DecimalError when neither reads as a decimal.
Decimal chargeRate(const Json &record);

// The proposal of a new reservation over a loaded asset list, read once when the list arrives
// so that every redraw (each tick of a box, each moved time) only adds up the chosen assets.
class ReservationProposal {
public:
    explicit ReservationProposal(const Json &assets);

    // Sum of rate x started periods from start to due over the chosen assets, in list order.
    // Throws AppError/DecimalError for an unknown period key or a rate that is not a decimal of
    // a chosen asset.
    Decimal total(const QSet<QString> &chosen, const UtcInstant &start, const UtcInstant &due) const;
    // The proposal line, or the failure's text in its place.
    QString line(const QSet<QString> &chosen, const UtcInstant &start, const UtcInstant &due) const;

private:
    struct Entry {
        QString id;
        std::optional<Decimal> rate;
        QString rateError;
        Json period;
    };
    QList<Entry> m_entries;
};

// "Proposed hire charge: 8200.00 at the listed rates, ..." for a reservation's total.
QString reservationProposalText(const Decimal &total);

// The proposal of an extension (extend) or a rescheduling of the agreement: units still out
// (or every unit, when rescheduling) are charged from their start (the new start when
// rescheduling) to the new due; returned units keep their billed periods. Throws as
// ReservationProposal::total does.
Decimal changeTotal(const Json &agreement, bool extend, const UtcInstant &newStart, const UtcInstant &newDue);
// The proposal line with the tax wording of the agreement's charge line and its security, or the
// failure's text in its place.
QString changeProposalLine(const Json &agreement, bool extend, const UtcInstant &newStart, const UtcInstant &newDue);

}  // namespace rental_pricing
