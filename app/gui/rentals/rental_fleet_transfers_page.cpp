/*
 * Shows the transfers held by a FleetTransfers object as cards and passes the user's clicks back
 * to it. Each change signal rebuilds the whole list, with the busy state applied to the filter,
 * Refresh and the card buttons alike. The page does not remove itself: it emits closed, and its
 * owner takes it down.
 */
#include "gui/rentals/rental_fleet_transfers_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/rentals/fleet_transfer_card.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/rentals/desk_header.h"

RentalFleetTransfersPage::RentalFleetTransfersPage(FleetTransfers::Inputs inputs, QWidget *parent) : QWidget(parent)
{
    setAccessibleName(fleet_transfers::Title);
    m_transfers = new FleetTransfers(std::move(inputs), this);
    auto *column = new QVBoxLayout(this);
    auto *header = new DeskHeader(fleet_transfers::Title, 20, this);
    QPushButton *back = header->addButton(QStringLiteral("Back to rentals"));
    m_filter = header->addToggle(QStringLiteral("In transit only"), true);
    m_refresh = header->addRefresh();
    column->addWidget(header);
    auto *advice = new QLabel(fleet_transfers::Advice, this);
    advice->setWordWrap(true);
    advice->setAccessibleName(fleet_transfers::Advice);
    column->addWidget(advice);
    m_view = new DeskListView(this);
    m_view->setEmptyText(fleet_transfers::EmptyList);
    column->addWidget(m_view, 1);

    // Signal to signal: the click is passed on to whoever opened the page.
    connect(back, &QPushButton::clicked, this, &RentalFleetTransfersPage::closed);
    // Listens to toggled, which setChecked also emits; redraw therefore has to silence the button
    // when it sets the state itself.
    connect(m_filter, &QPushButton::toggled, this, [this](bool on) { m_transfers->setInTransitOnly(on); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_transfers->load(); });
    connect(m_view, &DeskListView::loadMoreRequested, this, [this] { m_transfers->load(true); });
    connect(m_transfers, &FleetTransfers::changed, this, [this] { redraw(); });
    redraw();
}

// Loads on the first show only; a later show event keeps the list as it is.
void RentalFleetTransfersPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_transfers->load();
}

// Rebuilds every card from the current list. As the buttons are made anew each time, their enabled
// state is set once here and follows the busy flag at the next change.
void RentalFleetTransfersPage::redraw()
{
    const BranchDeskList &list = m_transfers->list();
    const bool busy = m_transfers->busy();
    m_view->setBusy(busy);
    m_view->setError(list.list().error());
    m_filter->setEnabled(!busy);
    {
        // Without the blocker, setChecked would emit toggled and call setInTransitOnly from within
        // a redraw. The braces end the block right after the update, so user clicks are heard
        // again.
        const QSignalBlocker quiet(m_filter);
        m_filter->setChecked(m_transfers->inTransitOnly());
    }
    m_refresh->setEnabled(!busy);
    QList<QWidget *> cards;
    for (const Json &transfer : list.records()) {
        // The access data held with the list goes in beside the record, and the result says which
        // of the two confirmations this card offers.
        const fleet_transfers::TransferCard text = fleet_transfers::transferCard(transfer, list.access());
        auto *card = new DeskCard(text.title);
        card->addLine(text.route);
        card->addLine(text.dispatched);
        card->addLine(text.dispatchNote, DeskCard::Tone::Muted);
        // The confirmation is optional; its note is shown only together with it.
        if (text.confirmed) {
            card->addLine(*text.confirmed);
            card->addLine(text.completionNote, DeskCard::Tone::Muted);
        }
        QPushButton *pdf = card->addAction(QStringLiteral("Transfer PDF"));
        pdf->setEnabled(!busy);
        // Captures a copy of the transfer, because the list can be replaced before the click.
        connect(pdf, &QPushButton::clicked, this, [this, transfer] { m_transfers->document(transfer); });
        if (text.receive) {
            QPushButton *receive = card->addAction(QStringLiteral("Receive at destination"), "filled");
            receive->setEnabled(!busy);
            // The flag selects the confirmation: false for receipt at the destination, true for
            // the return to the source below.
            connect(receive, &QPushButton::clicked, this, [this, transfer] { m_transfers->complete(transfer, false); });
        }
        if (text.returnToSource) {
            QPushButton *back = card->addAction(QStringLiteral("Confirm physical return to source"));
            back->setEnabled(!busy);
            connect(back, &QPushButton::clicked, this, [this, transfer] { m_transfers->complete(transfer, true); });
        }
        cards.append(card);
    }
    m_view->setCards(cards);
    m_view->setLoadMore(list.list().next().has_value(), !busy);
}
