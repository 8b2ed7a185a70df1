/*
 * Exercises the model without a view, over a small fixed catalogue. The model does not own the
 * ticks: it asks one callback whether a product id is ticked and tells the other about a change,
 * so the tests supply both and can inspect the result from outside.
 */
#include <QSet>
#include <QTest>

#include "gui/service/product_tick_model.h"

// The job form's product ticks over the catalogue: what a search lets through, and that a tick
// on a narrowed list reaches the product of that row.
class ProductTickModelTest : public QObject {
    Q_OBJECT

    static CompactList catalogue()
    {
        return CompactList::fromJson(Json::parse(R"([
            {"id": "p-1", "name": "Kettle 2L", "sku": "K-2", "category": "Kitchen", "selling_price": "2500.00"},
            {"id": "p-2", "name": "Kettle Descaler", "sku": "DS-1", "selling_price": "300.00"},
            {"id": "p-3", "name": "Mop", "sku": "CL-9", "selling_price": "450.00"}
        ])"));
    }

    // Collects the ids row by row, so comparing them checks the order as well as the selection.
    static QStringList shownIds(const ProductTickModel &model)
    {
        QStringList ids;
        for (int row = 0; row < model.rowCount(); ++row)
            ids << model.index(row).data(ProductTickModel::ProductIdRole).toString();
        return ids;
    }

private Q_SLOTS:
    void searchNarrowsTheTicks_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("nothing typed") << "" << QStringList{"p-1", "p-2", "p-3"};
        QTest::newRow("a word of two names") << "kettle" << QStringList{"p-1", "p-2"};
        // Each word must be found, in either order and whatever the case: "2l" is in the name of
        // p-1 but nowhere in p-2, so only p-1 is left.
        QTest::newRow("words in any order") << "2l KETTLE" << QStringList{"p-1"};
        QTest::newRow("SKU") << "ds-1" << QStringList{"p-2"};
        QTest::newRow("category") << "kitchen" << QStringList{"p-1"};
        QTest::newRow("no match") << "tea" << QStringList{};
    }
    void searchNarrowsTheTicks()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        // Ticks play no part here: nothing is ever ticked and changes are ignored.
        ProductTickModel model([](const QString &) { return false; }, [](const QString &, bool) {});
        model.setProducts(catalogue());
        model.setFilter(query);
        QCOMPARE(shownIds(model), shown);
    }

    void tickOnANarrowedListReachesItsProduct()
    {
        // Both callbacks hold this set by reference, so it is declared before the model and
        // outlives it.
        QSet<QString> ticked;
        ProductTickModel model([&ticked](const QString &id) { return ticked.contains(id); },
                               [&ticked](const QString &id, bool on) {
                                   if (on)
                                       ticked.insert(id);
                                   else
                                       ticked.remove(id);
                               });
        model.setProducts(catalogue());
        model.setFilter(QStringLiteral("mop"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Mop"));
        QCOMPARE(model.index(0).data(ProductTickModel::SubtitleRole).toString(), QStringLiteral("Price 450.00"));
        // Row 0 of the narrowed list is the mop, so p-3 must be ticked and not p-1, which is row 0
        // of the full list.
        QVERIFY(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(ticked, QSet<QString>{"p-3"});
        model.setFilter(QString());
        // With the filter cleared the same product is at row 2, and its tick has stayed with it.
        QCOMPARE(model.index(2).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.index(0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));

        model.setEditable(false);
        // Row 0 is now p-1, so a tick that got through would show up as a second id in the set.
        QVERIFY(!model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(ticked, QSet<QString>{"p-3"});
    }
};

QTEST_MAIN(ProductTickModelTest)
#include "tst_product_tick_model.moc"
