#include "base/records/exact_decimal.h"

#include <QRegularExpression>

namespace exact_decimal {

namespace {

// An exponent this large is no quantity anyone types; refusing it keeps a stray "1e999999999"
// from making a number with a billion digits.
constexpr int LargestExponent = 64;

}  // namespace

std::optional<Decimal> read(QStringView typed)
{
    static const QRegularExpression pattern(
        QStringLiteral("^([+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+))(?:[eE]([+-]?[0-9]+))?$"));
    const QString text = typed.trimmed().toString();
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    QString mantissa = match.captured(1);
    if (mantissa.endsWith(QLatin1Char('.')))
        mantissa.chop(1);
    if (mantissa.startsWith(QLatin1Char('.')) || mantissa.startsWith(QLatin1String("-."))
        || mantissa.startsWith(QLatin1String("+."))) {
        const qsizetype point = mantissa.indexOf(QLatin1Char('.'));
        mantissa.insert(point, QLatin1Char('0'));
    }
    std::optional<Decimal> value = Decimal::tryParse(mantissa);
    if (!value)
        return std::nullopt;
    if (match.hasCaptured(2)) {
        bool ok = false;
        const int exponent = match.captured(2).toInt(&ok);
        if (!ok || exponent > LargestExponent || exponent < -LargestExponent)
            return std::nullopt;
        // 1 with -exponent places: 10 to the power of the exponent, either way.
        value = *value * Decimal(Decimal::Integer(1), -exponent);
    }
    return value;
}

QString plain(const Decimal &value)
{
    return value.toString();
}

}  // namespace exact_decimal
