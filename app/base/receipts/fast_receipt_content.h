#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "base/util/json.h"

// One row of the quick on-screen receipt, top to bottom.
struct FastReceiptRow {
    enum class Kind {
        BusinessLogo,   // image: the decoded logo bytes
        BusinessName,
        Address,
        Reference,
        BranchAndCashier,
        Divider,
        ItemName,
        ItemDetail,
        Total,
        Payment,
        Change,
        Footer,
        BrandLogo,
    };
    Kind kind;
    QString text;
    QByteArray image;

    bool operator==(const FastReceiptRow &) const = default;
};

// The rows of the quick preview of a receipt data map. Amounts are shown exactly as the map
// holds them (the PDF formats them itself), each behind the profile's currency. What the map
// lacks is left out: no address, lines, payments, change or footer rows without their values,
// and no logo row when the logo is not Base64.
QList<FastReceiptRow> fastReceiptRows(const Json &data);
