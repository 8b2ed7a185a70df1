/*
 * Turns typed quantities into SaleAmount values and back into text for stock rows. Text is
 * rewritten without its exponent before SaleAmount parses it, while JSON that is not text goes to
 * SaleAmount directly.
 */
#include "platform/catalogue/stock_quantity.h"

#include <QRegularExpression>

namespace stock_quantity {

namespace {

constexpr int LargestExponent = 64;

}  // namespace

std::optional<SaleAmount> read(const Json &value)
{
    if (!value.is_string())
        return SaleAmount::from(value);
    // Both digit groups may be empty so that "5." and ".5" pass; the test below then refuses text
    // with no digit on either side, such as "." or "e5".
    static const QRegularExpression pattern(QStringLiteral("^([-+]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([-+]?[0-9]+))?$"));
    const QRegularExpressionMatch match = pattern.match(json_value::text(value).trimmed());
    if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty()))
        return std::nullopt;
    QString whole = match.captured(2);
    QString fraction = match.captured(3);
    if (match.hasCaptured(4)) {
        bool ok = false;
        const int exponent = match.captured(4).toInt(&ok);
        // Checked before any padding, because the exponent decides how many zeros are added below;
        // toInt also fails on an exponent too large for an int.
        if (!ok || exponent > LargestExponent || exponent < -LargestExponent)
            return std::nullopt;
        // Moving the point: digits cross from one side to the other.
        QString digits = whole + fraction;
        // For "1.25e1" the digits are "125" and the point is 2, giving 12.5. For "5e-3" the point
        // is -2, so two zeros go in front and the result is 0.005.
        qsizetype point = whole.size() + exponent;
        if (point < 0) {
            digits.prepend(QString(-point, QLatin1Char('0')));
            point = 0;
        }
        if (point > digits.size())
            digits.append(QString(point - digits.size(), QLatin1Char('0')));
        whole = digits.left(point);
        fraction = digits.mid(point);
    }
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    QString text = match.captured(1) + whole;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return SaleAmount::from(Json(text.toStdString()));
}

int places(const SaleAmount &value)
{
    const QString text = value.text();
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    return point < 0 ? 0 : int(text.size() - point - 1);
}

QString stored(const SaleAmount &value)
{
    QString text = value.text();
    qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0) {
        text += QLatin1Char('.');
        point = text.size() - 1;
    }
    // "42.5" has one place and gains two zeros; a longer fraction is kept whole, not cut.
    const qsizetype have = text.size() - point - 1;
    if (have < 3)
        text += QString(3 - have, QLatin1Char('0'));
    return text;
}

}  // namespace stock_quantity
