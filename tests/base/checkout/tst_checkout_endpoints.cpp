#include <QTest>
#include <QUuid>

#include "base/checkout/money.h"
#include "base/util/decimal.h"
#include "support/standin_platform.h"

// The stand-in platform's answers to a till: recording a sale once per sale id with its stock,
// its refusals, its receipt data, approved prices, staff options, the age check policy and the
// value of reward points.
namespace {

// A fresh id keeps a test's sale from being taken for a repeat of an earlier one, and also serves
// as an id the platform cannot know.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

class CheckoutEndpointsTest : public QObject {
    Q_OBJECT

    StandinPlatform m_platform;
    // Empty until initTestCase has signed in; call() sends them with its requests, so nothing may
    // use call() before that.
    StandinPlatform::Headers m_headers;
    Json m_branch;
    Json m_goods;     // not tax inclusive, 16 %
    // Used only to ask for staff options, which are requested per service.
    Json m_service;
    // Chosen by its credit limit of 20000.00, so that a sale can be left partly unpaid on this
    // customer's account; the loyalty quotes use it too.
    Json m_customer;

    // The default body is a null Json, which is what the GET requests here pass on.
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return m_platform.request(method, path, body, m_headers);
    }
    // Returns a copy of the first record that accept() approves, or a null Json when none does, so
    // the caller has to check the result. Only one page is read; the large page size is there so
    // that a match is not left on a later page.
    Json first(const QString &path, const std::function<bool(const Json &)> &accept)
    {
        const Json page = call("GET", path + QStringLiteral("?page_size=1000")).json;
        // Takes a bare list as well as a page object that holds its records under "results".
        const Json &records = page.is_array() ? page : json::at(page, "results");
        for (const Json &record : records) {
            if (accept(record))
                return record;
        }
        return Json();
    }
    // Reads the quantity from the first stock row for this product at the test branch. It stays
    // text, so callers convert it when they need a difference.
    QString stockOf(const Json &product)
    {
        const Json rows = call("GET", QStringLiteral("/api/stock/?product=%1&branch=%2")
                                          .arg(json::textAt(product, "id"), json::textAt(m_branch, "id")))
                              .json;
        return json::textAt(json::at(rows, "results")[0], "quantity");
    }
    // Builds a complete one-line sale of m_goods at its selling price, so a test states only what
    // differs. The quantity travels as text, which lets a caller pass part of a unit such as
    // "2.5".
    Json sale(const QString &id, const QString &quantity, const Json &payments, const Json &extra = Json::object())
    {
        Json body = {{"id", json::toStd(id)},
                     {"branch", json::at(m_branch, "id")},
                     {"device", nullptr},
                     {"shift", nullptr},
                     {"receipt", "TV-TEST"},
                     {"occurred_at", "2025-03-01T09:30:00.000Z"},
                     {"lines", Json::array({{{"product", json::at(m_goods, "id")},
                                             {"quantity", json::toStd(quantity)},
                                             {"unit_price", json::at(m_goods, "selling_price")}}})}};
        // Entries of extra add to or replace the top-level defaults; a nested list such as "lines"
        // would be replaced whole.
        for (const auto &[key, value] : extra.items())
            body[key] = value;
        // Set after the merge, so the payments argument wins over a "payments" key in extra.
        body["payments"] = payments;
        return body;
    }
    // The sale total of quantity units of the goods, which carry 16 % on top.
    QString totalOf(int quantity)
    {
        // Works in whole cents, apart from the platform's own sum. At a price of 100.50, two units
        // are 20100 cents; the tax is (321600 + 50) / 100 = 3216, giving 23316 and the text
        // "233.16".
        const QString price = json::textAt(m_goods, "selling_price");
        // Adding 0.5 rounds to the nearest cent before the cast cuts off the fraction: 19.99 * 100
        // is slightly below 1999 as a double and would otherwise become 1998.
        const qint64 cents = qint64(price.toDouble() * 100 + 0.5) * quantity;
        const qint64 withTax = cents + (cents * 16 + 50) / 100;
        // The cents are padded to two digits, so 1605 gives "16.05" and not "16.5".
        return QStringLiteral("%1.%2").arg(withTax / 100).arg(withTax % 100, 2, 10, QLatin1Char('0'));
    }
    // One cash payment, wrapped in a list because a sale carries a list of payments.
    Json cash(const QString &amount)
    {
        return Json::array({{{"method", "cash"}, {"amount", json::toStd(amount)}}});
    }

private Q_SLOTS:
    // The order matters: the business id is looked up with the access token, and the headers need
    // both before first() can fetch any records. If a check fails here, Qt Test runs none of the
    // test functions.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        const Json tokens = m_platform.signIn(QStringLiteral("cashier"), QStringLiteral("cashier123"));
        const QString access = json::textAt(tokens, "access");
        m_headers = StandinPlatform::authHeaders(access, m_platform.businessId(access, QStringLiteral("Sample Shop")));
        m_branch = first(QStringLiteral("/api/branches/"), [](const Json &) { return true; });
        // The tax conditions must agree with totalOf(), which adds 16 % on top; with any other
        // product the payments built from it would not match the sale total. Comparing "archived"
        // with true also lets a null value through.
        m_goods = first(QStringLiteral("/api/products/"), [](const Json &p) {
            return json::textAt(p, "item_kind") == "goods" && json::at(p, "tax_inclusive") == Json(false)
                && json::textAt(p, "tax_rate") == "16.00" && json::at(p, "archived") != Json(true);
        });
        m_service = first(QStringLiteral("/api/products/"),
                          [](const Json &p) { return json::textAt(p, "item_kind") == "service"; });
        m_customer = first(QStringLiteral("/api/customers/"),
                           [](const Json &c) { return json::textAt(c, "credit_limit") == "20000.00"; });
        // first() reports a miss as null, so missing sample data stops the run here instead of
        // showing up as odd failures later.
        QVERIFY(!m_goods.is_null() && !m_service.is_null() && !m_customer.is_null());
    }

    // Posts one sale, posts the same body again, then reads its receipt back, checking the stock
    // after both posts against the same starting figure.
    void saleIsRecordedOnceWithStockAndInlineReceipt()
    {
        const QString before = stockOf(m_goods);
        const QString id = newId();
        const Json body = sale(id, QStringLiteral("2"), cash(totalOf(2)), {{"cash_tendered", "5000.00"}});
        // This local hides the helper first() for the rest of the function, so records cannot be
        // looked up by that name below.
        const StandinPlatform::Reply first = call("POST", QStringLiteral("/api/sales/?receipt=inline"), body);
        QCOMPARE(first.status, 201);
        QCOMPARE(json::textAt(first.json, "id"), id);
        const Json &receipt = json::at(first.json, "checkout_receipt");
        QCOMPARE(json::textAt(receipt, "total"), totalOf(2));
        QCOMPARE(json::textAt(receipt, "receipt"), QStringLiteral("TV-TEST"));
        QCOMPARE(json::textAt(json::at(receipt, "business"), "name"), QStringLiteral("Sample Shop"));
        QCOMPARE(json::textAt(receipt, "balance"), QStringLiteral("0.00"));
        // Only the presence of change is checked, as its amount depends on the sample price.
        QVERIFY(!json::textAt(receipt, "cash_change").isEmpty());
        const double taken = before.toDouble() - stockOf(m_goods).toDouble();
        QCOMPARE(taken, 2.0);

        // the same sale again, even to the replay path, is the first answer and takes nothing more
        const StandinPlatform::Reply again = call("POST", QStringLiteral("/api/sales/"), body);
        QCOMPARE(again.status, 201);
        // The repeat also answers 201, so this header is what tells it apart from a newly recorded
        // sale.
        QCOMPARE(again.header("X-Idempotent-Replay"), QByteArray("true"));
        // Still measured from the quantity before the first post: a second deduction would make
        // this 4.0.
        QCOMPARE(before.toDouble() - stockOf(m_goods).toDouble(), 2.0);

        const StandinPlatform::Reply data = call("GET", QStringLiteral("/api/sales/%1/receipt-data/").arg(id));
        QCOMPARE(data.status, 200);
        // Comparing the whole receipts as text catches a difference in any field, not just in the
        // totals.
        QCOMPARE(json::toText(data.json), json::toText(receipt));
        QCOMPARE(call("GET", QStringLiteral("/api/sales/%1/receipt-data/").arg(newId())).status, 404);
    }

    // A sale paid to the cent of the till's own total is accepted, and its receipt comes to the
    // same net, tax and total, whichever way the product is taxed.
    void receiptAddsUpAsTheTillDoes_data()
    {
        // Each row needs an unarchived goods product with exactly this rate text and tax setting
        // among the platform's records. The 2.5 row covers a line amount that is not a whole
        // number of units.
        QTest::addColumn<QString>("taxRate");
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<QString>("quantity");
        QTest::newRow("tax on top") << "16.00" << false << "3";
        QTest::newRow("tax inside the price") << "16.00" << true << "3";
        QTest::newRow("tax inside, part of a unit") << "16.00" << true << "2.5";
        QTest::newRow("zero-rated") << "0.00" << false << "7";
    }
    // Runs the till's own money::lineAmounts on the product's price, pays exactly that total, and
    // expects the same net, tax and total on the receipt. A rounding rule that differed by one
    // cent would show in these comparisons or in the balance.
    void receiptAddsUpAsTheTillDoes()
    {
        QFETCH(QString, taxRate);
        QFETCH(bool, inclusive);
        QFETCH(QString, quantity);
        const Json goods = first(QStringLiteral("/api/products/"), [&](const Json &p) {
            return json::textAt(p, "item_kind") == "goods" && json::at(p, "tax_inclusive") == Json(inclusive)
                && json::textAt(p, "tax_rate") == taxRate && json::at(p, "archived") != Json(true);
        });
        // A null result from first() means no sample product fits the row, and the prices below
        // could not be read.
        QVERIFY(goods.is_object());
        const money::LineAmounts till =
            money::lineAmounts(Decimal::parse(quantity), Decimal::fromJson(json::at(goods, "selling_price")),
                               Decimal::parse(taxRate), inclusive);
        Json body = sale(newId(), quantity, cash(money::amountText(till.total)));
        // sale() filled the line in for m_goods, so product and price have to be replaced
        // together; the quantity already belongs to this row.
        body["lines"][0]["product"] = json::at(goods, "id");
        body["lines"][0]["unit_price"] = json::at(goods, "selling_price");
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/sales/?receipt=inline"), body);
        QCOMPARE(reply.status, 201);
        const Json &receipt = json::at(reply.json, "checkout_receipt");
        QCOMPARE(json::textAt(receipt, "net"), money::amountText(till.net));
        QCOMPARE(json::textAt(receipt, "tax"), money::amountText(till.tax));
        QCOMPARE(json::textAt(receipt, "total"), money::amountText(till.total));
        QCOMPARE(json::textAt(receipt, "balance"), QStringLiteral("0.00"));
    }

    // A row replaces whole top-level keys of an otherwise good sale, so the refusal can be traced
    // to that one change. "GOODS" stands for the real product id, which is known only at run time.
    // The short payment text stops before the total because that depends on the sample price.
    void badSalesAreRefusedWithFieldTexts_data()
    {
        QTest::addColumn<QByteArray>("change");  // JSON merged into a good sale
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::newRow("unknown product")
            << QByteArray(R"({"lines": [{"product": "no-such-product", "quantity": "1", "unit_price": "10"}]})")
            << "lines" << "Line 1: product \"no-such-product\" does not exist.";
        QTest::newRow("no lines") << QByteArray(R"({"lines": []})") << "lines" << "A sale needs at least one line.";
        QTest::newRow("quantity not a number") << QByteArray(R"({"lines": [{"product": "GOODS", "quantity": "two", "unit_price": "10"}]})")
                                               << "lines" << "Line 1: enter a quantity above zero.";
        QTest::newRow("no branch") << QByteArray(R"({"branch": null})") << "branch" << "This field is required.";
        QTest::newRow("unknown method") << QByteArray(R"({"payments": [{"method": "cheque", "amount": "10.00"}]})")
                                        << "payments" << "Payment 1: choose a valid payment method.";
        QTest::newRow("short payment without customer") << QByteArray(R"({"payments": [{"method": "cash", "amount": "1.00"}]})")
                                                        << "payments" << "Payments of KES 1.00 do not cover the sale total";
        QTest::newRow("closed or unknown shift") << QByteArray(R"({"shift": "no-shift"})") << "shift"
                                                 << "This shift is closed or does not exist.";
    }
    // Merges the row's change into a fully paid sale of one unit, then expects status 400, a text
    // under the named field, and unchanged stock.
    void badSalesAreRefusedWithFieldTexts()
    {
        QFETCH(QByteArray, change);
        QFETCH(QString, field);
        QFETCH(QString, text);
        const QString before = stockOf(m_goods);
        Json body = sale(newId(), QStringLiteral("1"), cash(totalOf(1)));
        QByteArray patched = change;
        // Done on the raw bytes before parsing; rows without the word pass through unchanged.
        patched.replace("GOODS", json::textAt(m_goods, "id").toUtf8());
        const Json replaced = Json::parse(patched.toStdString());
        // A shallow merge: a row's "lines" or "payments" replaces the good list rather than being
        // added to it.
        for (const auto &[key, value] : replaced.items())
            body[key] = value;
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/sales/?receipt=inline"), body);
        QCOMPARE(reply.status, 400);
        const Json &texts = json::at(reply.json, field.toUtf8().constData());
        // The reply maps a field name to a list of texts. The expected text need only be contained
        // in the first one, and the whole body is printed on failure.
        QVERIFY2(texts.is_array() && json::text(texts[0]).contains(text), reply.body.constData());
        // A refused sale must not have taken any stock, even when its line was good and only the
        // payment or shift was wrong.
        QCOMPARE(stockOf(m_goods), before);
    }

    void recordWithoutPaymentsIsStoredAsAPlainRecord()
    {
        // seeding a sale record, as the replay tests do, is not a till's sale and is not checked
        const Json record = {{"id", json::toStd(newId())}, {"lines", Json::array({{{"product", "p"}, {"quantity", "9"}}})}};
        // The record has no branch, which badSalesAreRefusedWithFieldTexts shows to be a refusal
        // for a till's sale, yet it is stored here with 201.
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/sales/"), record);
        QCOMPARE(reply.status, 201);
        QVERIFY(!reply.json.contains("checkout_receipt"));
    }

    // Pays 10.00 towards one unit, so the unit must cost more than that with tax. A short payment
    // without a customer is refused in the tests above; naming one turns the rest into a balance.
    void creditSaleAddsToTheBalanceWithinTheLimit()
    {
        const QString customer = json::textAt(m_customer, "id");
        const Json body = sale(newId(), QStringLiteral("1"), cash(QStringLiteral("10.00")), {{"customer", json::toStd(customer)}});
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/sales/?receipt=inline"), body);
        QCOMPARE(reply.status, 201);
        // Checks only that something is still owed, since the figure depends on the sample price.
        QVERIFY(json::textAt(json::at(reply.json, "checkout_receipt"), "balance") != QLatin1String("0.00"));
        // The sale sends the customer's id, while the receipt gives the name.
        QCOMPARE(json::textAt(json::at(reply.json, "checkout_receipt"), "customer"), json::textAt(m_customer, "name"));
    }

    void priceQuoteGivesBulkPriceFromTwelveUnits_data()
    {
        // The 11.5 row sits just under the limit and would fail if the quantity were rounded up to
        // 12 before the rule is chosen.
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<bool>("bulk");
        QTest::newRow("one") << "1" << false;
        QTest::newRow("eleven and a half") << "11.5" << false;
        QTest::newRow("twelve") << "12" << true;
    }
    // Both signs of a bulk price must agree: from twelve units there is a rule object and the unit
    // price differs from the selling price; below that there is neither.
    void priceQuoteGivesBulkPriceFromTwelveUnits()
    {
        QFETCH(QString, quantity);
        QFETCH(bool, bulk);
        const Json body = {{"branch", json::at(m_branch, "id")}, {"product", json::at(m_goods, "id")},
                           {"quantity", json::toStd(quantity)}};
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/industry/pricing/quote/"), body);
        QCOMPARE(reply.status, 200);
        QCOMPARE(json::at(reply.json, "price_rule").is_object(), bulk);
        QCOMPARE(json::textAt(reply.json, "unit_price") == json::textAt(m_goods, "selling_price"), !bulk);
        const Json unknown = {{"branch", json::at(m_branch, "id")}, {"product", "nope"}, {"quantity", "1"}};
        QCOMPARE(call("POST", QStringLiteral("/api/industry/pricing/quote/"), unknown).status, 400);
    }

    // Adds one person at the branch, one at another branch and one who is inactive, then expects
    // only the first to be offered.
    void staffOptionsAreTheBranchStaff()
    {
        const QString branch = json::textAt(m_branch, "id");
        const QString service = json::textAt(m_service, "id");
        const QString path = QStringLiteral("/api/industry/commissions/assignment-options/?branch=%1&service=%2").arg(branch, service);
        // Relies on no staff having been added before; a test placed earlier that adds some would
        // break this.
        QCOMPARE(json::at(call("GET", path).json, "results").size(), 0u);
        QCOMPARE(call("POST", QStringLiteral("/api/staff/"), {{"name", "Wanjiku"}, {"branch", json::toStd(branch)}}).status, 201);
        QCOMPARE(call("POST", QStringLiteral("/api/staff/"), {{"name", "Elsewhere"}, {"branch", "other"}}).status, 201);
        QCOMPARE(call("POST", QStringLiteral("/api/staff/"), {{"name", "Away"}, {"is_active", false}}).status, 201);
        const Json options = json::at(call("GET", path).json, "results");
        QCOMPARE(options.size(), 1u);
        QCOMPARE(json::textAt(options[0], "name"), QStringLiteral("Wanjiku"));
    }

    // Reads the policy before and after adding an age-restricted product, which is what switches
    // the check on.
    void liquorPolicyListsAgeRestrictedProducts()
    {
        const QString branch = json::textAt(m_branch, "id");
        const Json policy = call("GET", QStringLiteral("/api/industry/liquor/checkout-policy/?branch=%1").arg(branch)).json;
        QVERIFY(json::at(policy, "age_check") == Json(false));
        const StandinPlatform::Reply created = call("POST", QStringLiteral("/api/products/"),
                                                    {{"name", "Kifaru Lager 500ml"}, {"item_kind", "goods"},
                                                     {"selling_price", "250.00"}, {"tax_rate", "16.00"},
                                                     {"age_restricted", true}});
        QCOMPARE(created.status, 201);
        const Json after = call("GET", QStringLiteral("/api/industry/liquor/checkout-policy/?branch=%1").arg(branch)).json;
        QVERIFY(json::at(after, "age_check") == Json(true));
        QCOMPARE(json::textAt(after, "minimum_age"), QStringLiteral("18"));
        // The list must hold the new product's id and nothing else, so no other test may create an
        // age-restricted product before this one.
        QCOMPARE(json::toText(json::at(after, "products")), json::toText(Json::array({json::at(created.json, "id")})));
        QCOMPARE(call("GET", QStringLiteral("/api/industry/liquor/checkout-policy/?branch=nowhere")).status, 400);
    }

    void loyaltyQuoteValuesPoints_data()
    {
        // A point is worth 1.00, so one point against a total of 0.50 is cut to 0.50. The 100000
        // row relies on the sample customer holding fewer points than that. Refused rows expect an
        // empty amount, as the reply then carries none.
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("total");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("amount");
        QTest::newRow("one shilling a point") << 1 << "100.00" << 200 << "1.00";
        QTest::newRow("never more than the total") << 1 << "0.50" << 200 << "0.50";
        QTest::newRow("more points than held") << 100000 << "100.00" << 400 << "";
        QTest::newRow("no points") << 0 << "100.00" << 400 << "";
    }
    // Points travel as a JSON number and the total as text. QTEST compares with the column of the
    // given name in the current row, which is why status and amount are not fetched.
    void loyaltyQuoteValuesPoints()
    {
        QFETCH(int, points);
        QFETCH(QString, total);
        const Json body = {{"branch", json::at(m_branch, "id")}, {"customer", json::at(m_customer, "id")},
                           {"points", points}, {"total", json::toStd(total)}};
        const StandinPlatform::Reply reply = call("POST", QStringLiteral("/api/industry/loyalty/quote/"), body);
        QTEST(reply.status, "status");
        QTEST(json::textAt(reply.json, "amount"), "amount");
    }
};

// Runs the tests with a core application and no GUI. The moc include below is needed because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(CheckoutEndpointsTest)
#include "tst_checkout_endpoints.moc"
