#pragma once

#include <QString>

#include <optional>

#include "base/checkout/cart.h"
#include "base/util/decimal.h"
#include "base/util/json.h"

// The record a desk hands to the till to be billed (a job card, a table order, a room stay, a
// membership, a hire settlement, a quotation), read once when the till opens. The till never
// changes the map; it bills the lines read from it and links the sale back to the record.
class CheckoutHandOver {
public:
    // Reads a hand-over map. Throws AppError/DecimalError, naming the line and the field, when
    // the map is not an object, has no list of lines, or a line's quantity, unit price or tax
    // rate is not a number, or a hire map's security amount is not a number.
    static CheckoutHandOver read(const Json &map);

    const Json &map() const { return m_map; }
    // "_kind": "dining", "accommodation", "membership", "rental", "quotation"; empty for a job card.
    const QString &kind() const { return m_kind; }
    // The record's "id", as text.
    const QString &id() const { return m_id; }
    // The customer to start with: the map's "customer" as text, none when absent or null.
    const std::optional<QString> &customerId() const { return m_customerId; }
    // "Billing " + reference + " · " + customer name: the first line of the scan panel.
    QString billingLine() const;

    // The map's lines as a fixed cart; a later line of one product replaces the earlier one.
    const Cart &cart() const { return m_cart; }

    // The sale key that links the recorded sale to this record, and the value under it.
    QString linkKey() const;
    // The security of a hire being settled: its text as handed over, and its value (zero for
    // other kinds and when the hire map names none).
    const QString &depositText() const { return m_depositText; }
    const Decimal &deposit() const { return m_deposit; }

    bool isRental() const;
    // Shown, and completion refused, while a hire's security is more than the bill it pays.
    static const QString SecurityAboveBill;
    // Service staff can be chosen only on a quotation.
    bool allowsServiceStaff() const;
    // "Customer pays partly or later" is not offered for memberships, hires and room stays.
    bool allowsPartCredit() const;
    // Sales of these records are kept as the retained sale from the first attempt.
    bool retainsSaleFromFirstAttempt() const;

private:
    Json m_map;
    QString m_kind;
    QString m_id;
    std::optional<QString> m_customerId;
    Cart m_cart;
    QString m_depositText;
    Decimal m_deposit;
};

// The sale payload's key for a record of this kind ("dining" -> "dining_order", ...,
// anything else -> "work_order").
QString checkoutLinkKey(const QString &kind);
