#pragma once

#include <QString>

#include <optional>

#include "base/util/json.h"

// What the till and the other callers ask of the receipt dialog.
struct ReceiptRequest {
    std::optional<QString> saleId;
    QString userId;
    std::optional<Json> snapshot;  // the receipt data map when the caller has it
    bool automatic = false;        // right after a sale: print or save as the till's settings say
};
