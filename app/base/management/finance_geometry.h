#pragma once

#include <QList>
#include <QRectF>
#include <QString>

#include <array>

#include "base/util/json.h"

// The geometry and texts of the finance figure views, as pure functions of their data and the
// space they are given, so the layouts and drawings are tested without a widget. Sizes are
// logical pixels; colours are 0xAARRGGBB (the base layer has no colour type).
namespace finance_geometry {

// Grids of cards and panels: how many columns and how wide each cell is.
struct GridLayout {
    int columns = 0;
    double cellWidth = 0;
    double gap = 0;

    // The left edge of the cell at a position of the flow (rows fill left to right).
    double x(int index) const { return columns > 0 ? (index % columns) * (cellWidth + gap) : 0; }
    int row(int index) const { return columns > 0 ? index / columns : 0; }
};

inline constexpr double MetricGap = 12;
inline constexpr double MetricMinimumWidth = 210;
inline constexpr double PanelGap = 16;
inline constexpr double PanelsSideBySideFrom = 1000;
inline constexpr double LegendBesideDonutFrom = 450;
inline constexpr double TableFrom = 640;
inline constexpr double WorkspaceCardFrom = 1250;

// Metric cards: columns = min(cards, clamp(floor(width / 210), 1, maxColumns)); none for no cards.
GridLayout metricGrid(int cards, double width, int maxColumns);
// Panels: two columns from 1000 px when there is more than one panel, else one.
GridLayout panelGrid(int panels, double width);

// The daily sales bar chart.
struct BarGridLine {
    double value = 0;
    double y = 0;
    QString label;
};
struct Bar {
    int index = 0;
    QRectF rect;
    bool negative = false;
};
struct BarChart {
    double labelWidth = 0;  // L
    double plotLeft = 0;
    double plotRight = 0;
    double plotTop = 12;
    double baseline = 0;    // B
    double zeroY = 0;
    QList<BarGridLine> grid;  // five lines, lowest value first
    QList<Bar> bars;          // one per value that is not 0
};
inline constexpr double BarChartHeight = 205;
inline constexpr double BarCornerRadius = 3;
BarChart barChart(const QList<double> &values, double width, double height);
// A grid label: "1.2k" from a thousand up, whole numbers from one, two decimals below one.
QString barLabel(double value);

// The days of a bar chart, read from its rows ({"date", "sales"}, unreadable sales as 0).
struct BarSeries {
    QList<double> values;
    QString firstDate;
    QString lastDate;
    bool empty = true;  // no rows, or every value 0
};
BarSeries barSeries(const Json &days);

// The payment mix donut.
inline constexpr std::array<quint32, 5> SegmentColours = {0xFF009DA5, 0xFF579762, 0xFF7952D0, 0xFFE8A135, 0xFF2864D7};
inline constexpr double DonutSide = 190;
inline constexpr double DonutInset = 19;
inline constexpr double DonutStroke = 32;
inline constexpr double DonutGap = 0.015;
struct DonutArc {
    double start = 0;  // radians, clockwise on screen from the positive x axis (-pi/2 is twelve o'clock)
    double sweep = 0;  // radians drawn, clockwise
    int colour = 0;
};
struct Donut {
    QRectF ring;  // the oval the stroke follows
    QList<DonutArc> arcs;
};
Donut donut(const QList<double> &values, int colourCount, double width, double height);

// The legend and summary of a payment mix.
struct PaymentRow {
    QString name;    // financePaymentName of the method
    QString amount;  // currency + " " + recordValue("amount", ...) + " · " + share + "%"
    QString share;
    int colour = 0;
};
struct PaymentMix {
    QList<double> values;  // what the donut draws (negative and unreadable as 0)
    QString totalText;     // two decimals, plain
    QString summary;       // also the donut's accessible name
    bool empty = true;     // the total is 0
    QList<PaymentRow> rows;
};
PaymentMix paymentMix(const Json &payments, const QString &currency);

}  // namespace finance_geometry

// The display name of a payment method code, compared without case; an unlisted code as given.
QString financePaymentName(const QString &code);
