/*
 * Checks which products a restocking list names, how much it says to buy and which source it gives
 * for the cost, then the order of the list and its copied text. The table test sends one product
 * in one branch through recommendOne, which builds the product, stock and branch arrays that
 * recommendStock takes. The sorting and text tests build their own arrays, since they need several
 * products or branches.
 */
#include <QLocale>
#include <QtTest>

#include "base/catalogue/restocking.h"

namespace {

// One product in one branch, with the given product and stock fields (a stock of null: no row).
Json recommendOne(const QByteArray &product, const QByteArray &stock, int multiplier)
{
    // The base product has no reorder level and no buying price, so a case that leaves one out
    // tests a missing field.
    Json item = Json::parse(R"({"id": "p", "name": "Tea", "sku": "T1", "unit": "pc"})");
    // update() adds new keys and overwrites equal ones, so the text of a case must be a JSON
    // object.
    item.update(Json::parse(product.toStdString()));
    Json rows = Json::array();
    // An empty text leaves the stock array empty, which is a different input from a row with
    // quantity 0.
    if (!stock.isEmpty()) {
        Json row = Json::parse(R"({"branch": "b", "product": "p"})");
        row.update(Json::parse(stock.toStdString()));
        rows.push_back(row);
    }
    // Json::array makes a list of one element for certain; plain braces around a single value can
    // be taken as a copy of that value.
    return restocking::recommendStock(Json::array({item}), rows, Json::parse(R"([{"id": "b", "name": "Main"}])"), multiplier);
}

}  // namespace

class RestockingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test. The default locale is shared by the whole process, so
    // numbers formatted with it do not depend on the machine's settings.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // Each case: product fields, stock fields, multiplier, then the target and purchase (or -1
    // for "not listed"), the cost and its source.
    void recommendations_data()
    {
        // The values in each row below must follow this column order and have these exact types,
        // which is why targets are written 10.0 and not 10.
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QByteArray>("stock");
        QTest::addColumn<int>("multiplier");
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("buy");
        QTest::addColumn<QString>("source");

        const QString price = QStringLiteral("Product buying price");
        const QString average = QStringLiteral("Average stock cost");
        const QString missing = QStringLiteral("Buying cost missing");
        // Stock equal to the level is already low: the target is 2 × 5 = 10, and with 5 in hand 5
        // are bought.
        QTest::newRow("at the level") << QByteArray(R"({"reorder_level": "5", "buying_price": "2"})")
                                      << QByteArray(R"({"quantity": "5"})") << 2 << 10.0 << 5.0 << price;
        // 6 is above the level of 5, so nothing is listed even though a target of 10 would exceed
        // the stock.
        QTest::newRow("above the level") << QByteArray(R"({"reorder_level": "5"})") << QByteArray(R"({"quantity": "6"})")
                                         << 2 << -1.0 << -1.0 << QString();
        // A level of 0 still gives a target: 2 is what the multiplier 2 gives for a level of 1.
        QTest::newRow("zero level, empty") << QByteArray(R"({"reorder_level": "0"})") << QByteArray(R"({"quantity": "0"})")
                                           << 2 << 2.0 << 2.0 << missing;
        // Unreadable text counts as a level of 0, so the result equals the case above. The
        // quantity is a JSON number here and text there.
        QTest::newRow("level not a number") << QByteArray(R"({"reorder_level": "lots"})") << QByteArray(R"({"quantity": 0})")
                                            << 2 << 2.0 << 2.0 << missing;
        // The stock of 1 is compared with the real level 0. Comparing it with the 1 used for the
        // target would list the product.
        QTest::newRow("zero level, one left") << QByteArray(R"({"reorder_level": 0})") << QByteArray(R"({"quantity": "1"})")
                                              << 2 << -1.0 << -1.0 << QString();
        // What is owed is bought on top of the target: 1 − (−3) = 4.
        QTest::newRow("negative balance") << QByteArray(R"({"reorder_level": "0"})") << QByteArray(R"({"quantity": "-3"})")
                                          << 1 << 1.0 << 4.0 << missing;
        // Without a row the stock counts as 0, so the whole target of 3 × 4 = 12 is bought.
        QTest::newRow("no stock row") << QByteArray(R"({"reorder_level": "4"})") << QByteArray() << 3 << 12.0 << 12.0 << missing;
        // A buying price of 0 counts as no price, so the average cost of the stock row is the next
        // choice.
        QTest::newRow("average cost") << QByteArray(R"({"reorder_level": "2", "buying_price": "0"})")
                                      << QByteArray(R"({"quantity": "1", "average_cost": "12.5"})") << 1 << 2.0 << 1.0 << average;
        // Some number parsers accept these words. Ordered comparisons with NaN are false, so
        // letting one through would upset the test against the level.
        QTest::newRow("NaN and infinite text count 0")
            << QByteArray(R"({"reorder_level": "NaN", "buying_price": "inf"})")
            << QByteArray(R"({"quantity": "-Infinity", "average_cost": "nan"})") << 2 << 2.0 << 2.0 << missing;
        // Archived products and services are left out although a stock of 0 is below their level
        // of 5.
        QTest::newRow("archived") << QByteArray(R"({"reorder_level": "5", "archived": true})")
                                  << QByteArray(R"({"quantity": "0"})") << 2 << -1.0 << -1.0 << QString();
        QTest::newRow("service") << QByteArray(R"({"reorder_level": "5", "item_kind": "service"})")
                                 << QByteArray(R"({"quantity": "0"})") << 2 << -1.0 << -1.0 << QString();
    }
    void recommendations()
    {
        QFETCH(QByteArray, product);
        QFETCH(QByteArray, stock);
        QFETCH(int, multiplier);
        QFETCH(double, target);
        QFETCH(double, buy);
        QFETCH(QString, source);
        const Json list = recommendOne(product, stock, multiplier);
        // A negative target stands for "not listed". The return is needed because there is no
        // first entry to read.
        if (target < 0) {
            QVERIFY(list.empty());
            return;
        }
        // A failed QCOMPARE leaves the function, so an empty list is not indexed below.
        QCOMPARE(list.size(), std::size_t(1));
        QCOMPARE(list[0]["target"].get<double>(), target);
        QCOMPARE(list[0]["buy"].get<double>(), buy);
        QCOMPARE(QString::fromStdString(list[0]["cost_source"].get<std::string>()), source);
    }

    void sortsByBalanceThenCodeUnits_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("Apple, banana") << "banana" << "Apple" << QStringList{"Apple", "banana"};
        // This row tells code unit order from alphabetical order: "B" is 66 and "a" is 97, so
        // Banana comes first.
        QTest::newRow("Banana, apple") << "apple" << "Banana" << QStringList{"Banana", "apple"};
    }
    void sortsByBalanceThenCodeUnits()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, order);
        const Json products = Json{
            Json{{"id", "1"}, {"name", first.toStdString()}, {"reorder_level", "5"}},
            Json{{"id", "2"}, {"name", second.toStdString()}, {"reorder_level", "5"}},
            Json{{"id", "3"}, {"name", "Aardvark feed"}, {"display_name", "Zebra feed"}, {"reorder_level", "5"}},
        };
        // Products 1 and 2 have no row and count as 0, so the balance of −1 puts product 3 first.
        // By name alone "Zebra feed" would land between the other two in both cases.
        const Json stock = Json::parse(R"([{"branch": "b", "product": "3", "quantity": "-1"}])");
        const Json list = restocking::recommendStock(products, stock, Json::parse(R"([{"id": "b", "name": "Main"}])"), 2);
        QStringList names;
        for (const Json &entry : list)
            names << QString::fromStdString(entry["product"].get<std::string>());
        QCOMPARE(names, QStringList{"Zebra feed"} + order);
    }

    void copiedText()
    {
        const Json products = Json::parse(R"([
            {"id": "1", "name": "Milk", "sku": "M1", "unit": "l", "reorder_level": "10", "buying_price": "1234.5"},
            {"id": "2", "name": "Salt", "sku": "S1", "reorder_level": "3", "buying_price": null}
        ])");
        // Branch c holds 40 of both products, above the levels 10 and 3, so the text has no line
        // for Airport.
        const Json stock = Json::parse(R"([{"branch": "b", "product": "1", "quantity": "2.5"},
                                           {"branch": "b", "product": "2", "quantity": "1"},
                                           {"branch": "c", "product": "1", "quantity": "40"},
                                           {"branch": "c", "product": "2", "quantity": "40"}])");
        const Json branches = Json::parse(R"([{"id": "b", "name": "Main"}, {"id": "c", "name": "Airport"}])");
        // The multiplier goes to both calls: recommend() computes the amounts with it and
        // copyText() prints it in the heading.
        const QList<restocking::Recommendation> list =
            restocking::recommend(restocking::Facts::of(products, stock, branches), 2);
        // Milk needs 2 × 10 − 2.5 = 17.5, and 17.5 × 1234.5 = 21,603.75. Salt needs 2 × 3 − 1 = 5
        // and comes first because its balance of 1 is lower. Its missing unit leaves a blank
        // before the semicolon, and its missing cost keeps it out of the subtotal but in the
        // count.
        QCOMPARE(restocking::copyText(list, 2),
                 QStringLiteral("TAVOLY POS restocking list\n"
                                "Target: 2 × reorder level\n"
                                "Main · Salt (S1): buy 5 ; estimated cost 0.00 (Buying cost missing)\n"
                                "Main · Milk (M1): buy 17.5 l; estimated cost 21,603.75 (Product buying price)\n"
                                "Known-cost subtotal: 21,603.75; 1 items need buying costs."));
        QCOMPARE(restocking::copyText({}, 3), QStringLiteral("TAVOLY POS restocking list\nTarget: 3 × reorder level\n"
                                                             "Known-cost subtotal: 0.00; 0 items need buying costs."));
    }
};

QTEST_GUILESS_MAIN(RestockingTest)
#include "tst_restocking.moc"
