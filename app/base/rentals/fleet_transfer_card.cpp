/*
 * Turns one transfer's JSON into the texts and the two permissions its card shows, and gives the
 * list address and the document name. The functions keep no state: the result follows from the
 * transfer and the branch access passed in.
 */
#include "base/rentals/fleet_transfer_card.h"

#include "base/util/document_name.h"
#include "base/util/local_time_text.h"

namespace fleet_transfers {

QString firstPageAddress(bool inTransitOnly)
{
    return QStringLiteral("/api/industry/rentals/fleet-transfers/") + (inTransitOnly ? QStringLiteral("?active=true") : QString());
}

TransferCard transferCard(const Json &transfer, const BranchAccess &access)
{
    TransferCard card;
    card.title = json::textAt(transfer, "tag") + QStringLiteral(" · ") + json::textAt(transfer, "description");
    card.route = json::textAt(transfer, "source_name") + QStringLiteral(" → ") + json::textAt(transfer, "destination_name")
                 + QStringLiteral(" · ") + json::textAt(transfer, "status");
    card.dispatched = QStringLiteral("Dispatched ") + local_time_text::fromServer(json::at(transfer, "dispatched_at"))
                      + QStringLiteral(" by ") + json::textAt(transfer, "dispatched_by");
    card.dispatchNote = json::textAt(transfer, "dispatch_note");
    // Until completed_at is set, confirmed stays empty and completionNote blank.
    if (!json::at(transfer, "completed_at").is_null()) {
        card.confirmed = QStringLiteral("Confirmed ") + local_time_text::fromServer(json::at(transfer, "completed_at"))
                         + QStringLiteral(" by ") + json::textAt(transfer, "completed_by");
        card.completionNote = json::textAt(transfer, "completion_note");
    }
    // Any status other than "dispatched" switches off both confirmations, whatever the branch
    // access says.
    const bool inTransit = json::textAt(transfer, "status") == QLatin1String("dispatched");
    // Each end is judged by its own branch: with rentals allowed at the destination but not at the
    // source, receive is true and returnToSource false.
    card.receive = inTransit && access.allows(json::at(transfer, "destination"), QStringLiteral("rentals"));
    card.returnToSource = inTransit && access.allows(json::at(transfer, "source"), QStringLiteral("rentals"));
    return card;
}

QString documentName(const Json &transfer)
{
    return safeDocumentName(QStringLiteral("TAVOLY_Fleet_") + json::textAt(transfer, "id"));
}

}  // namespace fleet_transfers
