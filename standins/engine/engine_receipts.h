#pragma once

#include <QString>

#include "common/json_value.h"

#include "engine_workspace.h"

// The receipts the engine answers with, made from its own copy of the business exactly as the
// platform makes them: the receipt profile and the receipt data of a sale it holds.
namespace engine_receipts {

Json profile(EngineWorkspace &copy, const QString &business);
// Throws HttpError 404 when the copy holds no such sale.
Json receiptData(EngineWorkspace &copy, const QString &business, const QString &saleId);

}  // namespace engine_receipts
