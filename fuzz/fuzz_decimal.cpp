// Decimal text from anywhere (a reply, a pasted sheet, a typed amount) is read strictly and
// quickly or refused with DecimalError; what is read survives the arithmetic a till does.

#include <QString>

#include <cstddef>
#include <cstdint>

#include "base/util/decimal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    try {
        const Decimal value = Decimal::parse(text);
        // The text form reads back as the same value.
        if (Decimal::parse(value.toString()) != value)
            __builtin_trap();
        const Decimal rounded = value.rounded(2);
        (void)rounded.toFixed(2);
        (void)rounded.toGrouped();
        (void)(value * rounded + value - Decimal::parse("0.01"));
        if (!rounded.isZero())
            (void)value.dividedBy(rounded, 4);
        (void)value.toInteger();
        (void)value.places();
    } catch (const DecimalError &) {
    }
    try {
        (void)Decimal::fromJson(Json(text.toStdString()), QStringLiteral("The amount"));
    } catch (const DecimalError &) {
    }
    return 0;
}
