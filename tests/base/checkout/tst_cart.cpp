/*
 * Checks the cart, its lines and the editing of one line. A cart holds one line per product id in
 * the order they were first added, and adding a product again raises the quantity and leaves the
 * rest of the line alone. A LineEdit starts from a product and a line: chooseUnit() returns the
 * price text for a unit, and apply() checks the typed texts and returns the finished line, which
 * the caller stores. Bad input is refused by an exception, while a fixed cart answers false.
 */
#include <QTest>

#include "base/checkout/cart.h"
#include "base/checkout/line_edit.h"

namespace {

// The ids and factors are partly numbers and partly text, so the tests cover both forms. The
// numeric ids 7 and 31 are looked up as "7" and "31" later.
Json soda()
{
    return Json::parse(R"({"id": 7, "display_name": "Soda 500ml", "name": "soda",
        "selling_price": "50", "tax_rate": "16", "tax_inclusive": true, "unit": "bottle",
        "sale_units": [{"id": 31, "label": "Crate of 6", "factor": "6"},
                       {"id": "32", "label": "Half crate", "factor": 3}]})");
}

// Has no display_name, no unit and no sale units, and its tax_inclusive is the text "true", not
// the JSON value.
Json rice()
{
    return Json::parse(R"({"id": "r1", "name": "Rice 1kg", "selling_price": 150.5,
        "tax_rate": 0, "tax_inclusive": "true"})");
}

}  // namespace

class CartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addingTwiceKeepsOneLineAtItsFirstPrice()
    {
        Cart cart;
        QVERIFY(cart.add(soda()));
        Json repriced = soda();
        // The second add brings a new price of 55, but the line keeps the 50 it started with.
        repriced["selling_price"] = "55";
        QVERIFY(cart.add(repriced));
        QVERIFY(cart.add(rice()));

        // Three adds make two lines, because the two sodas share the id 7.
        QCOMPARE(cart.size(), 2);
        QCOMPARE(cart.entries()[0].productId, QStringLiteral("7"));
        const CartLine &line = *cart.find(QStringLiteral("7"));
        QCOMPARE(line.name, QStringLiteral("Soda 500ml"));
        QCOMPARE(line.quantity, Decimal(2));
        QCOMPARE(line.price, Decimal(50));
        QCOMPARE(line.taxRate, Decimal(16));
        QVERIFY(line.taxInclusive);
        QCOMPARE(line.subtitle(), QStringLiteral("2 x 50"));

        const CartLine &second = *cart.find(QStringLiteral("r1"));
        QCOMPARE(second.name, QStringLiteral("Rice 1kg"));  // no display_name
        QCOMPARE(second.price, Decimal::parse("150.5"));
        QVERIFY(!second.taxInclusive);  // only the value true counts
    }

    void addingKeepsUnitRuleAndStaff()
    {
        Cart cart;
        cart.add(soda());
        CartLine &line = *cart.find(QStringLiteral("7"));
        // These are values chosen for this sale. A second add must raise the quantity without
        // putting back the product's price of 50.
        line.saleUnit = QStringLiteral("31");
        line.price = Decimal(300);
        line.priceRule = Json{{"id", "bulk-6"}};
        line.setServiceStaff(QStringLiteral("s1"), QStringLiteral("Jane"));
        cart.add(soda());

        const CartLine &after = *cart.find(QStringLiteral("7"));
        QCOMPARE(after.quantity, Decimal(2));
        QCOMPARE(after.price, Decimal(300));
        QCOMPARE(after.saleUnit, std::optional<QString>(QStringLiteral("31")));
        // The extra parentheses are needed: the preprocessor would split the macro argument at the
        // comma inside the braces.
        QVERIFY(after.priceRule == (Json{{"id", "bulk-6"}}));
        QCOMPARE(after.subtitle(), QStringLiteral("2 x 300 · Jane"));
    }

    void productWithBadNumbersIsRefusedByName_data()
    {
        QTest::addColumn<QByteArray>("product");
        QTest::addColumn<QString>("message");
        // A comma is refused; it is not taken as a decimal point or a thousands separator.
        QTest::newRow("price text") << QByteArray(R"({"id":"a","name":"Tea","selling_price":"12,50","tax_rate":"0"})")
                                    << "The selling price of \"Tea\" is not a valid number: \"12,50\".";
        QTest::newRow("price missing") << QByteArray(R"({"id":"a","name":"Tea","tax_rate":"0"})")
                                       << "The selling price of \"Tea\" is missing or not a number.";
        // A null is reported like a missing field, not like unreadable text.
        QTest::newRow("tax rate null") << QByteArray(R"({"id":"a","name":"Tea","selling_price":"1","tax_rate":null})")
                                       << "The tax rate of \"Tea\" is missing or not a number.";
        // The id is the key of a line, so a product without one has no place in the cart.
        QTest::newRow("no id") << QByteArray(R"({"name":"Tea","selling_price":"1","tax_rate":"0"})")
                               << "\"Tea\" has no product id and cannot be sold.";
    }
    void productWithBadNumbersIsRefusedByName()
    {
        QFETCH(QByteArray, product);
        QFETCH(QString, message);
        Cart cart;
        // With one line already there, the size of 1 at the end shows that the refused product
        // left nothing behind.
        cart.add(rice());
        try {
            cart.add(Json::parse(product.toStdString()));
            QFAIL("expected a failure");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), message);
        }
        QCOMPARE(cart.size(), 1);
    }

    void putReplacesInPlaceAndRemoveKeepsOrder()
    {
        Cart cart;
        for (const char *id : {"a", "b", "c"}) {
            CartLine line;
            line.name = QString::fromLatin1(id);
            line.quantity = Decimal(1);
            cart.put(QString::fromLatin1(id), line);
        }
        CartLine replacement;
        replacement.name = QStringLiteral("A2");
        // The id is already in the cart, so the new line takes the old one's place and stays
        // first.
        cart.put(QStringLiteral("a"), replacement);
        // remove() tells whether it took a line out, so the second call for the same id gives
        // false.
        QVERIFY(cart.remove(QStringLiteral("b")));
        QVERIFY(!cart.remove(QStringLiteral("b")));

        QStringList order;
        for (const CartEntry &entry : cart)
            order << entry.line.name;
        QCOMPARE(order, (QStringList{"A2", "c"}));
        // The line of c has moved from third to second place, and the lookup by id must still find
        // it.
        QCOMPARE(cart.find(QStringLiteral("c"))->name, QStringLiteral("c"));
    }

    void fixedCartRefusesAddAndRemove()
    {
        Cart cart;
        cart.add(rice());
        // The rice goes in before this, because a fixed cart takes no more products.
        cart.setFixed(true);
        QVERIFY(!cart.add(soda()));
        // A product already in the cart is refused as well, so its quantity stays 1.
        QVERIFY(!cart.add(rice()));
        QVERIFY(!cart.remove(QStringLiteral("r1")));
        QCOMPARE(cart.size(), 1);
        QCOMPARE(cart.find(QStringLiteral("r1"))->quantity, Decimal(1));
    }

    void unitChoicesStartWithTheBaseUnit()
    {
        Cart cart;
        cart.add(soda());
        LineEdit edit(soda(), *cart.find(QStringLiteral("7")));
        // The base unit comes first with an empty value, followed by the two sale units.
        QCOMPARE(edit.units().size(), 3);
        QCOMPARE(edit.units()[0].value, QString());
        QCOMPARE(edit.units()[0].label, QStringLiteral("bottle"));
        QCOMPARE(edit.units()[1].value, QStringLiteral("31"));
        QCOMPARE(edit.units()[1].label, QStringLiteral("Crate of 6"));
        QCOMPARE(edit.unit(), QString());

        // Without a unit name in the product the base entry gets a general label.
        Json unnamed = soda();
        unnamed.erase("unit");
        QCOMPARE(LineEdit(unnamed, *cart.find(QStringLiteral("7"))).units()[0].label,
                 QStringLiteral("Base unit"));
        // A product without sale units has nothing to choose, so not even the base unit is listed.
        QVERIFY(LineEdit(rice(), CartLine()).units().isEmpty());
    }

    void sellingUnitPricesAndNamesTheLine()
    {
        Cart cart;
        cart.add(soda());
        CartLine &line = *cart.find(QStringLiteral("7"));
        line.priceRule = Json("promo");
        LineEdit edit(soda(), line);
        // The price is the base price times the factor: 50 × 6 = 300 for the crate and 50 × 3 =
        // 150 for the half crate. It starts from the product each time; starting from the 300 just
        // shown would give 900.
        QCOMPARE(edit.chooseUnit(QStringLiteral("31")), QStringLiteral("300"));
        QCOMPARE(edit.chooseUnit(QStringLiteral("32")), QStringLiteral("150"));
        QCOMPARE(edit.chooseUnit(QStringLiteral("31")), QStringLiteral("300"));

        // apply() returns a new line, and the assignment through the reference puts it in the
        // cart. The promo rule is dropped.
        line = edit.apply(QStringLiteral("2"), QStringLiteral("300"));
        QCOMPARE(line.quantity, Decimal(2));
        QCOMPARE(line.price, Decimal(300));
        QCOMPARE(line.name, QStringLiteral("Soda 500ml [Crate of 6]"));
        QCOMPARE(line.saleUnit, std::optional<QString>(QStringLiteral("31")));
        QVERIFY(line.priceRule.is_null());

        // The second edit starts from a line whose name already ends in the unit. Going back to
        // the base unit has to remove that ending.
        LineEdit back(soda(), line);
        QCOMPARE(back.unit(), QStringLiteral("31"));
        QCOMPARE(back.chooseUnit(QString()), QStringLiteral("50"));
        // The typed 48 is taken, not the 50 that chooseUnit() returned.
        line = back.apply(QStringLiteral("12"), QStringLiteral("48"));
        QCOMPARE(line.name, QStringLiteral("Soda 500ml"));
        QVERIFY(!line.saleUnit.has_value());
        QCOMPARE(line.subtitle(), QStringLiteral("12 x 48"));
    }

    void unitWithBadFactorKeepsTheChosenUnit()
    {
        Json product = soda();
        // Spoils the factor of the first sale unit, the crate with id 31.
        product["sale_units"][0]["factor"] = "six";
        LineEdit edit(product, CartLine());
        try {
            edit.chooseUnit(QStringLiteral("31"));
            QFAIL("expected a failure");
        } catch (const DecimalError &error) {
            QCOMPARE(error.text(), QStringLiteral("The size of the selling unit \"Crate of 6\" is not a valid number: \"six\"."));
        }
        // The factor must be read before the choice is stored, so a failure leaves the earlier
        // unit, here the base unit, in place.
        QCOMPARE(edit.unit(), QString());
        // An id that is not among the units is refused too and not taken as the base unit.
        QVERIFY_THROWS_EXCEPTION(AppError, edit.chooseUnit(QStringLiteral("99")));
    }

    void applyAcceptsOrRefusesTypedValues_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("problem");  // empty: accepted
        const QString badQuantity = QStringLiteral("Enter a quantity above zero with at most 4 decimal places.");
        const QString badPrice = QStringLiteral("Enter a price of zero or more.");
        QTest::newRow("plain") << "3" << "45.5" << "";
        // A price of 0 is allowed, a quantity of 0 is not.
        QTest::newRow("free") << "1" << "0" << "";
        // Four decimal places are the limit: 0.1235 passes and 0.12345 is refused, not rounded.
        QTest::newRow("four places") << "0.1235" << "10" << "";
        QTest::newRow("blanks around") << " 2 " << " 9.99 " << "";
        QTest::newRow("five places") << "0.12345" << "10" << badQuantity;
        QTest::newRow("zero quantity") << "0" << "10" << badQuantity;
        QTest::newRow("negative quantity") << "-1" << "10" << badQuantity;
        QTest::newRow("word") << "two" << "10" << badQuantity;
        QTest::newRow("empty quantity") << "" << "10" << badQuantity;
        QTest::newRow("negative price") << "1" << "-0.01" << badPrice;
        QTest::newRow("comma price") << "1" << "1,5" << badPrice;
        QTest::newRow("empty price") << "1" << "" << badPrice;
    }
    void applyAcceptsOrRefusesTypedValues()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, problem);
        CartLine line = CartLine::fromProduct(rice(), Decimal(1));
        // Set so that an accepted edit can be seen to drop it.
        line.priceRule = Json("rule");
        const LineEdit edit(rice(), line);
        // One body serves both kinds of case. An accepted value must have no expected problem, and
        // a refusal of a good value fails because its message is not empty.
        try {
            const CartLine applied = edit.apply(quantity, price);
            QVERIFY2(problem.isEmpty(), "a bad value was accepted");
            QCOMPARE(applied.quantity, Decimal::parse(quantity.trimmed()));
            QCOMPARE(applied.price, Decimal::parse(price.trimmed()));
            QVERIFY(applied.priceRule.is_null());
        } catch (const AppError &error) {
            QCOMPARE(error.text(), problem);
        }
    }

    void emptyStaffIdClearsTheChoice()
    {
        CartLine line;
        line.setServiceStaff(QStringLiteral("s1"), QStringLiteral("Jane"));
        // The second choice replaces both the id and the name of the first.
        line.setServiceStaff(QStringLiteral("s2"), QStringLiteral("Ann"));
        QCOMPARE(line.performedBy, std::optional<QString>(QStringLiteral("s2")));
        QCOMPARE(line.staffName, std::optional<QString>(QStringLiteral("Ann")));
        // An empty id clears the name as well, even though a name is passed, so id and name are
        // set or absent together.
        line.setServiceStaff(QString(), QStringLiteral("ignored"));
        QVERIFY(!line.performedBy && !line.staffName);
    }
};

// The guiless main provides a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(CartTest)
#include "tst_cart.moc"
