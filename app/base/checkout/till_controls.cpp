/*
 * Derives the state of the till's controls from one set of facts and keeps nothing between calls.
 * A single lock switches the inputs off; the hand-over, the modules and the payment method then
 * narrow what remains. The typed payment amounts are evaluated by TillPaymentInputs, and the
 * results are formatted here. Each call starts from a fresh TillControls, so an optional line
 * whose condition fails simply stays unset.
 */
#include "base/checkout/till_controls.h"

#include "base/checkout/checkout_hand_over.h"
#include "base/checkout/money.h"
#include "base/util/page_label.h"

namespace {

const QString kCash = QStringLiteral("cash");
const QString kMpesaPrompt = QStringLiteral("mpesa_prompt");
const QString kWallet = QStringLiteral("wallet");

QList<PaymentMethodChoice> methodsFor(const TillFacts &facts)
{
    QList<PaymentMethodChoice> methods = {{kCash, label(kCash)},
                                          {QStringLiteral("mpesa"), label(QStringLiteral("mpesa"))}};
    // A hand-over is not offered the prompt, even when this till can send one.
    if (!facts.handOver && facts.mpesaPromptAvailable)
        methods.append({kMpesaPrompt, QStringLiteral("M-Pesa \u2014 send payment prompt")});
    methods.append({QStringLiteral("bank"), label(QStringLiteral("bank"))});
    methods.append({QStringLiteral("card"), label(QStringLiteral("card"))});
    // An empty customer id counts as no customer, just like an absent one.
    const bool hasCustomer = facts.inputs.customerId && !facts.inputs.customerId->isEmpty();
    // An ordinary sale is offered the prepaid balance before a customer is chosen; a hand-over
    // must already have one in the inputs.
    if (facts.modules.contains(QStringLiteral("prepaid")) && (!facts.handOver || hasCustomer))
        methods.append({kWallet, QStringLiteral("Customer prepaid balance")});
    return methods;
}

}  // namespace

TillControls TillControls::from(const TillFacts &facts)
{
    const TillPaymentInputs &inputs = facts.inputs;
    const CheckoutHandOver *handOver = facts.handOver;
    // A retained sale locks the inputs too, because its resend must carry the same sale and edits
    // would no longer match it.
    const bool locked = facts.recording || facts.foregroundSync || facts.retained;
    // Either method settles the whole sale by itself, so credit, split and reward points are
    // disabled below. This keeps the cashier from switching credit or split back on after
    // chooseMethod() has cleared them.
    const bool promptOrWallet = inputs.method == kMpesaPrompt || inputs.method == kWallet;

    TillControls c;
    c.locked = locked;
    c.choicesEnabled = !locked;
    c.showOpenShift = !facts.shiftOpen;
    c.showReturnables = facts.modules.contains(QStringLiteral("returnables"));
    c.lineEditsEnabled = !locked && !handOver;
    c.staffChoiceOffered = !handOver || handOver->allowsServiceStaff();
    c.staffChoiceEnabled = !locked;
    c.totalLine = QStringLiteral("Total KES ") + money::amountText(facts.cartTotal);
    // A retained sale or a visible synchronisation leaves the button on: completion itself
    // refuses to start during a synchronisation, and the button is how a retained sale is resent.
    c.completeEnabled = !facts.recording && !facts.cartEmpty && facts.shiftOpen;
    c.completeText = facts.recording ? QStringLiteral("Recording...") : QStringLiteral("Complete sale");
    // Stricter than the button: the key also does nothing during a visible synchronisation or
    // while a sale is retained.
    c.completeByKeyAllowed = !locked && !facts.cartEmpty && facts.shiftOpen;
    if (handOver && handOver->isRental()) {
        // Two decimals whatever the desk typed ("1e3" shows as 1000.00); the amount to collect
        // is never negative, and a security above the bill stops completion until the hire is
        // settled again.
        const Decimal collect = facts.cartTotal - handOver->deposit();
        c.securityLine = QStringLiteral("Security applied: KES ") + money::amountText(handOver->deposit())
            + QStringLiteral(" · Collect now: KES ")
            + money::amountText(collect.isNegative() ? Decimal(0) : collect);
        // With a bill of 300 and a deposit of 500, collect is -200: the line shows 0.00 and both
        // ways to complete are switched off again. The block must therefore stay below the
        // assignments it overrides.
        if (collect.isNegative()) {
            *c.securityLine += QLatin1Char('\n') + CheckoutHandOver::SecurityAboveBill;
            c.completeEnabled = false;
            c.completeByKeyAllowed = false;
        }
    }

    c.inputsEnabled = !locked;
    c.partCreditEnabled = !locked && !promptOrWallet && (!handOver || handOver->allowsPartCredit());
    const QSet<QString> &modules = facts.modules;
    // Any one of the three modules is reason enough to ask for a customer. Part credit hides this
    // choice and turns showCreditInputs on, so the two are never shown together.
    c.showCustomerChoice = !inputs.partCredit && !handOver
        && (modules.contains(QStringLiteral("pricing")) || modules.contains(QStringLiteral("prepaid"))
            || modules.contains(QStringLiteral("loyalty")));
    c.customerChoiceEnabled = !locked;
    c.showRewardPoints = !handOver && modules.contains(QStringLiteral("loyalty"));
    c.rewardPointsEnabled = !locked && !inputs.partCredit && !promptOrWallet;
    c.showApplyPrices = !handOver && modules.contains(QStringLiteral("pricing"));
    c.applyPricesEnabled = !locked && !facts.cartEmpty;
    c.showCreditInputs = inputs.partCredit;
    c.creditCustomerEnabled = !locked && !handOver;
    // Computed whether or not part credit is on; showCreditInputs is the separate flag for the
    // credit area.
    c.balanceLine = QStringLiteral("Balance added: KES ") + money::amountText(inputs.balanceAdded(facts.cartTotal));
    c.showUncertainNote = facts.retained;
    c.methods = methodsFor(facts);
    c.splitEnabled = !locked && !inputs.partCredit && !promptOrWallet;
    c.showSplitAmounts = inputs.splitPayment;
    c.showMpesaPhone = inputs.method == kMpesaPrompt;
    // A split may contain an M-Pesa part and a cash part whatever the method says, so it shows the
    // fields of both.
    c.showMpesaCode = inputs.method == QStringLiteral("mpesa") || inputs.splitPayment;
    c.showCashReceived = inputs.method == kCash || inputs.splitPayment;
    // No value leaves changeLine unset, while exact payment still gives a line, with zero change.
    if (const std::optional<Decimal> change = inputs.change(facts.cartTotal, handOver))
        c.changeLine = QStringLiteral("Change: KES ") + money::amountText(*change);
    return c;
}

namespace tillText {

QString cartTab(qsizetype lines)
{
    return QStringLiteral("Cart (%1)").arg(lines);
}

QString reviewButton(bool cartEmpty, const Decimal &total)
{
    return cartEmpty ? QStringLiteral("Cart is empty · Add a product")
                     : QStringLiteral("Review sale · KES ") + money::amountText(total);
}

}  // namespace tillText
