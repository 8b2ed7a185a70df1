/*
 * Turns a loaded rental record, the user's role and the current tab into what the desk offers and
 * shows: ordered lists of actions, their labels, card texts and request addresses. The action
 * lists are built by appending in display order, so the order of the checks is the order of the
 * buttons. The functions keep no state between calls; each answer depends on its arguments alone.
 * Status and role are compared as exact text, and a status that no check names simply adds no
 * action. Card texts take the server's values as text and leave period names, rates and local
 * times to the pricing and time helpers.
 */
#include "base/rentals/rental_desk_rules.h"

#include "base/rentals/rental_pricing.h"
#include "base/util/local_time_text.h"
#include "base/util/decimal.h"
#include "base/net/http_address.h"

namespace {

const QString Dot = QStringLiteral(" · ");

// The match is exact and case-sensitive; the staff rules below apply to any role text that differs
// from this one.
bool isEmployee(const QString &role)
{
    return role == QLatin1String("employee");
}

bool isAdministrator(const QString &role)
{
    return role == QLatin1String("administrator");
}

// Only null falls back: a preferred value of 0 is still shown as 0, because a present value counts
// whatever it holds.
QString firstPresent(const Json &record, const char *preferred, const char *fallback)
{
    const Json &value = json::at(record, preferred);
    return json::text(value.is_null() ? json::at(record, fallback) : value);
}

}  // namespace

namespace rental_desk {

// An administrator on the fleet tab gets ChargeService, FleetTransfers, RegisterAsset and
// SecurityPdf; an employee on the agreements tab gets Filter and Reserve, and on the fleet tab
// nothing.
QList<ToolButton> toolButtons(const QString &role, bool fleetTab)
{
    QList<ToolButton> buttons;
    if (!fleetTab)
        buttons << ToolButton::Filter;
    if (isAdministrator(role))
        buttons << ToolButton::ChargeService;
    if (!isEmployee(role))
        buttons << ToolButton::FleetTransfers;
    if (isAdministrator(role) && fleetTab)
        buttons << ToolButton::RegisterAsset;
    if (!fleetTab)
        buttons << ToolButton::Reserve;
    if (!isEmployee(role))
        buttons << ToolButton::SecurityPdf;
    return buttons;
}

// A returned agreement with two amendments and a deposit balance of 50 gives staff Document,
// History, Settle and Refund, while an employee gets Document and Settle. Document is offered for
// every status.
QList<AgreementAction> agreementActions(const Json &agreement, const QString &role)
{
    const QString status = json::textAt(agreement, "status");
    const bool staff = !isEmployee(role);
    const bool reserved = status == QLatin1String("reserved");
    const bool out = status == QLatin1String("checked_out");
    const bool returned = status == QLatin1String("returned");
    // Finished covers cancelled agreements too, since security received while reserved may still
    // have to be refunded.
    const bool finished = returned || status == QLatin1String("closed") || status == QLatin1String("cancelled");
    // A balance that cannot be read as a decimal becomes "no value" here, so it costs the card
    // only its Refund button instead of failing the whole list.
    const std::optional<Decimal> held = [&]() -> std::optional<Decimal> {
        try {
            return Decimal::fromJson(json::at(agreement, "deposit_balance"));
        } catch (const DecimalError &) {
            return std::nullopt;
        }
    }();
    const Json &amendments = json::at(agreement, "amendment_count");

    QList<AgreementAction> actions = {AgreementAction::Document};
    if (reserved || out)
        actions << AgreementAction::ReceiveSecurity;
    if (reserved)
        actions << AgreementAction::Handover;
    if (staff && reserved)
        actions << AgreementAction::Cancel << AgreementAction::Reschedule;
    if (staff && out)
        actions << AgreementAction::Extend;
    // The type is checked before the number is taken, so a missing count, or one sent as text,
    // offers no history.
    if (staff && amendments.is_number() && amendments.get<double>() > 0)
        actions << AgreementAction::History;
    if (returned)
        actions << AgreementAction::Settle;
    // The optional is tested before it is dereferenced; a zero or negative balance leaves nothing
    // to refund.
    if (staff && finished && held && held->sign() > 0)
        actions << AgreementAction::Refund;
    return actions;
}

// The switch has no default, which lets compilers warn when a new action has no label; the empty
// text after it serves only values outside the enum.
QString agreementActionLabel(AgreementAction action, const Json &agreement)
{
    switch (action) {
    case AgreementAction::Document:
        return QStringLiteral("Agreement / deposit PDF");
    case AgreementAction::ReceiveSecurity:
        return QStringLiteral("Receive security");
    case AgreementAction::Handover:
        return QStringLiteral("Hand over assets");
    case AgreementAction::Cancel:
        return QStringLiteral("Cancel reservation");
    case AgreementAction::Reschedule:
        return QStringLiteral("Reschedule");
    case AgreementAction::Extend:
        return QStringLiteral("Extend remaining hire");
    case AgreementAction::History:
        return QStringLiteral("Change history (") + json::textAt(agreement, "amendment_count") + QLatin1Char(')');
    case AgreementAction::Settle:
        return QStringLiteral("Settle fees at checkout");
    case AgreementAction::Refund:
        return QStringLiteral("Refund unspent security");
    }
    return QString();
}

// A line that has a return time offers nothing more, even while other lines of the agreement are
// still out. An open line gives staff Return and Substitute when checked out, but only Substitute
// when reserved.
QList<LineAction> lineActions(const Json &agreement, const Json &line, const QString &role)
{
    const QString status = json::textAt(agreement, "status");
    if (isEmployee(role) || !json::at(line, "returned_at").is_null())
        return {};
    QList<LineAction> actions;
    if (status == QLatin1String("checked_out"))
        actions << LineAction::Return;
    if (status == QLatin1String("checked_out") || status == QLatin1String("reserved"))
        actions << LineAction::Substitute;
    return actions;
}

// Everything but Return gets the substitute label, so a third line action would need its own case
// here.
QString lineActionLabel(LineAction action)
{
    return action == LineAction::Return ? QStringLiteral("Record return") : QStringLiteral("Substitute unit");
}

// An available asset gives Transfer, Maintenance and Retire; one in maintenance gives Release and
// Retire. FutureRates follows for an administrator whatever the status, even when no other action
// applies.
QList<AssetAction> assetActions(const Json &asset, const QString &role)
{
    if (isEmployee(role))
        return {};
    const QString status = json::textAt(asset, "status");
    QList<AssetAction> actions;
    if (status == QLatin1String("available"))
        actions << AssetAction::Transfer << AssetAction::Maintenance;
    if (status == QLatin1String("maintenance"))
        actions << AssetAction::Release;
    if (status == QLatin1String("available") || status == QLatin1String("maintenance"))
        actions << AssetAction::Retire;
    if (isAdministrator(role))
        actions << AssetAction::FutureRates;
    return actions;
}

QString assetActionLabel(AssetAction action)
{
    switch (action) {
    case AssetAction::Transfer:
        return QStringLiteral("Transfer to branch");
    case AssetAction::Maintenance:
        return QStringLiteral("Maintenance");
    case AssetAction::Release:
        return QStringLiteral("Release after inspection");
    case AssetAction::Retire:
        return QStringLiteral("Retire");
    case AssetAction::FutureRates:
        return QStringLiteral("Future rates");
    }
    return QString();
}

// Transfer and FutureRates fall to the default: neither is a plain status change, and the empty
// text tells the caller so.
QString assetActionStatus(AssetAction action)
{
    switch (action) {
    case AssetAction::Maintenance:
        return QStringLiteral("maintenance");
    case AssetAction::Release:
        return QStringLiteral("available");
    case AssetAction::Retire:
        return QStringLiteral("retired");
    default:
        return QString();
    }
}

// The first three entries are fixed, the third holding its own line breaks, and one entry per hire
// line follows: an agreement with two lines gives five. An unknown billing period in any line
// makes the whole card throw.
QStringList agreementCard(const Json &agreement)
{
    QStringList lines = {
        json::textAt(agreement, "reference") + Dot + json::textAt(agreement, "customer_name"),
        json::textAt(agreement, "branch_name") + Dot + json::textAt(agreement, "status"),
        QStringLiteral("From ") + local_time_text::fromServer(json::at(agreement, "starts_at")) + QStringLiteral("\nDue ")
            + local_time_text::fromServer(json::at(agreement, "due_at")) + QStringLiteral("\nFee total ")
            + json::textAt(json::at(agreement, "quote"), "total") + QStringLiteral(" · Security held ")
            + json::textAt(agreement, "deposit_balance"),
    };
    for (const Json &line : json::at(agreement, "lines"))
        lines << agreementLineText(line);
    return lines;
}

// Billed periods and the period rate win over booked days and the daily rate, each chosen
// separately. With billed_periods 2, rate 40 and booked_days 14, the text reads "2 × 40", not "14
// × ".
QString agreementLineText(const Json &line)
{
    return json::textAt(line, "tag") + Dot + json::textAt(line, "description") + Dot
           + firstPresent(line, "billed_periods", "booked_days") + QStringLiteral(" × ")
           + firstPresent(line, "rate", "daily_rate") + QStringLiteral(" / ")
           + rentalPeriodLabel(json::at(line, "billing_period")) + Dot
           + (json::at(line, "returned_at").is_null() ? QStringLiteral("Pending return") : QStringLiteral("Returned"));
}

QStringList assetCard(const Json &asset)
{
    return {
        json::textAt(asset, "tag") + Dot + json::textAt(asset, "name"),
        json::textAt(asset, "branch_name") + Dot + json::textAt(asset, "status"),
        rateDescription(asset) + QStringLiteral(" · Security ") + json::textAt(asset, "required_deposit"),
    };
}

// The active filter affects agreements only and is ignored for the fleet, matching toolButtons,
// which offers no Filter there.
QString firstPageAddress(bool fleetTab, bool activeOnly)
{
    if (fleetTab)
        return QStringLiteral("/api/industry/rentals/assets/");
    return QStringLiteral("/api/industry/rentals/contracts/") + (activeOnly ? QStringLiteral("?active=true") : QString());
}

// An empty action adds no segment, which leaves the address of the agreement itself; otherwise the
// action follows the id as the last segment. The asset and transfer addresses are built the same
// way.
QString agreementAddress(const Json &agreement, const QString &action)
{
    QStringList segments = {QStringLiteral("industry"), QStringLiteral("rentals"), QStringLiteral("contracts"),
                            json::textAt(agreement, "id")};
    if (!action.isEmpty())
        segments << action;
    return http::apiPath(segments);
}

QString assetAddress(const Json &asset, const QString &action)
{
    QStringList segments = {QStringLiteral("industry"), QStringLiteral("rentals"), QStringLiteral("assets"),
                            json::textAt(asset, "id")};
    if (!action.isEmpty())
        segments << action;
    return http::apiPath(segments);
}

QString transferAddress(const Json &transfer, const QString &action)
{
    QStringList segments = {QStringLiteral("industry"), QStringLiteral("rentals"), QStringLiteral("fleet-transfers"),
                            json::textAt(transfer, "id")};
    if (!action.isEmpty())
        segments << action;
    return http::apiPath(segments);
}

}  // namespace rental_desk
