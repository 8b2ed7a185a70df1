/*
 * Checks the symbols that stand for pages and the font that draws them. Two lookups are tested
 * from tables: financePageIcon matches the whole key, pageIcon the last part of a path, and they
 * give different symbols for some of the same pages. The remaining tests go from symbol to screen:
 * each symbol needs a glyph in the shipped font, and a painted icon must have the colour asked
 * for.
 */
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>
#include <QTest>

#include "base/util/assets.h"
#include "print/fonts/icon_font.h"
#include "base/session/page_icons.h"

// Lets Symbol travel in a QVariant, which the test table's columns and QFETCH need. It has to
// stand before the first use as a column type.
Q_DECLARE_METATYPE(Symbol)

class PageIconsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Keys match whatever their case, and several pages may share a symbol. A key without an entry
    // gets DashboardTiles, which the rows from "m-pesa requests unlisted" on pin down.
    void financeIcons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Symbol>("symbol");
        QTest::newRow("checkout any case") << "Checkout" << Symbol::ShoppingCart;
        QTest::newRow("upper case") << "DASHBOARD" << Symbol::DashboardTiles;
        QTest::newRow("catalogue studio") << "Catalogue studio" << Symbol::GridOfFourSquares;
        QTest::newRow("purchases basket") << "purchases" << Symbol::ShoppingBasket;
        QTest::newRow("reports bar chart") << "Reports" << Symbol::BarChart;
        QTest::newRow("audit") << "audit" << Symbol::History;
        QTest::newRow("staff activity title") << "Staff activity" << Symbol::History;
        QTest::newRow("delivery lorry") << "Delivery dispatch" << Symbol::DeliveryLorry;
        QTest::newRow("suppliers lorry") << "suppliers" << Symbol::DeliveryLorry;
        QTest::newRow("membership classes badge") << "Membership classes" << Symbol::NameBadge;
        QTest::newRow("prepaid wallet") << "Customer prepaid balances" << Symbol::Wallet;
        QTest::newRow("returnables box") << "Returnable containers" << Symbol::StorageBox;
        QTest::newRow("rooms") << "Rooms & accommodation" << Symbol::Bed;
        QTest::newRow("serials") << "Stock serials" << Symbol::QrCode;
        QTest::newRow("production") << "Production" << Symbol::Factory;
        QTest::newRow("account") << "Account" << Symbol::SinglePerson;
        QTest::newRow("m-pesa requests unlisted")
            << "M-Pesa payment requests" << Symbol::DashboardTiles;
        QTest::newRow("m-pesa configuration unlisted")
            << "M-Pesa configuration" << Symbol::DashboardTiles;
        QTest::newRow("erp unlisted") << "ERP workspace" << Symbol::DashboardTiles;
        QTest::newRow("liquor unlisted") << "Wines & spirits" << Symbol::DashboardTiles;
        // The slash is not treated as a separator here: "api/products" is looked up whole and not
        // found. pageIcon below does split such keys.
        QTest::newRow("no path handling") << "api/products" << Symbol::DashboardTiles;
        QTest::newRow("empty") << "" << Symbol::DashboardTiles;
    }
    void financeIcons()
    {
        QFETCH(QString, key);
        QFETCH(Symbol, symbol);
        QCOMPARE(financePageIcon(key), symbol);
    }

    // Here the part after the last slash is looked up, ignoring case: "/api/refunds" is read as
    // "refunds". Checkout and purchases deliberately differ from the finance table, so the two
    // lookups cannot be swapped.
    void recordIcons_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<Symbol>("symbol");
        QTest::newRow("stock any case") << "Stock" << Symbol::Warehouse;
        QTest::newRow("checkout register") << "checkout" << Symbol::CashRegister;
        QTest::newRow("purchases cart") << "purchases" << Symbol::ShoppingCart;
        QTest::newRow("reports insights") << "Reports" << Symbol::Insights;
        QTest::newRow("last path part") << "/api/refunds" << Symbol::ClipboardReturn;
        QTest::newRow("nested path") << "records/Shifts" << Symbol::Clock;
        // Nothing follows the last slash, so the looked-up part is empty and the fallback is
        // returned, not the symbol for products.
        QTest::newRow("trailing slash") << "products/" << Symbol::DashboardTiles;
        QTest::newRow("desk page") << "Service desk" << Symbol::DashboardTiles;
        // The finance lookup knows this title and answers History; this one does not.
        QTest::newRow("staff activity title") << "Staff activity" << Symbol::DashboardTiles;
    }
    void recordIcons()
    {
        QFETCH(QString, key);
        QFETCH(Symbol, symbol);
        QCOMPARE(pageIcon(key), symbol);
    }

    // A code point the shipped font lacks would draw nothing; every symbol must have a glyph.
    void everySymbolHasAGlyph()
    {
        // The file is checked first, with its path as the message, so that a missing font is not
        // mistaken for missing glyphs.
        QVERIFY2(QFileInfo::exists(Assets::iconFont()), qPrintable(Assets::iconFont()));
        QVERIFY(IconFont::isAvailable());
        // QRawFont reads this one file and does no font merging, so a system font cannot stand in
        // for a missing glyph.
        const QRawFont font(Assets::iconFont(), 24);
        QVERIFY(font.isValid());
        for (Symbol symbol : symbols::all()) {
            QVERIFY2(font.supportsCharacter(uint(symbols::codePoint(symbol))),
                     qPrintable(symbols::materialName(symbol)));
        }
    }

    void iconsPaintInTheirColour()
    {
        const QColor teal(0x9E, 0xDF, 0xE5);
        const QImage picture = IconFont::icon(Symbol::ShoppingCart, teal).pixmap(48).toImage();
        int painted = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Glyph edges are smoothed and partly transparent, which can shift their stored
                // colour by rounding. Fully opaque pixels must match exactly.
                if (pixel.alpha() == 255) {
                    ++painted;
                    QCOMPARE(pixel.rgb(), teal.rgb());
                }
            }
        }
        // The loop would also pass on an empty picture, so a least amount of paint is required: 48
        // * 48 / 10 is 230 in whole numbers, hence at least 231 opaque pixels.
        QVERIFY2(painted > 48 * 48 / 10, qPrintable(QString::number(painted)));
    }
};

QTEST_MAIN(PageIconsTest)
#include "tst_page_icons.moc"
