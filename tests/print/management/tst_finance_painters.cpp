/*
 * Checks two chart painters by drawing them into an image and reading single pixels back. Each
 * test that needs exact spots runs the geometry functions with the same values and size as the
 * painter, then samples where a bar or an arc must lie. Painter and geometry are thus tested
 * together: if one changes its layout without the other, the samples land in the wrong place and
 * the colours no longer match.
 */
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>
#include <numbers>

#include "base/management/finance_geometry.h"
#include "print/management/finance_bar_painter.h"
#include "print/management/finance_donut_painter.h"

// The painters draw what the geometry says, in the colours the figures promise: teal rising bars,
// red hanging ones, one arc colour per payment row, and a bare track when nothing was paid.
class TestFinancePainters : public QObject {
    Q_OBJECT

    static QImage render(const std::function<void(QPainter &, const QSizeF &)> &paint, QSize size)
    {
        QImage image(size, QImage::Format_ARGB32);
        // A new QImage has undefined contents, so it must be filled first. White also serves as
        // the known background for the "stays empty" and half-opacity checks.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter, QSizeF(size));
        return image;
    }

    // Within the two ends of a gradient, channel by channel.
    static bool between(QRgb pixel, QRgb a, QRgb b)
    {
        // The two ends may come in either order, and a channel may lie up to 2 outside them to
        // allow for rounding. With ends 100 and 140, values from 98 to 142 pass.
        const auto inside = [](int v, int x, int y) { return v >= std::min(x, y) - 2 && v <= std::max(x, y) + 2; };
        return inside(qRed(pixel), qRed(a), qRed(b)) && inside(qGreen(pixel), qGreen(a), qGreen(b))
            && inside(qBlue(pixel), qBlue(a), qBlue(b));
    }

    // Gives the pixel at an angle in radians on the ellipse that fits the ring's rectangle. As y
    // grows downwards in an image, -pi/2 is the top and growing angles run clockwise.
    static QPoint onRing(const finance_geometry::Donut &donut, double angle)
    {
        const QPointF centre = donut.ring.center();
        return QPoint(qRound(centre.x() + donut.ring.width() / 2 * std::cos(angle)),
                      qRound(centre.y() + donut.ring.height() / 2 * std::sin(angle)));
    }

private Q_SLOTS:
    void barsRiseInTealAndHangInRed()
    {
        const QList<double> values{1200, -300};
        const QSize size(400, 205);
        const QImage image = render(
            [&](QPainter &painter, const QSizeF &area) {
                FinanceBarPainter(values, Qt::black, QColor(0xC0, 0xC0, 0xC0)).paint(painter, area);
            },
            size);
        // Uses the size the image was drawn in; another size would move the sampled centres off
        // the bars.
        const finance_geometry::BarChart chart = finance_geometry::barChart(values, size.width(), size.height());
        QCOMPARE(chart.bars.size(), 2);
        const QRgb rising = image.pixel(chart.bars.at(0).rect.center().toPoint());
        const QRgb hanging = image.pixel(chart.bars.at(1).rect.center().toPoint());
        QVERIFY2(between(rising, FinanceBarPainter::PositiveTop, FinanceBarPainter::PositiveBottom),
                 qPrintable(QColor(rising).name()));
        QVERIFY2(between(hanging, FinanceBarPainter::NegativeTop, FinanceBarPainter::NegativeBottom),
                 qPrintable(QColor(hanging).name()));
        // The rising bar ends at the zero line; just under it the second slot's bar begins, the
        // first slot stays empty.
        QVERIFY(chart.bars.at(0).rect.bottom() <= chart.zeroY + 0.5);
        // The half pixel of slack here and above allows for a bar edge that does not meet the zero
        // line exactly.
        QVERIFY(chart.bars.at(1).rect.top() >= chart.zeroY - 0.5);
        // The probe is 20 pixels under the zero line in the first bar's column. It must be pure
        // white, so it would also fail if a grid line ran through that point.
        const QPoint belowFirst(qRound(chart.bars.at(0).rect.center().x()), qRound(chart.zeroY + 20));
        QCOMPARE(image.pixel(belowFirst), QColor(Qt::white).rgb());
    }

    void anEmptySeriesDrawsOnlyGridLines()
    {
        const QImage image = render(
            [](QPainter &painter, const QSizeF &area) {
                // A series of zeros has no range to scale by, and must still draw without leaving
                // a bar.
                FinanceBarPainter({0, 0, 0}, Qt::black, QColor(0xC0, 0xC0, 0xC0)).paint(painter, area);
            },
            QSize(300, 205));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Only greys (grid lines and black labels): no bar colour anywhere.
                QVERIFY2(qAbs(qRed(pixel) - qGreen(pixel)) < 8 && qAbs(qGreen(pixel) - qBlue(pixel)) < 8,
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(QColor(pixel).name())));
            }
    }

    void donutArcsTakeTheirRowsColours_data()
    {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QList<int>>("expectedColours");  // colour index per value, -1 for none
        QTest::newRow("60 and 40") << QList<double>{60, 40} << QList<int>{0, 1};
        // Colours go by row, not by arcs drawn: the zero uses up index 1, so the third value gets
        // colour 2.
        QTest::newRow("a zero takes no room") << QList<double>{50, 0, 50} << QList<int>{0, -1, 2};
        // The colours repeat after five, so index 5 starts again at 0 and index 6 takes 1.
        QTest::newRow("seventh row takes the second colour")
            << QList<double>{1, 1, 1, 1, 1, 1, 1} << QList<int>{0, 1, 2, 3, 4, 0, 1};
    }
    void donutArcsTakeTheirRowsColours()
    {
        QFETCH(QList<double>, values);
        QFETCH(QList<int>, expectedColours);
        const QList<QColor> colours = FinanceDonutPainter::segmentColours();
        const QSize size(190, 190);
        const QImage image = render(
            [&](QPainter &painter, const QSizeF &area) {
                FinanceDonutPainter(values, colours, QColor(0x80, 0x80, 0x80)).paint(painter, area);
            },
            size);
        const finance_geometry::Donut donut = finance_geometry::donut(values, colours.size(), size.width(), size.height());
        double total = 0;
        for (double value : values)
            total += value;
        // Follows the arcs from the top, sampling the middle of each to stay clear of blended
        // edges. For 60 and 40 the first sweep is 0.6 of a turn, 216 degrees, so its sample lies
        // 108 degrees clockwise from the top and the next arc starts at 216.
        double angle = -std::numbers::pi / 2;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const double sweep = values.at(i) / total * 2 * std::numbers::pi;
            if (expectedColours.at(i) >= 0) {
                const QRgb pixel = image.pixel(onRing(donut, angle + sweep / 2));
                QCOMPARE(QColor(pixel).name(), colours.at(expectedColours.at(i)).name());
            }
            // Advances for skipped rows too; a zero adds no sweep, so the following arc starts
            // where the last one ended.
            angle += sweep;
        }
    }

    void withoutATotalOnlyTheTrackShows()
    {
        const QSize size(190, 190);
        const QImage image = render(
            [](QPainter &painter, const QSizeF &area) {
                FinanceDonutPainter({0, 0}, FinanceDonutPainter::segmentColours(), QColor(0, 0, 0)).paint(painter, area);
            },
            size);
        const finance_geometry::Donut donut = finance_geometry::donut({0, 0}, 5, size.width(), size.height());
        // Black at half opacity over white: a middle grey all round the ring.
        for (double angle : {0.0, 1.0, 2.5, 4.0}) {
            const QRgb pixel = image.pixel(onRing(donut, angle));
            QVERIFY2(qAbs(qRed(pixel) - 127) <= 3 && qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel),
                     qPrintable(QColor(pixel).name()));
        }
    }
};

QTEST_MAIN(TestFinancePainters)
#include "tst_finance_painters.moc"
