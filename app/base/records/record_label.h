#pragma once

#include <QString>

// The label shown for a record field key: the fixed label of well-known keys ("selling_price"
// gives "Selling price"), otherwise the key's words with capitals ("opening_stock" gives
// "Opening Stock"). Status values ("in_transit") go through it too. Never fails.
QString recordLabel(const QString &key);
