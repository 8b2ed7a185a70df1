/*
 * Reads the messages and cart cards of a till page from its real widgets and presses its complete
 * button, for tests.
 */
#include "support/gui/till_probe.h"

#include <QPushButton>
#include <QTest>

#include "gui/checkout/cart_line_card.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/kit/message_bar.h"
#include "base/util/message_queue.h"

namespace till_probe {

QStringList messages(QWidget *page)
{
    QStringList all;
    MessageBar *bar = MessageBar::of(page);
    const MessageQueue *queue = bar ? bar->findChild<MessageQueue *>() : nullptr;
    if (!queue)
        return all;
    // The queue holds the message on show apart from the waiting ones, so it is added first to
    // keep the order. A page without a bar or queue has already returned an empty list.
    if (queue->current())
        all.append(*queue->current());
    all.append(queue->waiting());
    return all;
}

QList<CartLineCard *> lines(CheckoutPage *page)
{
    return page->cartPanel()->lineCards();
}

CartLineCard *line(CheckoutPage *page, const QString &productId)
{
    for (CartLineCard *card : lines(page)) {
        if (card->productId() == productId)
            return card;
    }
    return nullptr;
}

void clickComplete(CheckoutPage *page)
{
    QTest::mouseClick(page->cartPanel()->completeButton(), Qt::LeftButton);
}

}  // namespace till_probe
