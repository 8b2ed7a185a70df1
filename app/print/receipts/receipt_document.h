#pragma once

#include <QByteArray>
#include <QString>

#include "base/util/json.h"
#include "base/receipts/receipt_assets.h"

// Lays out one receipt data map as a PDF for a paper ("58", "80" or "a4"; anything else is
// the 80 mm roll) and answers the document's bytes. The page is receiptDocumentFormat(data,
// paper); the business header is repeated on every page and the item table's header row on
// every page it continues on.
//
// Pure and synchronous: it uses nothing but its arguments, so it runs on a worker thread
// (receiptBytes does that). The fonts must have been registered with registerReceiptFonts on
// the main thread before a worker uses them; on the main thread this registers them itself.
//
// Throws AppError when the map's business is not an object, its lines or payments are not
// lists, a font or the brand logo cannot be used; DecimalError naming the value when a
// quantity or amount it prints is not a decimal. A business logo that cannot be decoded is
// left out.
QByteArray buildReceiptPdf(const Json &data, const QString &paper, const ReceiptAssets &assets);
