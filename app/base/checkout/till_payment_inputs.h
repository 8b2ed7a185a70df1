#pragma once

#include <QMap>
#include <QString>

#include <optional>

#include "base/util/decimal.h"

class CheckoutHandOver;

// What the cashier chose and typed in the till's customer and payment area. The page keeps one
// and hands it to the change and balance lines and to sale completion.
struct TillPaymentInputs {
    QString method = QStringLiteral("cash");  // "cash", "mpesa", "mpesa_prompt", "card", "bank", "wallet"
    bool splitPayment = false;
    QMap<QString, QString> splitAmounts;      // "cash", "mpesa", "card", "bank" -> typed text
    bool partCredit = false;                  // "Customer pays partly or later"
    QString amountPaidNow = QStringLiteral("0");
    std::optional<QString> customerId;
    QString cashReceived;
    QString mpesaCode;
    QString mpesaPhone;
    QString rewardPoints;

    // Back to the starting values after a recorded sale; the payment method stays as chosen.
    void resetAfterSale();

    // Chooses the payment method. The phone prompt and the prepaid balance pay the whole sale
    // from one source: they switch credit and split payment off and empty the cash received
    // and the transaction code (the prompt also the reward points).
    void chooseMethod(const QString &value);
    // "Customer pays partly or later"; a credit sale is never split.
    void setPartCredit(bool on);

    // The "Change: KES" amount, or none when the line is not shown: only for cash (alone or in a
    // split), without reward points, outside a hire bill, and when the cash received reads as a
    // number that covers the cash due.
    std::optional<Decimal> change(const Decimal &cartTotal, const CheckoutHandOver *handOver) const;

    // The "Balance added: KES" amount of a credit sale: the cart total minus the amount paid now.
    Decimal balanceAdded(const Decimal &cartTotal) const;
};
