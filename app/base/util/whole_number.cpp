/*
 * Settles the form of the typed text with a pattern and its range with a decimal conversion, each
 * refusal having its own AppError.
 */
#include "base/util/whole_number.h"

#include <QRegularExpression>

#include "base/util/app_error.h"
#include "base/util/decimal.h"

namespace whole_number {

long long parse(const QString &text, const QString &label)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        throw AppError(QStringLiteral("%1: enter a whole number, such as 7 or -3.").arg(label));
    // The pattern sets no limit on length, so an oversized number shows up here as an empty
    // result.
    const std::optional<long long> value = Decimal::parse(trimmed).toInteger();
    if (!value)
        throw AppError(QStringLiteral("%1: this number is too large.").arg(label));
    return *value;
}

}  // namespace whole_number
