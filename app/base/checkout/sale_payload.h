#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

#include "base/checkout/cart.h"
#include "base/checkout/checkout_hand_over.h"
#include "base/checkout/checkout_payment_plan.h"
#include "base/util/decimal.h"
#include "base/util/json.h"

// Everything a new sale is made of, gathered by sale completion.
struct SaleDraft {
    QString id;                         // a fresh UUID (newSaleId())
    std::optional<QString> branch;      // the till's branch, device and open shift
    std::optional<QString> device;
    std::optional<QString> shift;
    QString receipt;                    // the receipt reference of id
    QDateTime occurredAt;               // the moment of the first attempt (Clock::instance().now())
    bool ageVerified = false;           // the age check was confirmed in this attempt
    Cart cart;                          // lines in cart order, serials already picked
    bool creditSale = false;            // "Customer pays partly or later"
    std::optional<QString> customerId;  // the chosen customer
    const CheckoutHandOver *handOver = nullptr;  // the desk record being billed, if any
    std::optional<long long> rewardPoints;      // points redeemed, at least 1
    Decimal rewardAmount;               // their value; zero when none
    CheckoutPaymentPlan plan;           // the remaining payments
    QString mpesaCode;                  // "M-Pesa transaction code (optional)" as typed
};

// The one JSON object by which the till records a sale: posted, handed to an M-Pesa prompt,
// queued offline and replayed. It is built once, at the first "Complete sale", and never
// rebuilt while its outcome is uncertain: every resend carries these very bytes, so the platform
// and the local engine recognise a repeat by its id.
class SalePayload {
public:
    // Builds the payload from a draft. Throws AppError when the draft has no sale id.
    static SalePayload build(const SaleDraft &draft);

    const Json &json() const { return m_json; }
    // The serialised body, made once; resends use exactly these bytes.
    const QByteArray &bytes() const { return m_bytes; }
    QString id() const { return json::textAt(m_json, "id"); }

private:
    SalePayload(Json json, QByteArray bytes) : m_json(std::move(json)), m_bytes(std::move(bytes)) {}

    Json m_json;
    QByteArray m_bytes;
};

// A fresh random (version 4) UUID in its 36-character text form: the id of a new sale.
QString newSaleId();

// UTC, ISO-8601 with milliseconds and "Z": "2025-03-01T09:30:00.250Z".
QString saleTimestamp(const QDateTime &moment);
