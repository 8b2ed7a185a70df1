/*
 * Works out the amounts of the deposit and settle dialogs and the map for the till. For a
 * settlement, settleFigures reads the figures once, start and accept then work on that result, and
 * handOverMap takes the accepted amount. Total and balance must be readable, while depositStart
 * takes zero as its default.
 */
#include "base/rentals/rental_settlement.h"

#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"

namespace {

Decimal figure(const Json &value, const QString &what)
{
    // Absent and empty figures get a different message from unreadable ones, which fail in the
    // conversion below.
    if (value.is_null() || (value.is_string() && value.get_ref<const std::string &>().empty()))
        throw AppError(QStringLiteral("This agreement has no %1. Refresh the list and try again.").arg(what));
    try {
        return Decimal::fromJson(value);
    } catch (const DecimalError &) {
        throw AppError(QStringLiteral("This agreement's %1 could not be read. Refresh the list and try again.").arg(what));
    }
}

}  // namespace

namespace rental_settlement {

QString depositStart(const Json &agreement, bool refund)
{
    const Decimal held = Decimal::fromJsonOr(json::at(agreement, "deposit_balance"), Decimal(0));
    if (refund)
        return held.toString();
    const Decimal required = Decimal::fromJsonOr(json::at(agreement, "required_deposit"), Decimal(0));
    // With 500 required and 200 held this gives 300; with 600 held it gives -100.
    return (required - held).toString();
}

QString SettleFigures::start() const
{
    // With 1000 held and a total of 820 it starts at 820, an amount accept lets through if it has
    // at most two places.
    return (balance < total ? balance : total).toString();
}

std::optional<Decimal> SettleFigures::accept(const QString &typed) const
{
    const std::optional<Decimal> value = exact_decimal::read(typed);
    // The empty test must come first, as the others read the value. "12.345" is refused for its
    // three places.
    if (!value || value->isNegative() || *value > balance || *value > total || value->places() > 2)
        return std::nullopt;
    return value;
}

SettleFigures settleFigures(const Json &agreement)
{
    const Json &quote = json::at(agreement, "quote");
    SettleFigures figures;
    figures.total = figure(json::at(quote, "total"), QStringLiteral("fee total"));
    figures.balance = figure(json::at(agreement, "deposit_balance"), QStringLiteral("security balance"));
    figures.summary = QStringLiteral("Hire ") + json::textAt(quote, "hire") + QStringLiteral(" + late ")
                      + json::textAt(quote, "late") + QStringLiteral(" + damage ") + json::textAt(quote, "damage")
                      + QStringLiteral("\nTotal incl. tax: ") + figures.total.toString()
                      + QStringLiteral("\nRefundable security available: ") + figures.balance.toString();
    return figures;
}

Json handOverMap(const Json &agreement, const Decimal &security)
{
    const Json &charge = json::at(agreement, "charge_line");
    if (!charge.is_object())
        throw AppError(QStringLiteral("This agreement has no billable charge line. Configure the charge service, "
                                      "then refresh and settle again."));
    // Works on a copy, so the loaded agreement keeps its own lines.
    Json map = agreement;
    map["lines"] = Json::array({charge});
    map["_kind"] = "rental";
    map["deposit_to_apply"] = json::toStd(security.toFixed(2));
    return map;
}

}  // namespace rental_settlement
