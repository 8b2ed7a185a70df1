/*
 * Checks what was typed into the payment form and derives from it the amounts and decisions for a
 * sale. amountToSettle gives what is due now; rewardPoints and loyaltyQuoteBody prepare a quote,
 * and rewardAmount reads its reply; paymentPlan then combines both values with a rental's deposit.
 * The last two functions decide whether the sale is retained and whether it may be recorded
 * offline. No state is kept between calls, so the caller carries the values from one step to the
 * next.
 */
#include "base/checkout/sale_checks.h"

#include <QRegularExpression>

#include "base/checkout/money.h"
#include "base/util/app_error.h"

namespace saleChecks {

namespace {

const QString kMpesaPrompt = QStringLiteral("mpesa_prompt");
const QString kWallet = QStringLiteral("wallet");

// An id that is set but empty counts as no customer.
bool hasCustomer(const TillPaymentInputs &inputs)
{
    return inputs.customerId && !inputs.customerId->isEmpty();
}

bool isAsciiDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

bool hasPriceRule(const Cart &cart)
{
    for (const CartEntry &entry : cart) {
        if (!entry.line.priceRule.is_null())
            return true;
    }
    return false;
}

}  // namespace

QString mpesaPhone(const TillPaymentInputs &inputs)
{
    // Accepts 0, 254 or +254, then a 1 or 7 and eight more digits. Only outer spaces are removed,
    // so the number is returned in whichever of the three forms was typed.
    static const QRegularExpression pattern(QStringLiteral("^(?:\\+?254|0)[17][0-9]{8}$"));
    const QString phone = inputs.mpesaPhone.trimmed();
    if (!pattern.match(phone).hasMatch())
        throw AppError(QStringLiteral("Enter the customer\u2019s Kenyan mobile number first."));
    return phone;
}

QString mpesaCode(const TillPaymentInputs &inputs)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{10}$"));
    const QString code = inputs.mpesaCode.trimmed().toUpper();
    if (code.isEmpty())
        return code;
    // In a split payment the single method is ignored and only an M-Pesa share above zero counts;
    // a share that is empty or not a number counts as none. When nothing is paid by M-Pesa, the
    // code is returned without a check of its format.
    bool paidByMpesa = inputs.method == QStringLiteral("mpesa");
    if (inputs.splitPayment) {
        const auto amount =
            Decimal::tryParse(inputs.splitAmounts.value(QStringLiteral("mpesa")).trimmed());
        paidByMpesa = amount && amount->sign() > 0;
    }
    if (paidByMpesa && !pattern.match(code).hasMatch())
        throw AppError(
            QStringLiteral("Enter the 10-character M-Pesa transaction code, or leave it blank."));
    return code;
}

void requirePrepaidCustomer(const TillPaymentInputs &inputs)
{
    if (inputs.method == kWallet && !hasCustomer(inputs))
        throw AppError(QStringLiteral("Choose the prepaid customer first."));
}

Decimal amountToSettle(const TillPaymentInputs &inputs, const Decimal &saleTotal)
{
    // Rounded first so that the amount paid is compared with the total in whole cents: 99.995
    // becomes 100.00, and a payment of 100.00 is then not too much.
    const Decimal total = money::rounded(saleTotal);
    if (!inputs.partCredit)
        return total;
    if (!hasCustomer(inputs))
        throw AppError(QStringLiteral("Choose a customer first."));
    Decimal paidNow;
    try {
        // The parser's own error is replaced by a text the cashier can act on; other exceptions
        // pass through.
        paidNow = checkoutMoney(inputs.amountPaidNow);
    } catch (const CheckoutFormatError &) {
        throw AppError(QStringLiteral("Enter an amount with at most two decimal places."));
    }
    if (paidNow > total)
        throw AppError(QStringLiteral("Amount paid must be between zero and the sale total."));
    return paidNow;
}

std::optional<long long> rewardPoints(const TillPaymentInputs &inputs,
                                      const CheckoutHandOver *handOver)
{
    const QString text = inputs.rewardPoints.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Any text in the field, even an invalid one, meets these conditions first; the number itself
    // is judged only afterwards.
    if (handOver || inputs.partCredit || inputs.method == kWallet || !hasCustomer(inputs))
        throw AppError(QStringLiteral("Rewards need a selected customer, direct online checkout "
                                      "and full payment; use separately from prepaid balances."));
    bool ok = false;
    const long long points = text.toLongLong(&ok);
    // toLongLong alone would take "+5", which the digit test refuses. A number too large for long
    // long leaves ok false, and "0" fails the lower bound.
    if (!isAsciiDigits(text) || !ok || points < 1)
        throw AppError(
            QStringLiteral("Enter a positive whole number of reward points, or clear the field."));
    return points;
}

Json loyaltyQuoteBody(const QString &branch, const QString &customerId, long long points,
                      const Decimal &saleTotal)
{
    Json body = Json::object();
    body["branch"] = json::toStd(branch);
    body["customer"] = json::toStd(customerId);
    body["points"] = points;
    // The total travels as text with two places, 150 as "150.00", while the points stay a JSON
    // number.
    body["total"] = json::toStd(money::amountText(saleTotal));
    return body;
}

Decimal rewardAmount(const Json &reply)
{
    return Decimal::fromJson(json::at(reply, "amount"),
                             QStringLiteral("The value of the reward points"));
}

CheckoutPaymentPlan paymentPlan(const TillPaymentInputs &inputs, const Decimal &settleNow,
                                const Decimal &rewardValue, const CheckoutHandOver *handOver)
{
    const Decimal deposit = handOver && handOver->isRental() ? handOver->deposit() : Decimal(0);
    // With 1000 to settle, 100 in rewards and a deposit of 300, 300 is within the remaining 900
    // and the plan below covers 600. A deposit of 900 leaves zero to plan, and 901 is refused.
    if (deposit > settleNow - rewardValue)
        throw AppError(CheckoutHandOver::SecurityAboveBill);
    // A prompted M-Pesa payment is planned like any other M-Pesa payment; the difference matters
    // only to the callers that look at inputs.method.
    const QString method = inputs.method == kMpesaPrompt ? QStringLiteral("mpesa") : inputs.method;
    // Part credit switches the split off, so the plan then follows the single method even if the
    // split option is still set.
    return checkoutPaymentPlan(inputs.splitAmounts, inputs.cashReceived,
                               settleNow - rewardValue - deposit, method,
                               inputs.splitPayment && !inputs.partCredit);
}

// One reason is enough, and the cheap tests on the form come before the hand-over and the walk
// through the cart. A hand-over that does not ask for it can still be retained because of its
// lines.
bool retainsSale(const TillPaymentInputs &inputs, bool localEngineActive,
                 const CheckoutHandOver *handOver, const Cart &cart)
{
    if (inputs.method == kMpesaPrompt || localEngineActive || inputs.splitPayment
        || inputs.partCredit || hasCustomer(inputs))
        return true;
    if (handOver && handOver->retainsSaleFromFirstAttempt())
        return true;
    for (const CartEntry &entry : cart) {
        if (entry.line.serials || !entry.line.priceRule.is_null())
            return true;
    }
    return false;
}

// A first screen only: it does not look at payment method, split, stock or serials.
// offlineSale::check judges the payments, products and stock.
bool mayRecordOffline(const TillPaymentInputs &inputs, const CheckoutHandOver *handOver,
                      const Cart &cart)
{
    return !inputs.partCredit && !hasCustomer(inputs) && !handOver && !hasPriceRule(cart);
}

}  // namespace saleChecks
