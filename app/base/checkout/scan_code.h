#pragma once

#include <QString>

// The product code a scanned or typed text stands for. Product labels come in three forms: a
// JSON label {"type": "tavoly_product", "barcode"|"sku"|"product": …} gives the first of those
// keys that is present (even when empty); an http, https or tavoly address gives the first of
// its query fields barcode, sku, product that is not blank; anything else is the code itself.
// Always trimmed; never fails.
QString productScanCode(const QString &text);
