#pragma once

#include <QDateTime>
#include <QString>

#include "common/json_value.h"
#include "common/record_store.h"

// Sample data of the till's extras:
// - "Sample Shop": M-Pesa prompts configured (live) with six past attempts, one in each state
//   (pending, paid with its sale, paid_review, failed, rejected, sandbox_paid), and a credit
//   statement for every customer who owes (a sale on credit and a repayment, ending at the
//   customer's balance);
// - "Lakeside Cafe" (M-Pesa prompts not configured): "Lager 500ml" with the pack barcode "Crate
//   of 24" and "House Red 750ml" with "Case of 6", stocked in its branch.
class TillSeed {
public:
    static constexpr const char *CrateBarcode = "6161000024018";
    static constexpr const char *CaseBarcode = "6161000006014";

    TillSeed(RecordStore &records, QDateTime now) : m_records(records), m_now(std::move(now)) {}

    void addToShop(const QString &business, const QString &prefix);
    void addToCafe(const QString &business, const QString &prefix);

private:
    void addAttempts(const QString &business, const QString &prefix);
    void addStatements(const QString &business, const QString &prefix);
    // A paid till sale of one product, for the paid attempt's receipt.
    Json addSale(const QString &business, const QString &prefix, const Json &product, const QString &phone);
    void insert(const QString &business, const QString &kind, Json record);
    QString at(int minutesAgo) const;

    RecordStore &m_records;
    QDateTime m_now;
};
