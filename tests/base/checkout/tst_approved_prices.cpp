/*
 * Checks how the goods lines of a cart become price requests and how the replies are written back.
 * quotes() gives a product id and a JSON body for each goods line, and apply() takes pairs of
 * product id and reply, so the id links the two steps. Services get no request and keep their
 * price. Both steps throw AppError on trouble, and a bad reply leaves the prices in the cart as
 * they were.
 */
#include <QTest>

#include "base/checkout/approved_prices.h"

namespace {

Json catalogue()
{
    return Json::parse(R"([
        {"id": "svc", "name": "Haircut", "item_kind": "service", "selling_price": "500", "tax_rate": "0"},
        {"id": "g1", "name": "Flour 2kg", "item_kind": "goods", "selling_price": "210", "tax_rate": "0"},
        {"id": "g2", "name": "Soda", "item_kind": "goods", "selling_price": "50", "tax_rate": "16"}
    ])");
}

// A service and two goods lines; the soda is sold by the crate.
Cart mixedCart()
{
    // The cart is filled in another order than the catalogue, with the service between the two
    // goods.
    const Json products = catalogue();
    Cart cart;
    cart.add(products[1]);
    cart.add(products[0]);
    cart.add(products[2]);
    // Adding the flour again raises its quantity to 2 and makes no new line, hence the "2" in the
    // expected bodies.
    cart.add(products[1]);
    // Taken after the last add, so the reference is not held while the cart grows.
    CartLine &soda = *cart.find(QStringLiteral("g2"));
    // The trailing zero does not reach the request: the body carries "2.5".
    soda.quantity = Decimal::parse("2.50");
    soda.saleUnit = QStringLiteral("crate");
    return cart;
}

// Writes one line of text for each quote, so a single comparison covers their number, their order
// and the order of the keys.
QByteArray bodies(const std::vector<approvedPrices::Quote> &quotes)
{
    QByteArray text;
    for (const approvedPrices::Quote &quote : quotes)
        text += quote.productId.toUtf8() + ' ' + json::toBytes(quote.body) + '\n';
    return text;
}

}  // namespace

class ApprovedPricesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quotesGoodsLinesInCartOrder()
    {
        // Without a customer the body has no customer key at all, not a null. The same goes for
        // the flour, which has no sale unit.
        const auto walkIn = approvedPrices::quotes(mixedCart(), CompactList::fromJson(catalogue()), QStringLiteral("b1"),
                                                   std::nullopt);
        QCOMPARE(bodies(walkIn),
                 QByteArray("g1 {\"branch\":\"b1\",\"product\":\"g1\",\"quantity\":\"2\"}\n"
                            "g2 {\"branch\":\"b1\",\"product\":\"g2\",\"quantity\":\"2.5\",\"sale_unit\":\"crate\"}\n"));

        // With a customer the key stands before sale_unit, and the order matters because the
        // bodies are compared as bytes.
        const auto forCustomer = approvedPrices::quotes(mixedCart(), CompactList::fromJson(catalogue()), QStringLiteral("b1"),
                                                        QStringLiteral("c9"));
        QCOMPARE(bodies(forCustomer),
                 QByteArray("g1 {\"branch\":\"b1\",\"product\":\"g1\",\"quantity\":\"2\",\"customer\":\"c9\"}\n"
                            "g2 {\"branch\":\"b1\",\"product\":\"g2\",\"quantity\":\"2.5\",\"customer\":\"c9\",\"sale_unit\":\"crate\"}\n"));
    }

    void quotesNeedABranchAndKnownProducts()
    {
        try {
            approvedPrices::quotes(mixedCart(), CompactList::fromJson(catalogue()), std::nullopt, std::nullopt);
            // Reached when nothing is thrown; without it a missing exception would pass unnoticed.
            QFAIL("expected a failure");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("Choose a branch first."));
        }
        Json shorter = catalogue();
        // Index 2 is the soda. It stays in the cart, so the name in the message has to come from
        // the cart line.
        shorter.erase(2);
        try {
            approvedPrices::quotes(mixedCart(), CompactList::fromJson(shorter), QStringLiteral("b1"), std::nullopt);
            QFAIL("expected a failure");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), QStringLiteral("\"Soda\" is no longer in the catalogue. Remove it "
                                                  "from the cart or refresh the products."));
        }
    }

    void repliesSetPriceAndRule()
    {
        Cart cart = mixedCart();
        // An old rule is set so that the reply without a price_rule can be seen to clear it.
        cart.find(QStringLiteral("g2"))->priceRule = Json("old-rule");
        // One price comes as text and one as a number, and both are read. The service has no reply
        // and keeps its 500.
        approvedPrices::apply(cart, {
            {QStringLiteral("g1"), Json::parse(R"({"unit_price": "199.50", "price_rule": {"id": 4, "name": "Bulk"}})")},
            {QStringLiteral("g2"), Json::parse(R"({"unit_price": 280})")},
        });
        const CartLine &flour = *cart.find(QStringLiteral("g1"));
        QCOMPARE(flour.price, Decimal::parse("199.5"));
        QVERIFY(flour.priceRule == Json::parse(R"({"id": 4, "name": "Bulk"})"));
        const CartLine &soda = *cart.find(QStringLiteral("g2"));
        QCOMPARE(soda.price, Decimal(280));
        QVERIFY(soda.priceRule.is_null());
        QCOMPARE(cart.find(QStringLiteral("svc"))->price, Decimal(500));

        // Replies need not cover the whole cart, and a null rule clears the old one just as a
        // missing rule does.
        approvedPrices::apply(cart, {{QStringLiteral("g1"), Json::parse(R"({"unit_price": "190", "price_rule": null})")}});
        QVERIFY(cart.find(QStringLiteral("g1"))->priceRule.is_null());
    }

    void badReplyAppliesNothing_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an object") << QByteArray(R"(["190"])")
                                       << "The approved price for \"Soda\" could not be read.";
        // The message names the product and not its id; the reply carries neither.
        QTest::newRow("price missing") << QByteArray(R"({"price_rule": 3})")
                                       << "The approved price for \"Soda\" is missing or not a number.";
        // Text around the number is refused, not stripped, and the message quotes it as received.
        QTest::newRow("price unreadable") << QByteArray(R"({"unit_price": "KES 45"})")
                                          << "The approved price for \"Soda\" is not a valid number: \"KES 45\".";
    }
    void badReplyAppliesNothing()
    {
        QFETCH(QByteArray, second);
        QFETCH(QString, message);
        Cart cart = mixedCart();
        try {
            // The good reply comes first on purpose. If apply() wrote while reading, the flour
            // would already have price 1 and rule 9 when the soda's reply fails.
            approvedPrices::apply(cart, {
                {QStringLiteral("g1"), Json::parse(R"({"unit_price": "1", "price_rule": 9})")},
                {QStringLiteral("g2"), Json::parse(second.toStdString())},
            });
            QFAIL("expected a failure");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), message);
        }
        // 210 and 50 are the catalogue prices, so neither line was touched.
        QCOMPARE(cart.find(QStringLiteral("g1"))->price, Decimal(210));
        QVERIFY(cart.find(QStringLiteral("g1"))->priceRule.is_null());
        QCOMPARE(cart.find(QStringLiteral("g2"))->price, Decimal(50));
    }
};

QTEST_GUILESS_MAIN(ApprovedPricesTest)
#include "tst_approved_prices.moc"
