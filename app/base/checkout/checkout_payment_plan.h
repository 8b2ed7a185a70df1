#pragma once

#include <QMap>
#include <QString>

#include <optional>

#include "base/util/app_error.h"
#include "base/util/decimal.h"
#include "base/util/json.h"

// A payment input that the till cannot accept; the text tells the cashier what to fix.
class CheckoutFormatError : public AppError {
public:
    using AppError::AppError;
};

// What the cashier's payment choices come to: the payment entries of the sale, each
// {"method", "amount"} with the amount in two places, and the cash handed over, if any.
class CheckoutPaymentPlan {
public:
    CheckoutPaymentPlan() = default;
    CheckoutPaymentPlan(Json entries, std::optional<Decimal> cashTendered)
        : m_entries(std::move(entries)), m_cashTendered(std::move(cashTendered))
    {
    }

    const Json &entries() const { return m_entries; }
    const std::optional<Decimal> &cashTendered() const { return m_cashTendered; }

private:
    Json m_entries = Json::array();
    std::optional<Decimal> m_cashTendered;
};

// The till's money field syntax: digits with an optional point and one or two places, after
// trimming. Throws CheckoutFormatError
// "Enter a non-negative amount with at most two decimal places." otherwise.
Decimal checkoutMoney(const QString &text);

// Turns the payment area's inputs into the sale's payment entries.
//   splitAmounts: the split fields' texts under "cash", "mpesa", "card", "bank" (missing = blank)
//   cashReceived: the "Cash received (optional)" text
//   amountDue: what the payments must cover (after rewards, security and credit)
//   method: "cash", "mpesa", "card", "bank" or "wallet"
//   split: the amounts are split between methods
// Throws CheckoutFormatError with the cashier's text when the inputs cannot make a payment.
CheckoutPaymentPlan checkoutPaymentPlan(const QMap<QString, QString> &splitAmounts,
                                        const QString &cashReceived, const Decimal &amountDue,
                                        const QString &method, bool split);
