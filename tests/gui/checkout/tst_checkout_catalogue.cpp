/*
 * Checks the till's product picker alone, without a till page or a platform. Small JSON records
 * become a CompactList, and setProducts() gives the picker that list with the indexes to show,
 * which is how the tests play a search. Filters, taps and keys are then judged by the names shown,
 * the item in focus and the signals sent. Column counts and price lines are checked directly
 * through their functions, with the edge values in tables.
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "base/session/session.h"
#include "gui/checkout/checkout_catalogue.h"
#include "gui/kit/virtual_card_list.h"

// The till's picker: grid columns by width, the price column, and the kind and category filters.
namespace {

Json product(const char *id, const char *category, const char *kind)
{
    // The id doubles as the display name, so shownNames() can be compared with ids.
    Json made{{"id", id}, {"display_name", id}, {"item_kind", kind}, {"selling_price", "10"}};
    // A null category leaves the key out altogether, which is the case of a product without one.
    if (category)
        made["category"] = category;
    return made;
}

// The index list of an unfiltered search: three products give 0, 1, 2.
std::vector<qsizetype> all(const CompactList &products)
{
    std::vector<qsizetype> indexes;
    for (qsizetype i = 0; i < qsizetype(products.size()); ++i)
        indexes.push_back(i);
    return indexes;
}

}  // namespace

class CheckoutCatalogueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnsByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // The rows sit on both sides of a limit: 600 is the first width with three columns, 860
        // the last with four.
        QTest::newRow("599") << 599 << 2;
        QTest::newRow("600") << 600 << 3;
        QTest::newRow("860") << 860 << 4;
        QTest::newRow("861") << 861 << 5;
    }
    void columnsByWidth()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(CheckoutCatalogue::columnsFor(width), columns);
    }

    void priceColumn_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("lines");
        // The first line is the price and the second, if there is one, says how far it can be
        // bargained. A missing bargainable counts as bargainable, so the minimum is shown.
        QTest::newRow("goods with a minimum, bargainable absent")
            << R"({"item_kind":"goods","selling_price":"150.50","minimum_price":"120"})"
            << QStringList{"KES 150.50", "Min KES 120"};
        // A fixed price wins over the minimum of 90, which is not shown.
        QTest::newRow("fixed price") << R"({"item_kind":"goods","selling_price":"99","bargainable":false,"minimum_price":"90"})"
                                     << QStringList{"KES 99", "Fixed price"};
        // A minimum of nothing but spaces counts as no minimum.
        QTest::newRow("blank minimum") << R"({"item_kind":"goods","selling_price":"5","minimum_price":" "})"
                                       << QStringList{"KES 5"};
        QTest::newRow("service never shows a second line")
            << R"({"item_kind":"service","selling_price":"500","bargainable":false,"minimum_price":"1"})"
            << QStringList{"KES 500"};
        // The words replace the amount, so a price that cannot be read is not mistaken for zero.
        QTest::newRow("unreadable price") << R"({"item_kind":"goods","selling_price":"abc"})"
                                          << QStringList{"No readable price"};
    }
    void priceColumn()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, lines);
        QCOMPARE(catalogueItemPrices(Json::parse(record.toStdString()), QStringLiteral("KES")), lines);
    }

    // The Session's products keep category and item kind as columns; any other list is read
    // from the records' text. Both must filter alike.
    void filtersByKindAndCategory_data()
    {
        QTest::addColumn<bool>("sessionColumns");
        QTest::newRow("the Session's columns") << true;
        QTest::newRow("no columns") << false;
    }
    void filtersByKindAndCategory()
    {
        QFETCH(bool, sessionColumns);
        // Drinks holds goods and a service, so the two filters give different answers, and d has
        // no category at all.
        const Json records = Json::array({product("a", "Drinks", "goods"), product("b", "Bakery", "goods"),
                                          product("c", "Drinks", "service"), product("d", nullptr, "goods")});
        const CompactList products = CompactList::fromJson(records, sessionColumns ? Session::productColumns()
                                                                                   : CompactList::Columns{});
        CheckoutCatalogue picker;
        picker.resize(900, 600);
        picker.show();
        picker.setProducts(products, all(products), QStringLiteral("KES"), {});
        QCOMPARE(picker.categoryChoice()->count(), 3);  // All categories, Bakery, Drinks
        QCOMPARE(picker.categoryChoice()->itemText(1), QStringLiteral("Bakery"));

        // Setting the index from code does not send activated, which Qt keeps for the user's own
        // choice, so the signal is sent by hand.
        picker.kindChoice()->setCurrentIndex(2);
        Q_EMIT picker.kindChoice()->activated(2);
        QCOMPARE(picker.shownNames(), QStringList{QStringLiteral("c")});

        // The kind goes back to the first entry before the category is tried; with services still
        // chosen, Drinks would show c alone instead of a and c.
        picker.kindChoice()->setCurrentIndex(0);
        Q_EMIT picker.kindChoice()->activated(0);
        picker.categoryChoice()->setCurrentIndex(2);
        Q_EMIT picker.categoryChoice()->activated(2);
        QCOMPARE(picker.shownNames(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

        // A search that leaves no Drinks falls back to all categories.
        picker.setProducts(products, {1, 3}, QStringLiteral("KES"), {});
        // Indexes 1 and 3 are b and d, neither of them in the Drinks chosen above.
        QCOMPARE(picker.shownNames(), (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
        QCOMPARE(picker.categoryChoice()->currentIndex(), 0);

        // Products without categories: no category choice.
        picker.setProducts(products, {3}, QStringLiteral("KES"), {});
        QVERIFY(!picker.categoryChoice()->isVisibleTo(&picker));

        picker.setProducts(products, {}, QStringLiteral("KES"), {});
        // With nothing to show a label is visible instead. The lookup takes the first label found
        // in the picker.
        QVERIFY(picker.findChild<QLabel *>()->isVisibleTo(&picker));
    }

    // A new search shows its items from the first one; other changes (a refresh, a sale) keep
    // the reader's place.
    void newSearchShowsItsItemsFromTheTop()
    {
        Json records = Json::array();
        for (int i = 0; i < 80; ++i)
            records.push_back(product(qPrintable(QStringLiteral("p%1").arg(i)), "Drinks", "goods"));
        const CompactList products = CompactList::fromJson(records, Session::productColumns());
        CheckoutCatalogue picker;
        picker.resize(900, 600);
        picker.show();
        picker.setProducts(products, all(products), QStringLiteral("KES"), {});
        QScrollBar *bar = picker.list()->verticalScrollBar();
        // The scroll range is known once the cards are laid out. Setting 600 earlier would be cut
        // down to the range of that moment.
        QTRY_VERIFY(bar->maximum() > 600);
        bar->setValue(600);

        std::vector<qsizetype> fewer = all(products);
        // Sixty items must still scroll past 600, or the bar would move for lack of room and not
        // because the place was lost.
        fewer.resize(60);
        picker.setProducts(products, fewer, QStringLiteral("KES"), {});
        QCOMPARE(bar->value(), 600);

        // Called before the products it applies to: the next setProducts() goes to the top. The
        // one before it, without this call, kept 600.
        picker.showNextFromTop();
        fewer.resize(50);
        picker.setProducts(products, fewer, QStringLiteral("KES"), {});
        QCOMPARE(bar->value(), 0);
        // Going to the top gives no item the focus, so someone typing a search is not interrupted.
        QCOMPARE(picker.focusedPosition(), -1);
        QVERIFY(picker.list()->cardAt(0));
    }

    // A tap adds the item, unless the till is locked; the view button flips grid and list.
    void tapsAddUnlessLocked()
    {
        const CompactList products = CompactList::fromJson(Json::array({product("a", "Drinks", "goods")}),
                                                           Session::productColumns());
        CheckoutCatalogue picker;
        picker.resize(900, 600);
        picker.show();
        picker.setProducts(products, all(products), QStringLiteral("KES"), {});
        QSignalSpy chosen(&picker, &CheckoutCatalogue::productChosen);
        QTRY_VERIFY(picker.findChild<QPushButton *>(QStringLiteral("product-row")));
        auto *tile = picker.findChild<QPushButton *>(QStringLiteral("product-row"));
        QCOMPARE(tile->accessibleName(), QStringLiteral("a"));
        tile->click();
        QCOMPARE(chosen.count(), 1);
        picker.setLocked(true);
        // The same tile is clicked again, so the count staying at 1 is due to the lock and not to
        // another card.
        tile->click();
        QCOMPARE(chosen.count(), 1);

        // The tip names the view that a click leads to, not the one shown now.
        QCOMPARE(picker.viewButton()->toolTip(), QStringLiteral("Show compact list"));
        picker.viewButton()->click();
        QVERIFY(!picker.showsImages());
        QCOMPARE(picker.viewButton()->toolTip(), QStringLiteral("Show product images"));
    }

    // The keyboard walks the items in order, also to items far below whose cards were not built
    // until they came into view; Enter adds the one in focus; Escape, or Up on the first, hands
    // the focus back.
    void keyboardWalksTheItems_data()
    {
        QTest::addColumn<bool>("grid");
        QTest::newRow("grid") << true;
        QTest::newRow("list") << false;
    }
    void keyboardWalksTheItems()
    {
        QFETCH(bool, grid);
        Json records = Json::array();
        // Each id is the item's position as text, so the id chosen tells which position was in
        // focus.
        for (int i = 0; i < 300; ++i)
            records.push_back(product(QByteArray::number(i).constData(), "Drinks", "goods"));
        const CompactList products = CompactList::fromJson(records, Session::productColumns());
        CheckoutCatalogue picker;
        picker.resize(900, 500);
        picker.show();
        // Keys go to the widget in focus, and a window has to be on screen before focus can be
        // relied on.
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.setProducts(products, all(products), QStringLiteral("KES"), {});
        // The picker starts as a grid, so one click gives the list.
        if (!grid)
            picker.viewButton()->click();
        QStringList chosen;
        connect(&picker, &CheckoutCatalogue::productChosen, this,
                [&chosen](const Json &product) { chosen.append(json::textAt(product, "id")); });
        QSignalSpy left(&picker, &CheckoutCatalogue::leaveRequested);

        picker.focusItem(0);
        QTRY_COMPARE(picker.focusedPosition(), 0);
        // The focus widget is asked for anew at each key, because the focus moves from card to
        // card.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(left.count(), 1);

        picker.focusItem(250);
        // Item 250 is far out of view, so its card may first have to be built.
        QTRY_COMPARE(picker.focusedPosition(), 250);
        // Down goes to the next item and not to the next row, in the grid too: 250 becomes 251,
        // and two steps up give 249.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(picker.focusedPosition(), 251);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(picker.focusedPosition(), 249);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(chosen, QStringList{QStringLiteral("249")});

        picker.focusItem(299);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(picker.focusedPosition(), 299);  // the last item stays in focus
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Up on the first item gave the first request to leave, Escape gives the second.
        QCOMPARE(left.count(), 2);

        picker.setLocked(true);
        picker.focusItem(3);
        // The keypad's Enter this time, where Return was used above. The list still holds the one
        // id chosen before the lock.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(chosen.size(), 1);
    }
};

QTEST_MAIN(CheckoutCatalogueTest)
#include "tst_checkout_catalogue.moc"
