/*
 * Holds the rules that keep the payment inputs consistent with each other and computes the two
 * amounts shown while the cashier types. Choosing a method or credit clears conflicting inputs at
 * once, whereas the amounts are worked out afresh from the typed text on each call.
 */
#include "base/checkout/till_payment_inputs.h"

#include "base/checkout/checkout_hand_over.h"

namespace {

// The change and balance lines follow every keystroke, so a half-typed amount counts as 0 there;
// completion validates every amount before anything is recorded.
Decimal shownAmount(const QString &text)
{
    return Decimal::tryParse(text.trimmed()).value_or(Decimal(0));
}

}  // namespace

void TillPaymentInputs::resetAfterSale()
{
    // Copied first, because the next assignment overwrites every field, method included.
    const QString keptMethod = method;
    *this = TillPaymentInputs();
    method = keptMethod;
}

void TillPaymentInputs::chooseMethod(const QString &value)
{
    method = value;
    const bool prompt = value == QStringLiteral("mpesa_prompt");
    if (!prompt && value != QStringLiteral("wallet"))
        return;
    partCredit = false;
    splitPayment = false;
    cashReceived.clear();
    mpesaCode.clear();
    if (prompt)
        rewardPoints.clear();
}

void TillPaymentInputs::setPartCredit(bool on)
{
    partCredit = on;
    if (on)
        splitPayment = false;
}

std::optional<Decimal> TillPaymentInputs::change(const Decimal &cartTotal,
                                                 const CheckoutHandOver *handOver) const
{
    if (method != QStringLiteral("cash") && !splitPayment)
        return std::nullopt;
    // Any text in the points field hides the change, even "0".
    if (!rewardPoints.trimmed().isEmpty() || (handOver && handOver->isRental()))
        return std::nullopt;
    const std::optional<Decimal> received = Decimal::tryParse(cashReceived.trimmed());
    if (!received)
        return std::nullopt;
    // Split takes precedence over credit: with a cash part of 200 and 250 received the change is
    // 50, whatever the cart total.
    const Decimal cashDue = splitPayment ? shownAmount(splitAmounts.value(QStringLiteral("cash")))
        : partCredit                     ? shownAmount(amountPaidNow)
                                         : cartTotal;
    if (*received < cashDue)
        return std::nullopt;
    return *received - cashDue;
}

Decimal TillPaymentInputs::balanceAdded(const Decimal &cartTotal) const
{
    // 150 paid on a total of 500 leaves 350; paying more than the total gives a negative balance,
    // which is not clamped here.
    return cartTotal - shownAmount(amountPaidNow);
}
