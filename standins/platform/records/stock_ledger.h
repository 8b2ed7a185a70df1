#pragma once

#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/record_store.h"
#include "platform/sale_amount.h"

// Stock moves of the back office, done the platform's way: the stock row of a product in a
// branch (made when missing), its quantity and its average buying cost, serial units and
// delivery batches. Everything runs inside the caller's transaction; refusals are thrown as
// HttpError with the field or detail texts the forms show.
class StockLedger {
public:
    StockLedger(RecordStore &records, QString business) : m_records(records), m_business(std::move(business)) {}

    // The product, or a 400 naming the field.
    Json product(const QString &id, const char *field) const;
    Json branch(const QString &id, const char *field) const;

    // The stock row of the product in the branch, if there is one.
    std::optional<Json> row(const QString &product, const QString &branch) const;
    // Adds quantity at unit cost: the average cost becomes the weighted average of what was there
    // and what came in.
    Json receive(const Json &product, const Json &branch, const SaleAmount &quantity, const SaleAmount &unitCost);
    // Takes quantity away; 409 when the branch holds less.
    Json release(const QString &product, const QString &branch, const SaleAmount &quantity);
    // Sets the counted quantity; the average cost stays.
    Json count(const QString &stockId, const SaleAmount &counted);

    // New "available" serial units of the product in the branch; 400 when a serial exists.
    void addSerials(const Json &product, const Json &branch, const Json &serials);
    // The units, which must be "available" in the source branch, move to the destination.
    void checkSerialsAvailable(const QString &product, const QString &branch, const Json &unitIds) const;
    void moveSerials(const Json &unitIds, const Json &destination, const QString &status);
    void setSerialStatus(const Json &unitIds, const QString &status);

    // A delivery batch of the product in the branch: an existing batch number must keep its
    // expiry date (400 otherwise).
    void receiveBatch(const Json &product, const Json &branch, const QString &batchNumber, const Json &expiresOn,
                      const SaleAmount &quantity);

    // A decimal from a body field: trimmed text or a number; 400 "A valid number is required."
    static SaleAmount amount(const Json &body, const char *field, Json &errors, bool positive);

    static QString quantityText(const SaleAmount &value) { return value.text(); }

private:
    RecordStore &m_records;
    QString m_business;
};
