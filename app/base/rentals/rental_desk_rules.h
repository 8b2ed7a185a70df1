#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "base/util/json.h"

// What the rentals desk offers for a record, by its status and the user's role, and the texts of
// its cards. Pure functions of the loaded record, so every rule is testable without a page.
// A role "other than employee" is any role but "employee"; set-up is for "administrator".
namespace rental_desk {

enum class ToolButton { Filter, ChargeService, FleetTransfers, RegisterAsset, Reserve, SecurityPdf };
QList<ToolButton> toolButtons(const QString &role, bool fleetTab);

enum class AgreementAction { Document, ReceiveSecurity, Handover, Cancel, Reschedule, Extend, History, Settle, Refund };
// In the order the card shows them.
QList<AgreementAction> agreementActions(const Json &agreement, const QString &role);
QString agreementActionLabel(AgreementAction action, const Json &agreement);

enum class LineAction { Return, Substitute };
QList<LineAction> lineActions(const Json &agreement, const Json &line, const QString &role);
QString lineActionLabel(LineAction action);

enum class AssetAction { Transfer, Maintenance, Release, Retire, FutureRates };
// None for an employee.
QList<AssetAction> assetActions(const Json &asset, const QString &role);
QString assetActionLabel(AssetAction action);
// The status an asset action asks for ("maintenance", "available", "retired"); empty for the
// others.
QString assetActionStatus(AssetAction action);

// The card lines above the buttons: title (bold), "branch · status", and the times and fees of
// an agreement or the rates of an asset. Throws AppError for an unknown period key (the list
// then shows the failure instead of the cards).
QStringList agreementCard(const Json &agreement);
// "tag · description · periods × rate / period label · Returned|Pending return".
QString agreementLineText(const Json &line);
QStringList assetCard(const Json &asset);

inline const QString EmptyList =
    QStringLiteral("No records yet. Configure the charge service, register hire assets and create a reservation.");
inline const QString InvalidPage = QStringLiteral("Invalid pagination address.");
inline const QString OverdueExtension = QStringLiteral(
    "This hire is overdue. An extension cannot erase accrued late time; resolve the return or use a reviewed new "
    "agreement.");

// The addresses of the desk: the first page of a tab, an agreement's document and history.
QString firstPageAddress(bool fleetTab, bool activeOnly);
QString agreementAddress(const Json &agreement, const QString &action);
QString assetAddress(const Json &asset, const QString &action);
QString transferAddress(const Json &transfer, const QString &action);

}  // namespace rental_desk
