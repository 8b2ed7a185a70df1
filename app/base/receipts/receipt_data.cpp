/*
 * Interprets the receipt data map for the views: exact amounts, labels, and the decisions on which
 * optional parts to print. The functions keep no state between calls, so the layout and the height
 * estimate get the same answer for the same map. Amounts go through receiptAmount, which accepts
 * null as zero but lets other unreadable values throw, while reward points are judged more
 * leniently.
 */
#include "base/receipts/receipt_data.h"

#include <QSet>

#include <algorithm>

Decimal receiptAmount(const Json &value, const QString &what)
{
    if (value.is_null())
        return Decimal();
    return Decimal::fromJson(value, what);
}

QString receiptMoney(const Json &value, const QString &what)
{
    return receiptAmount(value, what).toGrouped(2);
}

namespace {

// The pointers refer to entries inside list, so they are valid only while that JSON lives and is
// not changed. Anything but an array gives an empty result.
QList<const Json *> objectsIn(const Json &list)
{
    QList<const Json *> objects;
    if (list.is_array()) {
        for (const Json &entry : list) {
            if (entry.is_object())
                objects.append(&entry);
        }
    }
    return objects;
}

}  // namespace

QString receiptWarrantyText(const Json &line)
{
    const QList<const Json *> warranties = objectsIn(json::at(line, "warranties"));
    QSet<QString> covered;
    // Serials are compared in upper case, so a warranty for "ab12" also covers the stock serial
    // "AB12" and the unit is printed once, on its warranty line. The printed text keeps its own
    // case.
    for (const Json *warranty : warranties)
        covered.insert(json::textAt(*warranty, "serial").toUpper());

    QString text;
    for (const Json *unit : objectsIn(json::at(line, "stock_serials"))) {
        const QString serial = json::textAt(*unit, "serial");
        if (covered.contains(serial.toUpper()))
            continue;
        text += QStringLiteral("\nSerial: ") + serial;
        if (receiptFlag(json::at(*unit, "returned")))
            text += QStringLiteral(" (RETURNED)");
    }
    for (const Json *warranty : warranties) {
        text += QStringLiteral("\nSerial: ") + json::textAt(*warranty, "serial")
                + QStringLiteral(" · Warranty to ") + json::textAt(*warranty, "ends_on");
    }
    return text;
}

QString receiptPaymentLabel(const QString &method)
{
    // Handled before the table because this label must not get the " paid" ending added below.
    if (method == u"deposit")
        return QStringLiteral("Security deposit applied");
    static const QHash<QString, QString> names = {
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("mpesa"), QStringLiteral("M-Pesa")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("bank"), QStringLiteral("Bank")},
        {QStringLiteral("wallet"), QStringLiteral("Customer prepaid balance")},
        {QStringLiteral("rewards"), QStringLiteral("Loyalty rewards")},
    };
    // An unknown method serves as its own name: "voucher" becomes "voucher paid".
    return names.value(method, method) + QStringLiteral(" paid");
}

QString receiptCurrency(const Json &data)
{
    const Json &currency = json::at(json::at(data, "business"), "currency");
    return currency.is_null() ? QStringLiteral("KES") : json::text(currency);
}

bool receiptFlag(const Json &value)
{
    return value.is_boolean() && value.get<bool>();
}

int receiptOptionalHeaderLines(const Json &data)
{
    int lines = 0;
    for (const char *key : {"rental_reference", "job_reference", "customer"})
        lines += json::textAt(data, key).isEmpty() ? 0 : 1;
    // A dining reference counts three lines at once, for the order, table and waiter, without
    // looking at the latter two. With a customer as well, the result is 4.
    if (!json::textAt(data, "dining_reference").isEmpty())
        lines += 3;
    return lines;
}

namespace {

// Null, a numeric zero and a text such as "0.00" are zero. Text that is not a decimal counts as
// not zero instead of throwing, so the loyalty line prints and shows that text as it stands.
bool isZeroPoints(const Json &value)
{
    if (value.is_null())
        return true;
    if (value.is_number())
        return Decimal::fromJson(value).isZero();
    if (value.is_string()) {
        const auto parsed = Decimal::tryParse(json::toQString(value.get_ref<const std::string &>()));
        return parsed && parsed->isZero();
    }
    return false;
}

QString pointsText(const Json &value)
{
    return value.is_null() ? QStringLiteral("0") : json::text(value);
}

}  // namespace

bool receiptPrintsLoyalty(const Json &data)
{
    const Json &loyalty = json::at(data, "loyalty");
    return loyalty.is_object()
           && (!isZeroPoints(json::at(loyalty, "earned")) || !isZeroPoints(json::at(loyalty, "redeemed")));
}

QString receiptLoyaltyText(const Json &data)
{
    const Json &loyalty = json::at(data, "loyalty");
    return QStringLiteral("Reward points earned: ") + pointsText(json::at(loyalty, "earned"))
           + QStringLiteral(" | Redeemed: ") + pointsText(json::at(loyalty, "redeemed"));
}

bool receiptPrintsBalanceDue(const Json &data)
{
    // Strictly above zero: a settled or overpaid sale prints no row, and a missing balance reads
    // as 0.
    return receiptAmount(json::at(data, "balance"), QStringLiteral("The receipt's balance due"))
           > Decimal(0);
}

bool receiptPrintsVerificationNotice(const Json &data)
{
    const Json &payments = json::at(data, "payments");
    if (!payments.is_array())
        return false;
    // A missing verified flag counts as unconfirmed. One such payment is enough for the notice,
    // and an empty list gives none.
    return std::any_of(payments.begin(), payments.end(), [](const Json &payment) {
        return json::textAt(payment, "method") != u"cash"
               && !receiptFlag(json::at(payment, "verified"));
    });
}

QString receiptMpesaReferenceLine(const Json &payment)
{
    const QString reference = json::textAt(payment, "reference");
    if (json::textAt(payment, "method") != u"mpesa" || reference.isEmpty())
        return QString();
    return QStringLiteral("M-Pesa reference: ") + reference + QStringLiteral(" (manually recorded)");
}
