#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class CartLineCard;
class CheckoutPage;
class QWidget;

// Reading a till page the way a cashier sees it, for tests.
namespace till_probe {

// Every transient message of the page's window still on show or waiting, oldest first.
QStringList messages(QWidget *page);
// The line cards on show, and the one of a product (nullptr when the cart shows none).
QList<CartLineCard *> lines(CheckoutPage *page);
CartLineCard *line(CheckoutPage *page, const QString &productId);
// Clicks "Complete sale".
void clickComplete(CheckoutPage *page);

}  // namespace till_probe
