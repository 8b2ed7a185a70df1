#pragma once

#include <QList>
#include <QString>

#include "base/util/decimal.h"
#include "base/util/json.h"

// One bill of a dining order: how much of each unpaid item this bill covers, checked and turned
// into the checkout hand-over map the shell opens the till with.
//
// The till keeps one cart line per product, so the entries are per product: lines of one
// product at one price and tax share an entry that starts at their whole unpaid quantity and is
// checked against that sum, and the map carries one line of that product for it. Lines of one
// product at a different price or tax stay separate entries; choosing both in one bill is
// refused, since the till could bill only one of them.
class DiningBill {
public:
    struct Entry {
        QString product;
        QString label;       // description + " · unpaid " + the unpaid quantity
        Decimal unpaid;      // the sum over the entry's lines
        QString text;        // what the user typed; starts as the unpaid quantity
        QList<int> lines;    // indexes into the order's lines
    };

    explicit DiningBill(Json order);

    QList<Entry> &entries() { return m_entries; }
    const QList<Entry> &entries() const { return m_entries; }

    // The chosen lines, checked in entry order; throws AppError with the user's text: "Choose at
    // least one item.", "Choose quantities within the unpaid balance, with at most four decimal
    // places.", the typed text + " is not a valid format", or the refusal of one product at two
    // prices.
    Json chosenLines() const;
    // The order as loaded, keys in its order, with "lines" replaced and "_kind" "dining" added.
    Json handOverMap(const Json &chosenLines) const;

    static constexpr int MaxPlaces = 4;
    static constexpr const char *Explanation =
        "Bill all remaining quantities or reduce quantities to split the bill. Enter 0 to leave an item unpaid for "
        "another bill.";

private:
    Json m_order;
    QList<Entry> m_entries;
};
