// A receipt data map from the platform, the engine or the stored last receipt is read by every
// receipt view: each reader answers or raises the project's own errors, never crashes.

#include <QByteArray>

#include <cstddef>
#include <cstdint>

#include "base/receipts/fast_receipt_content.h"
#include "base/receipts/receipt_data.h"
#include "base/util/app_error.h"
#include "base/util/json.h"

namespace
{

template <typename Read> void tolerate(Read read)
{
    try {
        read();
    } catch (const AppError &) {
        // DecimalError and the other refusals of a damaged map are the expected answers.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::optional<Json> parsed;
    try {
        parsed = json::parseIfJson(
            QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    } catch (const JsonError &) {
        return 0;
    }
    if (!parsed || !parsed->is_object())
        return 0;
    const Json &map = *parsed;
    for (const char *key :
        { "net", "tax", "total", "paid", "balance", "cash_tendered", "cash_change" }) {
        tolerate([&] {
            (void)receiptAmount(json::at(map, key), QStringLiteral("The receipt's amount"));
        });
        tolerate([&] { (void)receiptMoney(json::at(map, key)); });
    }
    for (const Json &line :
        json::at(map, "lines").is_array() ? json::at(map, "lines") : Json::array())
        tolerate([&] { (void)receiptWarrantyText(line); });
    for (const Json &payment :
        json::at(map, "payments").is_array() ? json::at(map, "payments") : Json::array()) {
        tolerate([&] { (void)receiptPaymentLabel(json::textAt(payment, "method")); });
        tolerate([&] { (void)receiptMpesaReferenceLine(payment); });
    }
    tolerate([&] { (void)receiptCurrency(map); });
    tolerate([&] { (void)receiptOptionalHeaderLines(map); });
    tolerate([&] { (void)receiptPrintsLoyalty(map); });
    tolerate([&] { (void)receiptLoyaltyText(map); });
    tolerate([&] { (void)receiptPrintsBalanceDue(map); });
    tolerate([&] { (void)receiptPrintsVerificationNotice(map); });
    tolerate([&] { (void)fastReceiptRows(map); });
    return 0;
}
