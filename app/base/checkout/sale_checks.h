#pragma once

#include <QString>

#include <optional>

#include "base/checkout/cart.h"
#include "base/checkout/checkout_hand_over.h"
#include "base/checkout/checkout_payment_plan.h"
#include "base/checkout/till_payment_inputs.h"
#include "base/util/decimal.h"
#include "base/util/json.h"

// The checks and decisions of "Complete sale" that need no request. Each check throws AppError
// with the text the till shows; the cart and the inputs are never changed here.
namespace saleChecks {

inline constexpr const char *kLoyaltyQuotePath = "/api/industry/loyalty/quote/";

// For a phone prompt: the trimmed "Customer M-Pesa phone", which must be a Kenyan mobile number.
QString mpesaPhone(const TillPaymentInputs &inputs);

// The typed M-Pesa code, trimmed and in capitals. When M-Pesa is part of the payment, a typed
// code must be 10 letters or digits.
QString mpesaCode(const TillPaymentInputs &inputs);

// Paying from the prepaid balance needs the customer whose balance it is.
void requirePrepaidCustomer(const TillPaymentInputs &inputs);

// What the payments must cover now: the sale total to the cent, or for a credit sale the
// "Amount paid now (KES)", which needs a customer and must lie between zero and that total.
Decimal amountToSettle(const TillPaymentInputs &inputs, const Decimal &saleTotal);

// The reward points to redeem, none when the field is blank. Points need a chosen customer on
// a walk-in till, full payment and a method other than the prepaid balance.
std::optional<long long> rewardPoints(const TillPaymentInputs &inputs,
                                      const CheckoutHandOver *handOver);

// The body of the loyalty quote for redeeming points, and the money value its reply gives.
Json loyaltyQuoteBody(const QString &branch, const QString &customerId, long long points,
                      const Decimal &saleTotal);
Decimal rewardAmount(const Json &reply);

// The payment plan for the amount left after the reward value and a hire's security: a phone
// prompt is planned as "mpesa", and a credit sale is never split.
CheckoutPaymentPlan paymentPlan(const TillPaymentInputs &inputs, const Decimal &settleNow,
                                const Decimal &rewardValue, const CheckoutHandOver *handOver);

// Whether the payload must be kept as the retained sale before it is sent: anything but a
// walk-in sale paid in one method without a customer, or a dining order or job card without one.
bool retainsSale(const TillPaymentInputs &inputs, bool localEngineActive,
                 const CheckoutHandOver *handOver, const Cart &cart);

// Whether a sale that got no reply may be queued on this device instead: a plain walk-in sale
// without credit, customer or approved prices. Phone prompts and sales through the local engine
// never reach this question.
bool mayRecordOffline(const TillPaymentInputs &inputs, const CheckoutHandOver *handOver,
                      const Cart &cart);

}  // namespace saleChecks
