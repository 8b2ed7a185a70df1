/*
 * Gathers receipt input from the engine's copy: the profile joins the manifest's business entry
 * with its branches, and the receipt data adds one sale and a lookup for related records.
 */
#include "engine_receipts.h"

#include "common/http_error.h"
#include "platform/receipt_data_builder.h"

namespace engine_receipts {

Json profile(EngineWorkspace &copy, const QString &business)
{
    // The snapshot's manifest names the business: {"id", "name", "currency"}.
    Json named = copy.manifest().value("business", Json::object());
    // Assigning a key to a string or array would throw, so such an entry is replaced.
    if (!named.is_object())
        named = Json::object();
    // The requested id overrides the manifest's.
    named["id"] = business.toStdString();
    return buildReceiptProfile(named, copy.records().list(business, QStringLiteral("branches"), {}, 0, -1));
}

Json receiptData(EngineWorkspace &copy, const QString &business, const QString &saleId)
{
    const std::optional<Json> sale = copy.records().find(business, QStringLiteral("sales"), saleId);
    if (!sale)
        throw HttpError::notFound();
    RecordStore &records = copy.records();
    return buildReceiptData(*sale, profile(copy, business), [&records, business](const QString &kind, const QString &id) {
        return records.find(business, kind, id);
    });
}

}  // namespace engine_receipts
