#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gui/checkout/checkout_catalogue.h"
#include "gui/kit/virtual_card_list.h"

// The till's picker: grid columns by width, the price column, and the kind and category filters.
namespace {

Json product(const char *id, const char *category, const char *kind)
{
    Json made{{"id", id}, {"display_name", id}, {"item_kind", kind}, {"selling_price", "10"}};
    if (category)
        made["category"] = category;
    return made;
}

std::vector<qsizetype> all(const Json &products)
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
        QTest::newRow("goods with a minimum, bargainable absent")
            << R"({"item_kind":"goods","selling_price":"150.50","minimum_price":"120"})"
            << QStringList{"KES 150.50", "Min KES 120"};
        QTest::newRow("fixed price") << R"({"item_kind":"goods","selling_price":"99","bargainable":false,"minimum_price":"90"})"
                                     << QStringList{"KES 99", "Fixed price"};
        QTest::newRow("blank minimum") << R"({"item_kind":"goods","selling_price":"5","minimum_price":" "})"
                                       << QStringList{"KES 5"};
        QTest::newRow("service never shows a second line")
            << R"({"item_kind":"service","selling_price":"500","bargainable":false,"minimum_price":"1"})"
            << QStringList{"KES 500"};
        QTest::newRow("unreadable price") << R"({"item_kind":"goods","selling_price":"abc"})"
                                          << QStringList{"No readable price"};
    }
    void priceColumn()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, lines);
        QCOMPARE(catalogueItemPrices(Json::parse(record.toStdString()), QStringLiteral("KES")), lines);
    }

    void filtersByKindAndCategory()
    {
        const Json products = Json::array({product("a", "Drinks", "goods"), product("b", "Bakery", "goods"),
                                           product("c", "Drinks", "service"), product("d", nullptr, "goods")});
        CheckoutCatalogue picker;
        picker.resize(900, 600);
        picker.show();
        picker.setProducts(products, all(products), QStringLiteral("KES"), {});
        QCOMPARE(picker.categoryChoice()->count(), 3);  // All categories, Bakery, Drinks
        QCOMPARE(picker.categoryChoice()->itemText(1), QStringLiteral("Bakery"));

        picker.kindChoice()->setCurrentIndex(2);
        Q_EMIT picker.kindChoice()->activated(2);
        QCOMPARE(picker.shownNames(), QStringList{QStringLiteral("c")});

        picker.kindChoice()->setCurrentIndex(0);
        Q_EMIT picker.kindChoice()->activated(0);
        picker.categoryChoice()->setCurrentIndex(2);
        Q_EMIT picker.categoryChoice()->activated(2);
        QCOMPARE(picker.shownNames(), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));

        // A search that leaves no Drinks falls back to all categories.
        picker.setProducts(products, {1, 3}, QStringLiteral("KES"), {});
        QCOMPARE(picker.shownNames(), (QStringList{QStringLiteral("b"), QStringLiteral("d")}));
        QCOMPARE(picker.categoryChoice()->currentIndex(), 0);

        // Products without categories: no category choice.
        picker.setProducts(products, {3}, QStringLiteral("KES"), {});
        QVERIFY(!picker.categoryChoice()->isVisibleTo(&picker));

        picker.setProducts(products, {}, QStringLiteral("KES"), {});
        QVERIFY(picker.findChild<QLabel *>()->isVisibleTo(&picker));
    }

    // A tap adds the item, unless the till is locked; the view button flips grid and list.
    void tapsAddUnlessLocked()
    {
        const Json products = Json::array({product("a", "Drinks", "goods")});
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
        tile->click();
        QCOMPARE(chosen.count(), 1);

        QCOMPARE(picker.viewButton()->toolTip(), QStringLiteral("Show compact list"));
        picker.viewButton()->click();
        QVERIFY(!picker.showsImages());
        QCOMPARE(picker.viewButton()->toolTip(), QStringLiteral("Show product images"));
    }
};

QTEST_MAIN(CheckoutCatalogueTest)
#include "tst_checkout_catalogue.moc"
