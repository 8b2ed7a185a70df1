#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "base/checkout/till_payment_inputs.h"
#include "base/util/decimal.h"

class CheckoutHandOver;

// What the till knows when it is drawn: the facts its controls depend on.
struct TillFacts {
    bool recording = false;        // a completion, price refresh or other till step runs
    bool foregroundSync = false;   // a visible synchronisation runs
    bool retained = false;         // a sale whose outcome is uncertain is kept
    bool cartEmpty = true;
    bool shiftOpen = false;
    bool mpesaPromptAvailable = false;  // the phone prompt can be sent from this till
    QSet<QString> modules;
    const CheckoutHandOver *handOver = nullptr;  // the desk record being billed, if any
    TillPaymentInputs inputs;
    Decimal cartTotal;
};

// One entry of the "Payment method" choice.
struct PaymentMethodChoice {
    QString value;
    QString label;
    bool operator==(const PaymentMethodChoice &) const = default;
};

// Which of the till's controls are shown and usable, and the texts of its computed lines. The
// till page draws exactly this, so the rules are tested without widgets.
struct TillControls {
    bool locked = false;

    // cart panel
    bool choicesEnabled = false;        // "Branch", "Till device", "Containers & deposits"
    bool showOpenShift = false;
    bool showReturnables = false;
    bool lineEditsEnabled = false;      // "Edit price", removing a line, tapping a line
    bool staffChoiceOffered = false;    // "Assign service staff" for lines whose product earns it
    bool staffChoiceEnabled = false;
    QString totalLine;                  // "Total KES 116.01"
    std::optional<QString> securityLine;
    bool completeEnabled = false;
    QString completeText;
    bool completeByKeyAllowed = false;  // F8: never while locked

    // customer and payment inputs
    bool partCreditEnabled = false;
    bool showCustomerChoice = false;
    bool customerChoiceEnabled = false;
    bool showRewardPoints = false;
    bool rewardPointsEnabled = false;
    bool showApplyPrices = false;
    bool applyPricesEnabled = false;
    bool showCreditInputs = false;
    bool creditCustomerEnabled = false;
    QString balanceLine;                // "Balance added: KES 40.00"
    bool showUncertainNote = false;
    QList<PaymentMethodChoice> methods;
    bool splitEnabled = false;
    bool showSplitAmounts = false;
    bool showMpesaPhone = false;
    bool showMpesaCode = false;
    bool showCashReceived = false;
    bool inputsEnabled = false;         // every text input and choice of the payment area
    std::optional<QString> changeLine;  // "Change: KES 50.00"

    static TillControls from(const TillFacts &facts);
};

namespace tillText {
inline constexpr const char *kUncertainNote =
    "The sale outcome is uncertain. Retry Complete sale without changing this sale to check the "
    "same transaction.";
inline constexpr const char *kManualNote =
    "M-Pesa/card entries are manually recorded, not independently verified.";
// "Cart (2)": the compact layout's cart tab counts lines, not units.
QString cartTab(qsizetype lines);
// The compact layout's bottom button while the catalogue is shown.
QString reviewButton(bool cartEmpty, const Decimal &total);
}  // namespace tillText
