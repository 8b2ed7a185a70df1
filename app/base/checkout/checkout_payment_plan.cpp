/*
 * Turns the typed payment fields into the entries of a sale and throws CheckoutFormatError when
 * they do not add up. Typed amounts pass a syntax check before they reach the decimal parser. A
 * split sums its fields and compares the sum with the amount due; otherwise a single entry carries
 * the whole amount. Both ways also work out the cash share, which decides whether the
 * cash-received text is read at all.
 */
#include "base/checkout/checkout_payment_plan.h"

#include <QStringList>

#include <array>

#include "base/checkout/money.h"

namespace {

const QString kCash = QStringLiteral("cash");

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Digits, then optionally a point and one or two digits. Only ASCII digits count: the field
// must read the same way the platform will.
bool hasAmountSyntax(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && isAsciiDigit(text[i]))
        ++i;
    // Empty text, ".5" and "-5" all stop here, because no digit comes first.
    if (i == 0)
        return false;
    if (i == text.size())
        return true;
    if (text[i] != u'.')
        return false;
    // For "12.50" the point is at 2 and the size is 5, so fraction is 2. "12." gives 0 and
    // "12.505" gives 3, and both are refused.
    const qsizetype fraction = text.size() - i - 1;
    if (fraction < 1 || fraction > 2)
        return false;
    for (++i; i < text.size(); ++i) {
        if (!isAsciiDigit(text[i]))
            return false;
    }
    return true;
}

Json entry(const QString &method, const Decimal &amount)
{
    Json object = Json::object();
    object["method"] = json::toStd(method);
    object["amount"] = json::toStd(money::amountText(amount));
    return object;
}

}  // namespace

Decimal checkoutMoney(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (!hasAmountSyntax(trimmed))
        throw CheckoutFormatError(
            QStringLiteral("Enter a non-negative amount with at most two decimal places."));
    return Decimal::parse(trimmed);
}

CheckoutPaymentPlan checkoutPaymentPlan(const QMap<QString, QString> &splitAmounts,
                                        const QString &cashReceived, const Decimal &amountDue,
                                        const QString &method, bool split)
{
    if (amountDue.isNegative())
        throw CheckoutFormatError(QStringLiteral("Payment due cannot be negative."));

    Json entries = Json::array();
    Decimal cashPart;
    if (split) {
        Decimal sum;
        for (const QString &splitMethod : {kCash, QStringLiteral("mpesa"), QStringLiteral("card"),
                                           QStringLiteral("bank")}) {
            const QString text = splitAmounts.value(splitMethod).trimmed();
            // A blank field counts as zero, while unreadable text such as "abc" throws and ends
            // the whole plan.
            const Decimal amount = text.isEmpty() ? Decimal(0) : checkoutMoney(text);
            sum += amount;
            if (amount.sign() > 0) {
                entries.push_back(entry(splitMethod, amount));
                if (splitMethod == kCash)
                    cashPart += amount;
            }
        }
        // The match is exact: with 100 due, 60 and 40 pass, but 60 and 39.99 throw. Overpaying
        // throws too, so extra notes belong in the cash-received text.
        if (sum != amountDue)
            throw CheckoutFormatError(
                QStringLiteral("Split payments must total %1 after any reward or security "
                               "deposit applied.")
                    .arg(money::amountText(amountDue)));
    } else if (amountDue.sign() > 0) {
        // "wallet" is accepted only as the single method; the split loop never reads it. With
        // nothing due this branch is skipped, so the method is not checked then.
        static const QStringList supported = {kCash, QStringLiteral("mpesa"),
                                              QStringLiteral("card"), QStringLiteral("bank"),
                                              QStringLiteral("wallet")};
        if (!supported.contains(method))
            throw CheckoutFormatError(QStringLiteral("Choose a supported payment method."));
        entries.push_back(entry(method, amountDue));
        // Rounded because it is compared with the cash received, which can have at most two
        // places.
        if (method == kCash)
            cashPart = money::rounded(amountDue);
    }

    std::optional<Decimal> cashTendered;
    // Without a cash share the text is ignored, even if malformed, so leftovers from an earlier
    // choice cannot block a card payment.
    if (!cashReceived.trimmed().isEmpty() && cashPart.sign() > 0) {
        cashTendered = checkoutMoney(cashReceived);
        if (*cashTendered < cashPart)
            throw CheckoutFormatError(
                QStringLiteral("Cash received is below the cash payment due."));
    }
    return CheckoutPaymentPlan(std::move(entries), cashTendered);
}
