#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/json.h"
#include "base/receipts/till_receipt_settings.h"

class Api;

// The small receipt values this installation keeps per server and business in the protected
// store of the operating system: the business's receipt profile, the till receipt settings
// and, per signed-in user, the last receipt the receipt dialog resolved. Nothing here is sent
// to the platform.
//
// A store object is made for one Api and keeps that Api's server address and business id, so
// it keeps writing to the business it was made for even when the session moves on. Writes
// through one store object (and its copies) reach the protected store one after another in
// the order they were queued; a failed write does not hold up the ones behind it. Store
// objects are cheap: make one where it is needed. Values are never logged.
class TillReceiptStore {
public:
    static constexpr const char *KeyPrefix = "tavoly-checkout-receipt-v1:";
    static constexpr const char *ProfileName = "profile";
    static constexpr const char *SettingsName = "settings";
    static constexpr const char *ProfilePath = "/api/sales/receipt-profile/";

    // Without an Api the store reads nothing and writes nothing.
    explicit TillReceiptStore(std::shared_ptr<Api> api);

    // "tavoly-checkout-receipt-v1:" + server address + ":" + business id + ":" + name.
    QString key(const QString &name) const;
    const QString &businessId() const { return m_businessId; }

    // The stored object, or nothing when nothing is stored, the stored text is not a JSON
    // object, or the protected store fails. Never throws.
    QCoro::Task<std::optional<Json>> read(QString name) const;
    // Queues the write behind every earlier write of this store object. The result fails when
    // the protected store refuses this write.
    QCoro::Task<> write(QString name, Json value);

    // The receipt profile of this business, or nothing. With refresh the platform is asked
    // first and a profile of this very business is stored; any problem there falls back to
    // the stored one. A stored profile of another business reads as nothing. Never throws.
    QCoro::Task<std::optional<Json>> profile(bool refresh = false) const;
    // The till receipt settings; the defaults when none are stored. Never throws.
    QCoro::Task<TillReceiptSettings> settings() const;

    // The name of a user's last receipt, and the marker kept there while the receipt of a
    // recorded sale has not been fetched yet.
    static QString lastReceiptName(const QString &userId);
    static Json pendingReceiptMarker(const QString &saleId);
    static bool isPendingReceiptMarker(const Json &value);

private:
    struct WriteChain;

    std::shared_ptr<Api> m_api;
    QString m_businessId;
    QString m_prefix;
    std::shared_ptr<WriteChain> m_chain;
};

// Keeps a receipt the dialog has just resolved as the user's last receipt and its business
// block as the cached profile, both through the given store object so that they land after
// anything queued there before. Never fails.
QCoro::Task<> cacheResolvedReceipt(TillReceiptStore store, QString userId, Json data);
