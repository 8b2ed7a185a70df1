#pragma once

#include <QString>

#include <optional>

#include "base/util/decimal.h"
#include "base/util/json.h"

// Security of a hire agreement and the settlement of a returned hire at the till: the amounts a
// deposit dialog starts at, the figures and the accepted amount of the settle dialog, and the
// checkout hand-over map the desk gives the shell.
namespace rental_settlement {

inline const QString SettleRefusal = QStringLiteral("Choose an amount within the security balance and bill total.");

// "Receive security" starts at required − held (which may be negative, and is then refused by
// the amount check until corrected); "Refund unspent security" at the balance. Shortest text.
// Throws AppError/DecimalError when the agreement's figures do not read.
QString depositStart(const Json &agreement, bool refund);

struct SettleFigures {
    Decimal total;    // the fee total, tax included
    Decimal balance;  // the security held
    QString summary;  // "Hire … + late … + damage …\nTotal incl. tax: …\nRefundable security available: …"
    // The input starts at the smaller of balance and total.
    QString start() const;
    // The typed security to apply, when it reads as a decimal, is at least 0, at most the balance
    // and the total, with at most two places; nothing otherwise.
    std::optional<Decimal> accept(const QString &typed) const;
};

// Throws AppError naming what is missing when the agreement has no readable fee total or
// security balance, so the dialog is never opened on figures it cannot check.
SettleFigures settleFigures(const Json &agreement);

// The map handed to the till: every key of the agreement as loaded, its "lines" replaced by the
// one billable "charge_line", then "_kind" = "rental" and "deposit_to_apply" = the security with
// exactly two decimals ("1000.00", whatever was typed). Throws AppError when the agreement has no
// charge line to bill.
Json handOverMap(const Json &agreement, const Decimal &security);

}  // namespace rental_settlement
