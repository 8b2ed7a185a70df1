/*
 * Feeds JSON bill records to CheckoutHandOver::read and checks what the till gets from them: a
 * fixed cart, the customer, the rules that go with the kind of record, and the security held on a
 * hire. Records that cannot be read must end in an AppError whose text names the line and the
 * value at fault. Tests build their own record and share no state, so they can run in any order.
 * In the data tables, an empty byte array or "-" marks a key that is left out or a value that is
 * not there.
 */
#include <QTest>

#include "base/checkout/checkout_hand_over.h"
#include "base/checkout/money.h"

namespace {

// A job card that mixes the forms a record may take: amounts as text and as JSON numbers, a
// numeric product id, a flag given as text, and one product on two lines. It is parsed anew on
// each call, so a caller can compare against an untouched copy.
Json jobCard()
{
    return Json::parse(R"({"id": "job-9", "reference": "JC-0042", "customer": "c-1",
        "customer_name": "Amina W.", "branch": "b-1", "status": "ready",
        "lines": [
          {"product": "p-oil", "description": "Engine oil", "quantity": "2", "unit_price": "950.00",
           "tax_rate": "16", "tax_inclusive": true},
          {"product": 44, "description": "Labour", "quantity": 1.5, "unit_price": 1200,
           "tax_rate": 0, "tax_inclusive": "true"},
          {"product": "p-oil", "description": "Engine oil 5W-30", "quantity": "3", "unit_price": "900",
           "tax_rate": "16", "tax_inclusive": true}
        ]})");
}

}  // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows the job card through read(): three lines become two cart entries, and the rest of
    // the record stays available beside the cart.
    void loadsLinesIntoAFixedCart()
    {
        const CheckoutHandOver handOver = CheckoutHandOver::read(jobCard());
        const Cart &cart = handOver.cart();
        QVERIFY(cart.isFixed());
        QCOMPARE(cart.size(), 2);
        // the later line of one product replaces the earlier one and keeps its place
        QCOMPARE(cart.entries()[0].productId, QStringLiteral("p-oil"));
        // The record has the number 44 here; product ids are held as text in the cart.
        QCOMPARE(cart.entries()[1].productId, QStringLiteral("44"));

        // The values come from the third line alone: quantities are not added up, which would give
        // 5, and the earlier price of 950.00 is gone.
        const CartLine &oil = cart.entries()[0].line;
        QCOMPARE(oil.name, QStringLiteral("Engine oil 5W-30"));
        QCOMPARE(oil.quantity, Decimal(3));
        QCOMPARE(oil.price, Decimal(900));
        QCOMPARE(oil.taxRate, Decimal(16));
        QVERIFY(oil.taxInclusive);
        // The record says nothing about these, so they must stay unset rather than get a default
        // value.
        QVERIFY(!oil.saleUnit && oil.priceRule.is_null() && !oil.performedBy && !oil.serials);

        const CartLine &labour = cart.entries()[1].line;
        QCOMPARE(labour.quantity, Decimal::parse("1.5"));
        QCOMPARE(labour.price, Decimal(1200));
        QVERIFY(!labour.taxInclusive);  // the text "true" is not true

        // Oil is 3 x 900 = 2700 with its tax already inside, and labour is 1.5 x 1200 = 1800 at 0
        // %, together 4500.00. Adding tax on top of the oil would raise the total.
        QCOMPARE(money::amountText(cart.total()), QStringLiteral("4500.00"));
        QCOMPARE(handOver.customerId(), std::optional<QString>(QStringLiteral("c-1")));
        QCOMPARE(handOver.billingLine(), QStringLiteral("Billing JC-0042 · Amina W."));
        QCOMPARE(handOver.id(), QStringLiteral("job-9"));
        // The record is kept as received, including the first oil line that the cart has dropped.
        QVERIFY(handOver.map() == jobCard());
    }

    // An absent key and a null both mean no customer, and a numeric id is turned into text.
    void readsTheCustomer_data()
    {
        QTest::addColumn<QByteArray>("customer");  // empty: key absent
        QTest::addColumn<QString>("expected");     // "-": none
        QTest::newRow("absent") << QByteArray() << "-";
        QTest::newRow("null") << QByteArray("null") << "-";
        QTest::newRow("text") << QByteArray(R"("c-7")") << "c-7";
        QTest::newRow("number") << QByteArray("12") << "12";
    }
    void readsTheCustomer()
    {
        QFETCH(QByteArray, customer);
        QFETCH(QString, expected);
        Json map = {{"id", "o-1"}, {"_kind", "dining"}, {"lines", Json::array()}};
        if (!customer.isEmpty())
            map["customer"] = Json::parse(customer.toStdString());
        const CheckoutHandOver handOver = CheckoutHandOver::read(map);
        if (expected == QStringLiteral("-"))
            QVERIFY(!handOver.customerId().has_value());
        else
            QCOMPARE(handOver.customerId(), std::optional<QString>(expected));
        // The map has neither a reference nor a customer name; both come out as empty text and the
        // fixed parts of the line remain, hence the two spaces.
        QCOMPARE(handOver.billingLine(), QStringLiteral("Billing  · "));
    }

    // Rental, membership and accommodation share the same rules and differ only in their link key.
    // Quotation is the one kind here that allows service staff. A kind that is not known gets the
    // same answers as a job card, which has no _kind at all.
    void kindDecidesLinkKeyAndRules_data()
    {
        QTest::addColumn<QString>("kind");  // "-": no _kind
        QTest::addColumn<QString>("linkKey");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("retains");
        QTest::newRow("job card") << "-" << "work_order" << false << true << false;
        QTest::newRow("dining") << "dining" << "dining_order" << false << true << false;
        QTest::newRow("rental") << "rental" << "rental_contract" << false << false << true;
        QTest::newRow("membership") << "membership" << "membership_enrollment" << false << false << true;
        QTest::newRow("accommodation") << "accommodation" << "accommodation_stay" << false << false << true;
        QTest::newRow("quotation") << "quotation" << "quotation" << true << true << true;
        QTest::newRow("unknown") << "laundry" << "work_order" << false << true << false;
    }
    // Builds a record with no lines, so that the kind alone decides the four answers.
    void kindDecidesLinkKeyAndRules()
    {
        QFETCH(QString, kind);
        QFETCH(QString, linkKey);
        QFETCH(bool, staff);
        QFETCH(bool, credit);
        QFETCH(bool, retains);
        Json map = {{"id", "r-1"}, {"lines", Json::array()}, {"deposit_to_apply", "0"}};
        // Leaving the key out is a different case from the "laundry" row, where the key is there
        // with an unknown value.
        if (kind != QStringLiteral("-"))
            map["_kind"] = json::toStd(kind);
        const CheckoutHandOver handOver = CheckoutHandOver::read(map);
        QCOMPARE(handOver.linkKey(), linkKey);
        QCOMPARE(handOver.allowsServiceStaff(), staff);
        QCOMPARE(handOver.allowsPartCredit(), credit);
        QCOMPARE(handOver.retainsSaleFromFirstAttempt(), retains);
    }

    // The text is kept as it was written while the value is a number, so "1500.00" reads back as
    // "1500". An absent key gives empty text and a value of zero, not a failure.
    void readsTheHireSecurity_data()
    {
        QTest::addColumn<QByteArray>("deposit");  // empty: key absent
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");
        QTest::newRow("amount") << QByteArray(R"("1500.00")") << "1500.00" << "1500";
        QTest::newRow("zero") << QByteArray(R"("0")") << "0" << "0";
        QTest::newRow("number") << QByteArray("250.5") << "250.5" << "250.5";
        QTest::newRow("absent") << QByteArray() << "" << "0";
    }
    void readsTheHireSecurity()
    {
        QFETCH(QByteArray, deposit);
        QFETCH(QString, text);
        QFETCH(QString, value);
        Json map = {{"_kind", "rental"}, {"id", "h-1"}, {"lines", Json::array()}};
        if (!deposit.isEmpty())
            map["deposit_to_apply"] = Json::parse(deposit.toStdString());
        const CheckoutHandOver handOver = CheckoutHandOver::read(map);
        QVERIFY(handOver.isRental());
        QCOMPARE(handOver.depositText(), text);
        QCOMPARE(money::exactText(handOver.deposit()), value);
    }

    // A dining record that carries a security of 500 must still report zero, or the bill would be
    // reduced by money that belongs to hires.
    void otherKindsApplyNoSecurity()
    {
        const Json map = {{"_kind", "dining"}, {"id", "o-1"}, {"lines", Json::array()},
                          {"deposit_to_apply", "500"}};
        QCOMPARE(CheckoutHandOver::read(map).deposit(), Decimal(0));
    }

    // The wording depends on what is wrong: an absent or null value is "missing", a boolean or
    // object is "missing or not a number", and unreadable text is quoted back. Lines are counted
    // from 1, and the description in brackets is dropped when the line has none.
    void badNumbersAreNamed_data()
    {
        QTest::addColumn<QByteArray>("map");
        QTest::addColumn<QString>("message");
        const QByteArray good = R"({"product":"a","description":"Tea","quantity":"1","unit_price":"5","tax_rate":"0"})";
        QTest::newRow("quantity text")
            << QByteArray(R"({"lines":[)" + good + R"(,{"product":"b","description":"Cake","quantity":"two","unit_price":"5","tax_rate":"0"}]})")
            << "The quantity on line 2 of this bill (Cake) is not a valid number: \"two\".";
        QTest::newRow("unit price missing")
            << QByteArray(R"({"lines":[{"product":"b","description":"Cake","quantity":"1","tax_rate":"0"}]})")
            << "The unit price on line 1 of this bill (Cake) is missing, so the bill cannot be loaded.";
        QTest::newRow("tax rate null")
            << QByteArray(R"({"lines":[{"product":"b","quantity":"1","unit_price":"3","tax_rate":null}]})")
            << "The tax rate on line 1 of this bill is missing, so the bill cannot be loaded.";
        QTest::newRow("unit price object")
            << QByteArray(R"({"lines":[{"product":"b","description":"Cake","quantity":"1","unit_price":{"amount":3},"tax_rate":"0"}]})")
            << "The unit price on line 1 of this bill (Cake) is missing or not a number.";
        QTest::newRow("quantity boolean")
            << QByteArray(R"({"lines":[{"product":"b","description":"Cake","quantity":true,"unit_price":"3","tax_rate":"0"}]})")
            << "The quantity on line 1 of this bill (Cake) is missing or not a number.";
        QTest::newRow("tax rate with percent")
            << QByteArray(R"({"lines":[{"product":"b","description":"Cake","quantity":"1","unit_price":"3","tax_rate":"16%"}]})")
            << "The tax rate on line 1 of this bill (Cake) is not a valid number: \"16%\".";
        QTest::newRow("line not an object")
            << QByteArray(R"({"lines":[)" + good + R"(,"x"]})")
            << "Line 2 of this bill could not be read.";
        // Here the key is absent, which fails; an empty list is accepted, as the other tests show.
        QTest::newRow("no lines") << QByteArray(R"({"id":"j"})")
                                  << "This bill has no list of lines to load.";
        QTest::newRow("not a map") << QByteArray(R"(["x"])")
                                   << "The record sent to the till could not be read.";
        // A thousands separator makes the text invalid; it is not skipped or read as a decimal
        // point.
        QTest::newRow("hire security")
            << QByteArray(R"({"_kind":"rental","lines":[],"deposit_to_apply":"1,500"})")
            << "The security to apply to this hire is not a valid number: \"1,500\".";
    }
    void badNumbersAreNamed()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, message);
        // If read() returns normally, QFAIL records the failure and leaves the function. Only an
        // AppError is caught, so another type of exception would not count as the expected
        // refusal.
        try {
            CheckoutHandOver::read(Json::parse(map.toStdString()));
            QFAIL("expected a failure");
        } catch (const AppError &error) {
            QCOMPARE(error.text(), message);
        }
    }
};

QTEST_GUILESS_MAIN(HandOverTest)
#include "tst_hand_over.moc"
