#pragma once

#include <QString>

#include <optional>

#include "base/session/branch_access.h"
#include "base/util/json.h"

// The hire fleet transfers page's texts and rules: the card of one transfer and which of its
// two confirmations each end of the move may give.
namespace fleet_transfers {

inline const QString Title = QStringLiteral("Hire fleet transfers");
inline const QString Advice = QStringLiteral("Confirm receipt only after the exact physical asset arrives and is inspected.");
inline const QString EmptyList = QStringLiteral("No fleet transfers in this view. Dispatch an available asset from Fleet.");

// "/api/industry/rentals/fleet-transfers/" and "?active=true" while only transfers in transit
// are shown.
QString firstPageAddress(bool inTransitOnly);

struct TransferCard {
    QString title;         // "<tag> · <description>"
    QString route;         // "<source_name> → <destination_name> · <status>"
    QString dispatched;    // "Dispatched <time> by <who>"
    QString dispatchNote;
    std::optional<QString> confirmed;  // "Confirmed <time> by <who>", once completed
    QString completionNote;
    bool receive = false;         // "Receive at destination": in transit and rentals on there
    bool returnToSource = false;  // "Confirm physical return to source": likewise at the source
};
TransferCard transferCard(const Json &transfer, const BranchAccess &access);

// "TAVOLY_Fleet_" + the transfer's id, made safe for a file name.
QString documentName(const Json &transfer);

}  // namespace fleet_transfers
