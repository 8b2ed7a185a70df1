/*
 * Works out the layout and the texts of the finance page's grids, bar chart and payment donut,
 * without drawing or keeping anything between calls. barSeries() reads daily records into values
 * that barChart() can place in a box; paymentMix() reads payments into values for donut() and into
 * legend rows. Positions in these lists carry meaning, so unreadable or zero entries keep their
 * place. Money is added up as Decimal, and doubles serve only the geometry.
 */
#include "base/management/finance_geometry.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/management/finance_number.h"
#include "base/records/record_format.h"

namespace finance_geometry {

GridLayout metricGrid(int cards, double width, int maxColumns)
{
    if (cards <= 0)
        return {};
    // At least one column remains even when the width is below the minimum. The inner max keeps
    // the upper bound from falling under 1, which std::clamp requires.
    const int fit = std::clamp(int(std::floor(width / MetricMinimumWidth)), 1, std::max(1, maxColumns));
    // With fewer cards than would fit, the columns widen to fill the row instead of leaving empty
    // places.
    const int columns = std::min(cards, fit);
    return {columns, (width - (columns - 1) * MetricGap) / columns, MetricGap};
}

GridLayout panelGrid(int panels, double width)
{
    if (panels <= 0)
        return {};
    const int columns = width >= PanelsSideBySideFrom && panels > 1 ? 2 : 1;
    return {columns, columns == 2 ? (width - PanelGap) / 2 : width, PanelGap};
}

QString barLabel(double value)
{
    const double magnitude = std::abs(value);
    // The magnitude picks the format, so negative values are shortened like positive ones: 1500
    // gives "1.5k" and -2500 gives "-2.5k".
    if (magnitude >= 1000)
        return finance_number::fixed(value / 1000, 1) + QLatin1Char('k');
    if (magnitude >= 1)
        return finance_number::fixed(value, 0);
    return finance_number::fixed(value, 2);
}

BarChart barChart(const QList<double> &values, double width, double height)
{
    // Both bounds start at zero, so the zero line is always inside the plot and bars can grow from
    // it.
    double low = 0;
    double high = 0;
    for (const double value : values) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
    // With no values or only zeros the range would be 0 and yOf would divide by it; the scale then
    // runs from 0 to 1.
    if (high == low)
        high = low + 1;
    const double range = high - low;

    BarChart chart;
    chart.labelWidth = std::min(0.31 * width, 82.0);
    chart.plotLeft = chart.labelWidth;
    chart.plotRight = width - 8;
    chart.baseline = height - 12;
    const double plot = chart.baseline - chart.plotTop;
    // Screen y grows downwards, so low lies on the baseline and high at plotTop. For values from
    // -50 to 150, zero sits a quarter of the way up, and the grid lines stand at -50, 0, 50, 100
    // and 150.
    const auto yOf = [&](double value) { return chart.baseline - (value - low) / range * plot; };
    for (int k = 0; k <= 4; ++k) {
        const double value = low + k * range / 4;
        chart.grid.append({value, yOf(value), barLabel(value)});
    }
    chart.zeroY = yOf(0);
    if (values.isEmpty())
        return chart;
    const double slot = (chart.plotRight - chart.plotLeft) / values.size();
    for (int i = 0; i < values.size(); ++i) {
        const double value = values.at(i);
        // A zero draws no bar but still uses up its slot; the index stored with each bar leads
        // back to its value.
        if (value == 0)
            continue;
        const double y = yOf(value);
        // A fifth of the slot stays free on each side, so a slot 100 wide holds a bar from 20 to
        // 80.
        const double left = chart.plotLeft + i * slot + 0.2 * slot;
        const double right = chart.plotLeft + (i + 1) * slot - 0.2 * slot;
        // A negative value ends below the zero line, so the two edges are sorted to keep the
        // rectangle's height positive.
        const double top = std::min(chart.zeroY, y);
        const double bottom = std::max(chart.zeroY, y);
        chart.bars.append({i, QRectF(QPointF(left, top), QPointF(right, bottom)), value < 0});
    }
    return chart;
}

BarSeries barSeries(const Json &days)
{
    BarSeries series;
    if (!days.is_array())
        return series;
    for (const Json &day : days) {
        // An entry that is not an object counts as 0 rather than being skipped, so later bars stay
        // on their days.
        const double value = day.is_object() ? finance_number::real(json::at(day, "sales")) : 0;
        series.values.append(value);
        if (value != 0)
            series.empty = false;
    }
    if (!days.empty()) {
        // These are the first and last entries as received; the days are not sorted here.
        series.firstDate = json::textAt(days.front(), "date");
        series.lastDate = json::textAt(days.back(), "date");
    }
    return series;
}

Donut donut(const QList<double> &values, int colourCount, double width, double height)
{
    Donut out;
    out.ring = QRectF(QPointF(DonutInset, DonutInset), QPointF(width - DonutInset, height - DonutInset));
    double total = 0;
    for (const double value : values)
        total += value;
    // Written as a negation so that a NaN total is caught too. The colour test protects the modulo
    // below, and the ring is already set for an empty donut.
    if (!(total > 0) || colourCount <= 0)
        return out;
    double angle = -std::numbers::pi / 2;
    for (int i = 0; i < values.size(); ++i) {
        const double sweep = values.at(i) / total * 2 * std::numbers::pi;
        // The gap shortens the arc, but the angle moves on by the full sweep, so later arcs stay
        // in place. Values 3 and 1 sweep three quarters and one quarter of the circle; a slice
        // narrower than the gap gets length 0.
        if (sweep > 0)
            out.arcs.append({angle, std::max(sweep - DonutGap, 0.0), i % colourCount});
        angle += sweep;
    }
    return out;
}

PaymentMix paymentMix(const Json &payments, const QString &currency)
{
    PaymentMix mix;
    QList<Decimal> amounts;
    Decimal total;
    if (payments.is_array()) {
        for (const Json &payment : payments) {
            Decimal value = payment.is_object() ? finance_number::orZero(json::at(payment, "amount")) : Decimal();
            // A negative amount counts as zero in the total, the share and the arc, while its row
            // still shows the amount as received.
            if (value.isNegative())
                value = Decimal();
            amounts.append(value);
            total += value;
            mix.values.append(value.toDouble());
        }
    }
    mix.empty = total.isZero();
    mix.totalText = total.toFixed(2);
    mix.summary = mix.empty ? QStringLiteral("No recorded payments in this period.")
                            : QStringLiteral("Recorded payment distribution: ") + currency + u' ' + mix.totalText;
    // Bounded by amounts, which stays empty when payments is not an array, so at() is never called
    // on another type.
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        const Json &payment = payments.at(i);
        const Json amount = payment.is_object() ? finance_number::forDisplay(json::at(payment, "amount")) : Json();
        PaymentRow row;
        row.name = financePaymentName(payment.is_object() ? json::textAt(payment, "method") : QString());
        // Amounts 50 and 150 give 5000 / 200 = "25.0" and "75.0". Each share is rounded by itself,
        // so three equal payments show 33.3 each and add up to 99.9.
        row.share = total.sign() > 0 ? (amounts.at(i) * 100).dividedBy(total, 6).toFixed(1) : QStringLiteral("0");
        row.amount = currency + u' ' + recordValue(QStringLiteral("amount"), amount) + QStringLiteral(" · ") + row.share
            + u'%';
        // donut() colours by the same position modulo its colour count, so rows and arcs match
        // when it is given the size of SegmentColours.
        row.colour = int(i % qsizetype(SegmentColours.size()));
        mix.rows.append(row);
    }
    return mix;
}

}  // namespace finance_geometry

QString financePaymentName(const QString &code)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("mpesa"), QStringLiteral("M-Pesa")},
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("bank"), QStringLiteral("Bank")},
        {QStringLiteral("credit"), QStringLiteral("Credit")},
        {QStringLiteral("prepaid"), QStringLiteral("Prepaid balance")},
        {QStringLiteral("loyalty"), QStringLiteral("Loyalty rewards")},
    };
    // Case is ignored for the lookup, and an unknown code comes back exactly as it was given.
    return names.value(code.toLower(), code);
}
