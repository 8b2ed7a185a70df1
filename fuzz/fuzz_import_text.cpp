// A stock sheet from anywhere (a chosen file, pasted text) is read into at most 200 rows keyed by
// its header names, or refused with one of the three texts; the rows then survive the import
// row's round trip through its JSON.

#include <QString>

#include <cstddef>
#include <cstdint>

#include "base/catalogue/import_row.h"
#include "base/catalogue/import_text.h"
#include "base/util/format_error.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    Json rows;
    try {
        rows = import_text::importTextRows(text);
    } catch (const FormatError &refusal) {
        const QString message = refusal.text();
        if (message != QLatin1String(import_text::HeaderRefusal) && message != QLatin1String(import_text::ColumnCountRefusal)
            && message != QLatin1String(import_text::TooManyRowsRefusal))
            __builtin_trap();
        return 0;
    }
    if (!rows.is_array() || rows.size() > std::size_t(import_text::MaximumRows))
        __builtin_trap();
    for (const Json &row : rows) {
        if (!row.is_object() || !row.contains("name"))
            __builtin_trap();
        for (const auto &[key, value] : row.items()) {
            // Keys are header names: trimmed and in lower case; values are trimmed texts.
            const QString name = QString::fromStdString(key);
            if (name != name.trimmed().toLower() || !value.is_string())
                __builtin_trap();
            const QString cell = QString::fromStdString(value.get<std::string>());
            if (cell != cell.trimmed())
                __builtin_trap();
        }
        const ImportRow imported(row);
        const Json written = imported.json();
        if (ImportRow(written).json() != written || written.size() < import_text::Fields.size())
            __builtin_trap();
    }
    return 0;
}
