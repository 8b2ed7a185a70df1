/*
 * Calls the layout and text functions of the figure views directly with numbers or parsed JSON and
 * compares the plain structures they return, so nothing is drawn. Raw figures are first read into
 * finite numbers; series and payment mixes are built from these, and bars, grid lines and arcs
 * follow from the values. Many expected numbers are written as the sum that produces them, which
 * keeps the gaps and margins readable. Where a test has a twin ending in _data, Qt Test runs it
 * once for each row of that table, and QFETCH reads the columns by name.
 */
#include <QTest>

#include <cmath>
#include <limits>
#include <numbers>

#include "base/management/finance_geometry.h"
#include "base/management/finance_number.h"

using namespace finance_geometry;

// The geometry and texts of the finance figure views (metric and panel grids, the bar chart, the
// donut and the payment mix legend) and how their figures are read: the worked examples of the
// views are the test vectors, and a figure that is not a finite decimal never becomes "nan".
class FinanceFiguresTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void metricGridColumns_data()
    {
        QTest::addColumn<int>("cards");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cellWidth");
        // The gap between cards is 12, and n columns have n - 1 gaps: two gaps take 24, which
        // leaves 976 / 3, about 325.3, for a card.
        QTest::newRow("three cards at 1000") << 3 << 1000.0 << 5 << 3 << (1000.0 - 24) / 3;
        // Two columns would leave (400 - 12) / 2 = 194 for a card; the grid falls back to a single
        // column instead.
        QTest::newRow("one per row at 400") << 3 << 400.0 << 5 << 1 << 400.0;
        QTest::newRow("still one column at 150") << 3 << 150.0 << 5 << 1 << 150.0;
        // The limit holds although there are six cards: four gaps take 48 and each card gets 1152
        // / 5 = 230.4.
        QTest::newRow("six cards at 1200 use five") << 6 << 1200.0 << 5 << 5 << (1200.0 - 48) / 5;
        // The same cards and width with a lower limit: three gaps take 36, so each card is 1164 /
        // 4 = 291 wide.
        QTest::newRow("activity grid stops at four") << 6 << 1200.0 << 4 << 4 << (1200.0 - 36) / 4;
        // Zero columns is a valid result, and the cell width must then be 0 rather than a division
        // by the column count.
        QTest::newRow("no cards take no space") << 0 << 1200.0 << 5 << 0 << 0.0;
    }
    void metricGridColumns()
    {
        QFETCH(int, cards);
        QFETCH(double, width);
        QFETCH(int, maxColumns);
        QFETCH(int, columns);
        QFETCH(double, cellWidth);
        const GridLayout grid = metricGrid(cards, width, maxColumns);
        QCOMPARE(grid.columns, columns);
        // QCOMPARE compares doubles with a small tolerance, so the expected sum may round a little
        // differently from the code.
        QCOMPARE(grid.cellWidth, cellWidth);
        // Indexes start at 0. With five columns, index 5 lands in row 5 / 5 = 1 and column 5 % 5 =
        // 0, hence x is 0.
        if (cards == 6 && maxColumns == 5) {
            QCOMPARE(grid.row(5), 1);  // the sixth card starts a second row
            QCOMPARE(grid.x(5), 0.0);
        }
    }

    void panelsStandSideBySideFrom1000_data()
    {
        QTest::addColumn<int>("panels");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cellWidth");
        // These two rows pin the limit from both sides: at 999 the panels still stack, at 1000
        // they stand in two columns.
        QTest::newRow("two at 999 stack") << 2 << 999.0 << 1 << 999.0;
        // Panels are 16 apart, so each gets (1000 - 16) / 2 = 492.
        QTest::newRow("two at 1000 side by side") << 2 << 1000.0 << 2 << 492.0;
        QTest::newRow("one is always full width") << 1 << 1400.0 << 1 << 1400.0;
        // Two columns are used even for three panels: (1200 - 16) / 2 = 592, and index 2 opens row
        // 1.
        QTest::newRow("a third starts a new row") << 3 << 1200.0 << 2 << 592.0;
    }
    void panelsStandSideBySideFrom1000()
    {
        QFETCH(int, panels);
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, cellWidth);
        const GridLayout grid = panelGrid(panels, width);
        QCOMPARE(grid.columns, columns);
        QCOMPARE(grid.cellWidth, cellWidth);
        if (panels == 3)
            QCOMPARE(grid.row(2), 1);
    }

    // The size of the value, without its sign, picks the form: thousands are divided by 1000 and
    // get one decimal and a "k", values below one get two decimals, the rest are whole numbers.
    // Going by the signed value would treat -300 as below one.
    void barLabels_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("label");
        QTest::newRow("thousands") << 1200.0 << "1.2k";
        QTest::newRow("negative hundreds") << -300.0 << "-300";
        QTest::newRow("whole") << 75.0 << "75";
        // Rounding half to even would give 2 here.
        QTest::newRow("half rounds away from zero") << 2.5 << "3";
        QTest::newRow("below one") << 0.25 << "0.25";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("negative thousands") << -2500.0 << "-2.5k";
        // A value that is not a number takes the text of zero, so no axis can show "nan".
        QTest::newRow("not finite") << std::nan("") << "0.00";
    }
    void barLabels()
    {
        QFETCH(double, value);
        QFETCH(QString, label);
        QCOMPARE(barLabel(value), label);
    }

    void barChartOfAMixedSeries()
    {
        // 1200 and -300 on a 400 x 205 drawing: L = min(124, 82) = 82, B = 193, P = 181.
        const BarChart chart = barChart({1200, -300}, 400, 205);
        QCOMPARE(chart.labelWidth, 82.0);
        // The drawing keeps 12 free at the top and at the bottom: 205 - 12 = 193, and 193 - 12 =
        // 181 is the height for the values.
        QCOMPARE(chart.baseline, 193.0);
        QStringList labels;
        for (const BarGridLine &line : chart.grid)
            labels << line.label;
        // Five lines divide the range into quarters: 1200 - (-300) = 1500, so a step is 375 and
        // the values are -300, 75, 450, 825 and 1200.
        QCOMPARE(labels, (QStringList{"-300", "75", "450", "825", "1.2k"}));
        QCOMPARE(chart.grid.first().y, 193.0);
        QCOMPARE(chart.grid.last().y, 12.0);
        // Zero lies 300 / 1500 of the way up: 193 - 36.2 = 156.8. Bars start from this line and
        // not from the bottom of the drawing.
        const double zero = 193 - 300.0 / 1500 * 181;
        QCOMPARE(chart.zeroY, zero);
        QCOMPARE(chart.bars.size(), 2);
        // The plot ends 8 before the right edge, at 392, so each slot is 155 wide. A bar fills the
        // middle 60 percent of its slot: the first runs from 113 to 206, the second from 268 to
        // 361.
        const double slot = (392.0 - 82) / 2;
        QCOMPARE(chart.bars[0].rect, QRectF(QPointF(82 + 0.2 * slot, 12), QPointF(82 + 0.8 * slot, zero)));
        QVERIFY(!chart.bars[0].negative);
        // A negative bar hangs from the zero line down to the baseline. Its rectangle still has a
        // positive height; the flag carries the sign.
        QCOMPARE(chart.bars[1].rect, QRectF(QPointF(82 + 1.2 * slot, zero), QPointF(82 + 1.8 * slot, 193)));
        QVERIFY(chart.bars[1].negative);
    }

    // Without a value other than zero the range would have no height, and scaling by it would
    // divide by zero. The axis then runs from 0 to 1, in quarters, and no bar is made.
    void barChartOfNothingShowsTheUnitAxis_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::newRow("no rows") << QList<double>{};
        QTest::newRow("all zero") << QList<double>{0, 0, 0};
    }
    void barChartOfNothingShowsTheUnitAxis()
    {
        QFETCH(QList<double>, values);
        const BarChart chart = barChart(values, 600, 205);
        QStringList labels;
        for (const BarGridLine &line : chart.grid)
            labels << line.label;
        // The top label is "1" and not "1.00", because one is no longer below one.
        QCOMPARE(labels, (QStringList{"0.00", "0.25", "0.50", "0.75", "1"}));
        QVERIFY(chart.bars.isEmpty());
    }

    void barSeriesReadsSalesAndDates()
    {
        const Json days = Json::parse(R"([{"date":"2024-03-01","sales":"12.50"},{"date":"2024-03-02","sales":"oops"},
                                          {"date":"2024-03-03","sales":-4}])");
        const BarSeries series = barSeries(days);
        // The unreadable sale becomes 0 but keeps its place, so the values still line up with
        // their days.
        QCOMPARE(series.values, (QList<double>{12.5, 0, -4}));
        QCOMPARE(series.firstDate, QStringLiteral("2024-03-01"));
        QCOMPARE(series.lastDate, QStringLiteral("2024-03-03"));
        QVERIFY(!series.empty);
        // A series counts as empty when it has rows but no sales, not just when it has no rows.
        QVERIFY(barSeries(Json::parse(R"([{"date":"2024-03-01","sales":"0"}])")).empty);
        // A text that is not a number leaves its slot empty.
        QCOMPARE(barChart(series.values, 400, 205).bars.size(), 2);
    }

    void donutArcsLeaveSmallGaps()
    {
        const Donut ring = donut({60, 40}, 5, 190, 190);
        // The ring takes 80 percent of the side, 190 × 0.8 = 152, which leaves a margin of 19 all
        // round.
        QCOMPARE(ring.ring, QRectF(19, 19, 152, 152));
        QCOMPARE(ring.arcs.size(), 2);
        const double pi = std::numbers::pi;
        // Angles are in radians, and the first arc starts a quarter turn before zero.
        QCOMPARE(ring.arcs[0].start, -pi / 2);
        QCOMPARE(ring.arcs[0].sweep, 0.6 * 2 * pi - 0.015);
        // The gap of 0.015 is taken from the end of each sweep, not added to the next start, so
        // gaps do not add up and shift later arcs.
        QCOMPARE(ring.arcs[1].start, -pi / 2 + 0.6 * 2 * pi);
        QCOMPARE(ring.arcs[1].sweep, 0.4 * 2 * pi - 0.015);
        QCOMPARE(ring.arcs[1].colour, 1);
    }

    void donutSkipsZeroAndShowsOnlyTheTrackWithoutATotal()
    {
        const Donut ring = donut({0, 10, 0, 10}, 5, 190, 190);
        QCOMPARE(ring.arcs.size(), 2);
        // Skipped zeros still use up their colour: the arcs keep the indexes 1 and 3 of their
        // values, so that ring and legend rows agree.
        QCOMPARE(ring.arcs[0].colour, 1);
        QCOMPARE(ring.arcs[1].colour, 3);
        // The first arc stands for 10 of 20, half a turn, so the second starts π later.
        QCOMPARE(ring.arcs[1].start, -std::numbers::pi / 2 + std::numbers::pi);
        // With a total of 0 there are no shares to work out, so no arc is made, the same as for an
        // empty list.
        QVERIFY(donut({0, 0}, 5, 190, 190).arcs.isEmpty());
        QVERIFY(donut({}, 5, 190, 190).arcs.isEmpty());
    }

    void paymentMixSharesAndSummary()
    {
        // Amounts may come as text or as numbers, and both count towards the total: 60 + 40 = 100.
        const PaymentMix mix = paymentMix(Json::parse(R"([{"method":"MPESA","amount":"60"},{"method":"cash","amount":40}])"),
                                          QStringLiteral("KES"));
        QCOMPARE(mix.summary, QStringLiteral("Recorded payment distribution: KES 100.00"));
        QCOMPARE(mix.totalText, QStringLiteral("100.00"));
        QCOMPARE(mix.rows.size(), 2);
        QCOMPARE(mix.rows[0].name, QStringLiteral("M-Pesa"));
        QCOMPARE(mix.rows[0].amount, QStringLiteral("KES 60.00 · 60.0%"));
        QCOMPARE(mix.rows[1].amount, QStringLiteral("KES 40.00 · 40.0%"));
    }

    void paymentMixWithoutATotal()
    {
        const PaymentMix mix = paymentMix(Json::parse(R"([{"method":"card","amount":"0"},{"method":"bank","amount":"0.00"}])"),
                                          QStringLiteral("KES"));
        QVERIFY(mix.empty);
        QCOMPARE(mix.summary, QStringLiteral("No recorded payments in this period."));
        // Without a total a share is the bare "0". With one, even a zero share has a decimal, as
        // "0.0%" in the next test shows.
        QCOMPARE(mix.rows[0].share, QStringLiteral("0"));
        QCOMPARE(mix.rows[1].amount, QStringLiteral("KES 0.00 · 0%"));
    }

    void paymentMixNegativeAmountCountsAsZeroButShowsAsReceived()
    {
        const PaymentMix mix = paymentMix(
            Json::parse(R"([{"method":"cash","amount":"1234.5"},{"method":"credit","amount":"-50"}])"), QStringLiteral("KES"));
        // The negative amount enters the values as 0, so it can neither shrink the total nor push
        // the other share above 100 percent: 1234.5 / 1234.5 = 100.0%.
        QCOMPARE(mix.values, (QList<double>{1234.5, 0}));
        // The total text has no thousands separator, unlike the amounts in the rows.
        QCOMPARE(mix.totalText, QStringLiteral("1234.50"));
        QCOMPARE(mix.rows[0].amount, QStringLiteral("KES 1,234.50 · 100.0%"));
        QCOMPARE(mix.rows[1].amount, QStringLiteral("KES -50.00 · 0.0%"));
    }

    void seventhRowTakesTheSecondColour()
    {
        Json payments = Json::array();
        for (int i = 0; i < 7; ++i)
            payments.push_back(Json{{"method", "cash"}, {"amount", "1"}});
        const PaymentMix mix = paymentMix(payments, QStringLiteral("KES"));
        // Row colours are indexes that repeat after five: 5 % 5 = 0 and 6 % 5 = 1.
        QCOMPARE(mix.rows[5].colour, 0);
        QCOMPARE(mix.rows[6].colour, 1);
        QCOMPARE(SegmentColours[1], quint32(0xFF579762));
    }

    // Codes are matched without regard to case. One that is not in the list is returned just as it
    // came, so a new method still has a readable name.
    void paymentNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("upper case") << "MPESA" << "M-Pesa";
        QTest::newRow("lower case") << "mpesa" << "M-Pesa";
        QTest::newRow("prepaid") << "Prepaid" << "Prepaid balance";
        QTest::newRow("loyalty") << "loyalty" << "Loyalty rewards";
        QTest::newRow("unlisted keeps its case") << "Voucher" << "Voucher";
    }
    void paymentNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QCOMPARE(financePaymentName(code), name);
    }

    // Only finite decimals are numbers: everything else is unreadable and each view counts it
    // as 0 (charts, checks) or "0.00" (the profit report).
    void unreadableFiguresNeverBecomeNaN_data()
    {
        // The column holds JSON source: a figure in quotes tests text, a bare one tests a number.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<double>("real");
        QTest::addColumn<QString>("money");
        QTest::newRow("NaN text") << QByteArray(R"("NaN")") << 0.0 << "0.00";
        QTest::newRow("inf text") << QByteArray(R"("inf")") << 0.0 << "0.00";
        // Well formed, but far above the largest double, about 1.8e308, so it would overflow to
        // infinity.
        QTest::newRow("huge exponent text") << QByteArray(R"("1e999")") << 0.0 << "0.00";
        QTest::newRow("an infinite number") << QByteArray("infinity") << 0.0 << "0.00";
        QTest::newRow("words") << QByteArray(R"("twelve")") << 0.0 << "0.00";
        QTest::newRow("null") << QByteArray("null") << 0.0 << "0.00";
        QTest::newRow("list") << QByteArray("[1]") << 0.0 << "0.00";
        // Spaces around the figure are ignored.
        QTest::newRow("decimal text") << QByteArray(R"(" 1234.5 ")") << 1234.5 << "1,234.50";
        QTest::newRow("exponent text") << QByteArray(R"("1e3")") << 1000.0 << "1,000.00";
        // The third decimal is rounded away from zero, so -0.005 shows as -0.01, while the number
        // itself is kept unrounded.
        QTest::newRow("number") << QByteArray("-0.005") << -0.005 << "-0.01";
    }
    void unreadableFiguresNeverBecomeNaN()
    {
        QFETCH(QByteArray, value);
        QFETCH(double, real);
        QFETCH(QString, money);
        // JSON has no way to write infinity, so this one row holds a marker word and its value is
        // built directly.
        const Json parsed = value == "infinity" ? Json(std::numeric_limits<double>::infinity()) : Json::parse(value.constData());
        QCOMPARE(finance_number::real(parsed), real);
        QCOMPARE(finance_number::money(parsed), money);
        QVERIFY(std::isfinite(finance_number::real(parsed)));
        // A chart and a legend fed the value stay finite and readable.
        const PaymentMix mix = paymentMix(Json::array({Json{{"method", "cash"}, {"amount", parsed}}}), QStringLiteral("KES"));
        QVERIFY(!mix.totalText.contains(QLatin1String("nan"), Qt::CaseInsensitive));
        QVERIFY(!mix.rows[0].amount.contains(QLatin1String("inf"), Qt::CaseInsensitive));
        QVERIFY(!mix.rows[0].amount.contains(QLatin1String("nan"), Qt::CaseInsensitive));
        // A single unreadable value arrives as 0 and takes the unit axis; the other rows scale a
        // range of their own.
        for (const BarGridLine &line : barChart({finance_number::real(parsed)}, 400, 205).grid)
            QVERIFY(std::isfinite(line.y));
    }
};

// No display is needed, since the tests look at numbers and texts alone.
QTEST_GUILESS_MAIN(FinanceFiguresTest)
#include "tst_finance_figures.moc"
