/*
 * Turns an order into a card, and predicts that card's height without building it. Both methods
 * take their buttons from dining_rules::cardActions, so a button added to card() must also be
 * counted in estimatedHeight(), or the list reserves the wrong space.
 */
#include "gui/hospitality/dining_order_cards.h"

#include <QPushButton>

#include "base/hospitality/dining_rules.h"
#include "gui/kit/desk_card.h"

namespace {

// About how wide a card's action button is: enough to wrap the estimate like the card does.
constexpr int ActionWidth = 150;

}  // namespace

// Adds up padding, title and subtitle, text lines and button rows. With a line height of 20, a
// width of 330, three order lines and five buttons, (330 - 28) / 150 gives 2 per row and so 3
// rows: 24 + 40 + 4 * 20 + 3 * 40 = 264.
int DiningOrderCards::estimatedHeight(const Json &order, const QString &role, const BranchAccess &access, int width) const
{
    const dining_rules::CardActions actions = dining_rules::cardActions(order, role, access);
    const int buttons = int(actions.statuses.size() + actions.receipts.size()) + 1 + actions.bill + actions.moveTable
                        + actions.assignWaiter + actions.writeOff + actions.releaseUnused;
    // Below a width of 178 the division gives 0, which would then be a divisor.
    const int perRow = qMax(1, (width - 28) / ActionWidth);
    const int buttonRows = (buttons + perRow - 1) / perRow;
    const int lines = 1 + int(json::at(order, "lines").size());
    return 24 + m_lineHeight * 2 + lines * m_lineHeight + buttonRows * 40;
}

QWidget *DiningOrderCards::card(const Json &order, const QString &role, const BranchAccess &access, bool loading) const
{
    const dining_rules::CardActions actions = dining_rules::cardActions(order, role, access);
    auto *card = new DeskCard(dining_rules::cardTitle(order));
    card->addLine(dining_rules::cardSubtitle(order), DeskCard::Tone::Muted);
    for (const QString &line : dining_rules::cardLines(order))
        card->addLine(line);
    // The lambdas capture this by value, so each button holds its own copy of the callbacks.
    const Actions &act = m_actions;
    const auto add = [&](const QString &text, const char *variant, std::function<void()> onClick) {
        QPushButton *button = card->addAction(text, variant);
        QObject::connect(button, &QPushButton::clicked, card, std::move(onClick));
        return button;
    };
    for (const QString &status : actions.statuses)
        add(status, "filled", [act, order, status] { act.changeStatus(order, status); })->setEnabled(!loading);
    add(QStringLiteral("Kitchen PDF"), "outlined", [act, order] { act.ticket(order); });
    if (actions.bill)
        add(QStringLiteral("Bill / split bill"), "filled", [act, order] { act.bill(order); });
    if (actions.moveTable)
        add(QStringLiteral("Move table"), "outlined", [act, order] { act.moveTable(order); });
    if (actions.assignWaiter)
        add(QStringLiteral("Assign waiter"), "outlined", [act, order] { act.assignWaiter(order); });
    if (actions.writeOff)
        add(QStringLiteral("Write off unpaid remainder"), "outlined", [act, order] { act.closeRemainder(order, false); });
    if (actions.releaseUnused)
        add(QStringLiteral("Release unused remainder"), "outlined", [act, order] { act.closeRemainder(order, true); });
    const Json &bills = json::at(order, "bills");
    // Receipt labels and bills are matched by position, so cardActions must keep the order of the
    // bills.
    for (int i = 0; i < actions.receipts.size(); ++i) {
        const Json entry = bills.at(std::size_t(i));
        add(actions.receipts.at(i), "text", [act, entry] { act.openReceipt(entry); });
    }
    return card;
}
