#pragma once

#include <QString>

#include <array>

#include "base/util/json.h"

// Stock sheets typed, pasted or read from a file: a CSV or tab-separated table whose first
// record names the columns. The rows come out as JSON objects keyed by the column names (a few
// common headings are read as the import field they mean: "Qty" is the quantity).
namespace import_text {

// The ten fields an import row carries, in the order of its JSON and of its card.
inline constexpr std::array<const char *, 10> Fields = {
    "name",         "sku",          "barcode",  "unit",         "quantity",
    "unit_cost",    "selling_price", "minimum_price", "batch_number", "expires_on",
};

// One import carries at most this many rows.
inline constexpr int MaximumRows = 200;

inline constexpr const char *HeaderRefusal =
    "Use CSV/tab-separated columns with a name header. Example: name,sku,quantity,unit_cost,selling_price";
inline constexpr const char *ColumnCountRefusal = "Each row must have the same number of columns as the header.";
inline constexpr const char *TooManyRowsRefusal = "Import up to 200 rows at a time.";

// The rows of the table, in the order of its data records; an empty list when the text holds
// no record (also for text made only of white space). Raises FormatError with one of the three
// refusals above.
//
// Reading rules: the delimiter is a tab when the first line that is not blank contains one
// (looked at as typed, quotes and all), else a comma; "\r\n" counts as "\n"; a cell may be quoted
// with double quotes, and then holds delimiters, line breaks and doubled quotes ("" is one ").
// Blank lines before the header are skipped; data records whose cells are all blank are skipped
// before their cells are counted, and the 200-row limit is checked after every record was read,
// so a late malformed record is named before the count.
Json importTextRows(const QString &text);

// The header cell as a field name: trimmed, lower case, and the common headings (product,
// description, item, product name, qty, stock, cost, buying_price, price, code) read as the field
// they mean.
QString headerField(const QString &cell);

}  // namespace import_text
