/*
 * Checks how a label picks a pictogram, what is painted for it, and how the widget showing it
 * redraws and is announced. The tests of the painter mostly need no window: they render it to an
 * image and read single pixels, or compare it with what its icon and pixmap give. Shapes are laid
 * out on a grid of 48 by 48 units that is stretched to the requested box, so an expected pixel in
 * another size comes from scaling its grid position. The widget tests need the event loop, because
 * repaints arrive there later than the call that asks for them.
 */
#include <QAccessible>
#include <QEvent>
#include <QTest>

#include "gui/kit/business_painter.h"
#include "gui/kit/business_symbol.h"

using Pictogram = BusinessPainter::Pictogram;

namespace {

// Counts the paint events a widget receives, so a test can tell a redraw from none.
class PaintCounter : public QObject {
public:
    // The widget does not own the counter. A counter declared after its widget is destroyed first,
    // and QObject then removes it from the widget's filters.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // False lets the event travel on, so the widget still paints while it is being counted.
        return false;
    }
};

// Prepares an image for QCOMPARE, which looks at format and device pixel ratio as well as at the
// pixels. Bringing both sides to one format and a ratio of 1 leaves size and pixel values as the
// difference that counts. The work is done on a copy, so the caller's image keeps its ratio.
QImage comparable(const QImage &image)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    copy.setDevicePixelRatio(1);
    return copy;
}

}  // namespace

class BusinessSymbolTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void labelWordsChooseThePictogram_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<Pictogram>("pictogram");
        QTest::newRow("checkout") << "Checkout" << Pictogram::Till;
        // Both "sale" and "report" have a pictogram of their own, so this row fixes which one
        // wins. The other "before" rows do the same for their pairs, and reordering the word
        // checks in the painter would break them.
        QTest::newRow("sale before report") << "Sales report" << Pictogram::Till;
        // Words are found anywhere in the label, not just at its start: "Wholesale" contains
        // "sale".
        QTest::newRow("word inside a word") << "Wholesale" << Pictogram::Till;
        QTest::newRow("upper case report") << "PROFIT REPORT" << Pictogram::Chart;
        QTest::newRow("customer before deliveries") << "Customer deliveries" << Pictogram::People;
        QTest::newRow("memberships") << "Memberships" << Pictogram::People;
        QTest::newRow("transfer before stock") << "Stock transfers" << Pictogram::Truck;
        QTest::newRow("delivery dispatch") << "Delivery dispatch" << Pictogram::Truck;
        QTest::newRow("room before service") << "Room service" << Pictogram::Shopfront;
        QTest::newRow("branches") << "branches" << Pictogram::Shopfront;
        QTest::newRow("payment before loyalty") << "Loyalty payments" << Pictogram::Wallet;
        QTest::newRow("approved prices") << "Approved prices" << Pictogram::Wallet;
        QTest::newRow("loyalty alone") << "Loyalty" << Pictogram::Gift;
        QTest::newRow("restocking") << "Restocking" << Pictogram::Parcel;
        // These three rows differ in case alone and must all give the parcel.
        QTest::newRow("Goods") << "Goods" << Pictogram::Parcel;
        QTest::newRow("GOODS") << "GOODS" << Pictogram::Parcel;
        QTest::newRow("goods") << "goods" << Pictogram::Parcel;
        QTest::newRow("Service") << "Service" << Pictogram::Toolbox;
        QTest::newRow("service desk") << "Service desk" << Pictogram::Toolbox;
        // A label with no known word falls back to the document, and so does an empty one.
        QTest::newRow("unknown words") << "Wines & spirits" << Pictogram::Document;
        QTest::newRow("empty") << "" << Pictogram::Document;
    }
    void labelWordsChooseThePictogram()
    {
        QFETCH(QString, label);
        QFETCH(Pictogram, pictogram);
        QCOMPARE(BusinessPainter::pictogramFor(label), pictogram);
        // The static lookup and a constructed painter must agree on the same label.
        QCOMPARE(BusinessPainter(label).pictogram(), pictogram);
    }

    void newPainterRepaintsOnlyForAnotherLabel_data()
    {
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("repaint");
        QTest::newRow("same label") << "Goods" << "Goods" << false;
        QTest::newRow("both empty") << "" << "" << false;
        QTest::newRow("other label") << "Goods" << "Service" << true;
        // Both labels give the parcel, yet a repaint is expected: the decision rests on the exact
        // label text and not on the pictogram it leads to.
        QTest::newRow("same pictogram, other text") << "Goods" << "goods" << true;
    }
    void newPainterRepaintsOnlyForAnotherLabel()
    {
        QFETCH(QString, drawn);
        QFETCH(QString, next);
        QFETCH(bool, repaint);
        QCOMPARE(BusinessPainter(next).shouldRepaint(BusinessPainter(drawn)), repaint);
    }

    void widgetRedrawsOnlyWhenLabelOrSizeChanges()
    {
        BusinessSymbol symbol(QStringLiteral("Goods"), 48);
        symbol.show();
        QVERIFY(QTest::qWaitForWindowExposed(&symbol));
        PaintCounter paints(&symbol);
        const QImage parcel = symbol.grab().toImage();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Showing and grabbing the widget paint it too, so counting starts from zero once pending
        // events have been handled.
        paints.count = 0;

        symbol.setLabel(QStringLiteral("Goods"));
        QCoreApplication::processEvents();
        // Setting the label it already has must not schedule a paint, even after the event loop
        // has run.
        QCOMPARE(paints.count, 0);

        symbol.setLabel(QStringLiteral("Service"));
        // The repaint is delivered by the event loop after setLabel returns, so the check is
        // retried until it arrives.
        QTRY_COMPARE(paints.count, 1);
        QCOMPARE(symbol.pictogram(), Pictogram::Toolbox);
        QVERIFY(symbol.grab().toImage() != parcel);

        symbol.resize(64, 64);
        QTRY_VERIFY(paints.count >= 2);
    }

    // One pixel deep inside the last shape covering it, per pictogram, on the 48-pixel grid.
    void shapesLandWhereTheGridPutsThem_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QPoint>("pixel");
        QTest::addColumn<QRgb>("colour");
        // The image is 48 pixels wide and high, so one grid unit is one pixel here. The expected
        // colours are opaque and exact, which is why the points must stay clear of smoothed edges.
        QTest::newRow("till screen") << "Till" << QPoint(12, 22) << QRgb(0xFF4A89E8);
        QTest::newRow("chart tall bar") << "Report" << QPoint(32, 20) << QRgb(0xFFEFB44F);
        QTest::newRow("people second body") << "Staff" << QPoint(34, 35) << QRgb(0xFF22B7AA);
        QTest::newRow("people hair arc") << "Staff" << QPoint(15, 7) << QRgb(0xFF203C55);
        QTest::newRow("truck wheel hub") << "Transfer" << QPoint(12, 36) << QRgb(0xFFF5FBFF);
        QTest::newRow("shop door") << "Branch" << QPoint(30, 30) << QRgb(0xFF203C55);
        QTest::newRow("shop odd stripe") << "Branch" << QPoint(19, 19) << QRgb(0xFFB6EEE1);
        QTest::newRow("wallet clasp") << "Expense" << QPoint(41, 30) << QRgb(0xFF203C55);
        QTest::newRow("gift ribbon") << "Reward" << QPoint(23, 35) << QRgb(0xFFEFB44F);
        QTest::newRow("gift bow outline") << "Reward" << QPoint(12, 11) << QRgb(0xFFEFB44F);
        QTest::newRow("parcel right side") << "Stock" << QPoint(38, 28) << QRgb(0xFFB87B3F);
        QTest::newRow("toolbox latch") << "Repair" << QPoint(23, 30) << QRgb(0xFFEFB44F);
        QTest::newRow("document badge") << "Notes" << QPoint(17, 14) << QRgb(0xFF22B7AA);
        QTest::newRow("outside every shape") << "Notes" << QPoint(2, 2) << QRgb(0x00000000);
    }
    void shapesLandWhereTheGridPutsThem()
    {
        QFETCH(QString, label);
        QFETCH(QPoint, pixel);
        QFETCH(QRgb, colour);
        const QImage image = BusinessPainter(label).image(QSize(48, 48));
        // Compared as hexadecimal text so that a failure prints a readable colour, such as
        // ff4a89e8 in place of a long decimal number. The fully transparent pixel reads as 0.
        QCOMPARE(QString::number(image.pixel(pixel), 16), QString::number(colour, 16));
    }

    void everyPictogramStandsOnATranslucentShadow()
    {
        // Below the document nothing but the shadow is drawn.
        const QImage image = BusinessPainter(QString()).image(QSize(48, 48));
        const QColor shadow = image.pixelColor(24, 43);
        // 0x20 is 32 of 255, so alpha values from 30 to 34 pass. The margin leaves room for
        // rounding when translucent colours are blended.
        QVERIFY2(qAbs(shadow.alpha() - 0x20) <= 2, qPrintable(shadow.name(QColor::HexArgb)));
        QVERIFY(shadow.blue() > shadow.red());
    }

    void nonSquareBoxStretchesThePictogram()
    {
        // The document's badge sits at x 13..22 of 48: twice as far right in a box twice as wide.
        const QImage wide = BusinessPainter(QString()).image(QSize(96, 48));
        // Column 35 of 96 is 17.5 on the grid, inside the badge. Column 17 below is 8.5, left of
        // the badge, so it must show the colour around it. Keeping the proportions and centring
        // the drawing would fail here.
        QCOMPARE(wide.pixel(35, 14), QRgb(0xFF22B7AA));
        QCOMPARE(wide.pixel(17, 14), QRgb(0xFFF5FBFF));
    }

    void iconPaintsTheSamePictogramAtAnySize_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("small row") << 16 << 1.0;
        QTest::newRow("till list") << 40 << 1.0;
        // A side of 40 at ratio 2 must give 80 by 80 real pixels, drawn at that size and not
        // enlarged from 40.
        QTest::newRow("till list, dense screen") << 40 << 2.0;
        QTest::newRow("large") << 96 << 1.0;
    }
    void iconPaintsTheSamePictogramAtAnySize()
    {
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        const BusinessPainter painter(QStringLiteral("Customers"));
        const QPixmap fromIcon = painter.icon().pixmap(QSize(side, side), ratio);
        QCOMPARE(fromIcon.size(), QSize(side, side) * ratio);
        // Same pixels as a direct rendering, transparent around the shapes.
        QCOMPARE(comparable(fromIcon.toImage()),
                 comparable(painter.image(QSize(side, side), ratio)));
        QCOMPARE(qAlpha(fromIcon.toImage().pixel(0, 0)), 0);
    }

    void pixmapHonoursTheDevicePixelRatio()
    {
        const QPixmap pixmap = BusinessPainter(QStringLiteral("Goods")).pixmap(QSize(40, 40), 2.0);
        QCOMPARE(pixmap.size(), QSize(80, 80));
        QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(40, 40));
        // The pixmap has 80 real pixels for 48 grid units, so (64, 47) is about (38.4, 28.2) on
        // the grid, the spot the "parcel right side" row reads at (38, 28).
        QCOMPARE(pixmap.toImage().pixel(64, 47), QRgb(0xFFB87B3F));  // parcel's right side
    }

    void announcedAsAnImageNamedByItsLabel()
    {
        BusinessSymbol symbol(QStringLiteral("Goods"), 40);
        QCOMPARE(symbol.sizeHint(), QSize(40, 40));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&symbol);
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Graphic);
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Goods"));
        symbol.setLabel(QStringLiteral("Service"));
        // The interface obtained before the change is asked again, so the name has to be read from
        // the current label and not stored when the interface was made.
        QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Service"));
    }
};

QTEST_MAIN(BusinessSymbolTest)
#include "tst_business_symbol.moc"
