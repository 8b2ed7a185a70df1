#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/json.h"

class CheckoutTill;
class SecureStore;

// Walk-in carts parked on this device ("Hold cart") in the protected store, one list per server,
// business and user, oldest first, at most ten. A held cart keeps only product ids and
// quantities: it reserves no stock, and a resumed cart takes the catalogue's current prices.
class HeldCartStore {
public:
    static constexpr int Maximum = 10;
    static constexpr const char *kDamagedText = "Held cart storage needs review.";
    static constexpr const char *kFullText = "Resume an existing held cart first (maximum 10).";

    explicit HeldCartStore(SecureStore &store) : m_store(store) {}

    // "tavoly-held-" + URL-safe Base64 (padded) of the compact JSON array [base, business, user].
    static QString key(const QString &baseAddress, const QString &businessId, const QString &userId);

    // The stored list; empty when nothing is stored. A value that is not an array of at most ten
    // fails with kDamagedText, text that is not JSON with the reader's failure.
    QCoro::Task<Json> read(QString key);
    // Replaces the stored list; more than ten fails with kFullText and stores nothing.
    QCoro::Task<> write(QString key, Json list);

private:
    SecureStore &m_store;
};

// "Hold cart" and "Resume cart" of a walk-in till. Every check runs before the store is written,
// and the write comes before the cart changes, so a failure leaves both as they were.
class HeldCartAction {
public:
    // Offers the held carts (the stored list) and answers the chosen one's id, or nothing when
    // the cashier closed the choice.
    using Chooser = std::function<QCoro::Task<std::optional<QString>>(Json list)>;

    static QCoro::Task<> run(std::shared_ptr<CheckoutTill> till, SecureStore &store, bool resume, Chooser choose);

    // "2026-03-01 09:30 · 3 items": one held cart as the choice shows it.
    static QString optionText(const Json &record);
};
