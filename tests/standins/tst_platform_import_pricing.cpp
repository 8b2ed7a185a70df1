#include <QTest>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's document import and approved prices: a commit done once per id in
// each purpose, row refusals that name the row, recognition's limits, the price rules' pages,
// refusals and state changes, and the till's quote applying a rule.
class PlatformImportPricingTest : public QObject {
    Q_OBJECT
private:
    StandinPlatform m_platform;
    QString m_admin;
    QString m_cashier;
    QString m_shop;

    using Reply = StandinPlatform::Reply;

    // Only the token changes with the cashier flag; the shop stays the same, so a 403 for the
    // cashier comes from the role and not from a missing business.
    Reply call(const QByteArray &method, const QString &path, const Json &body = Json(), bool cashier = false)
    {
        return m_platform.request(method, path, body, StandinPlatform::authHeaders(cashier ? m_cashier : m_admin, m_shop));
    }
    static std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
    // Returns a copy, since the reply it is taken from ends with this statement. An empty result
    // list makes at(0) throw, so the path must match at least one record.
    Json first(const QString &path)
    {
        return call("GET", path).json.at("results").at(0);
    }
    // Branches come as a plain array, without the "results" wrapper that the paged lists have.
    QString branchId(int index) { return json::textAt(call("GET", QStringLiteral("/api/branches/")).json.at(index), "id"); }
    // Gives a null Json when the product has no stock row in that branch.
    Json stockOf(const QString &product, const QString &branch)
    {
        const Json rows = call("GET", QStringLiteral("/api/stock/?product=%1&branch=%2").arg(product, branch)).json.at("results");
        return rows.empty() ? Json() : rows.at(0);
    }
    // Looks through a single page of up to 100 suppliers, and gives null when the name is not on
    // it; the caller has to check for that.
    Json supplier(const QString &name)
    {
        const Reply listed = call("GET", QStringLiteral("/api/suppliers/?page_size=100"));
        for (const Json &entry : listed.json.at("results")) {
            if (json::textAt(entry, "name") == name)
                return entry;
        }
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        // The tokens must be in place before anything uses call(), and the admin's before the shop
        // can be looked up. If a check fails in here, Qt Test runs none of the tests.
        m_admin = json::textAt(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_cashier = json::textAt(m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        m_shop = m_platform.businessId(m_admin, StandinPlatform::sampleShopName);
    }

    void receiveCommitIsRecordedOnce()
    {
        const Json product = first(QStringLiteral("/api/products/?item_kind=goods"));
        const QString branch = branchId(0);
        // The quantity depends on the sample data and on earlier tests, so the test checks the
        // difference and not a fixed total.
        const double before = json::textAt(stockOf(json::textAt(product, "id"), branch), "quantity").toDouble();
        const Json nairobi = supplier(QStringLiteral("Nairobi Wholesale"));
        QVERIFY(!nairobi.is_null());
        // The first row names an existing product and adds 5 to its stock. The second has no
        // product, so it stands for a new one; both are counted in the reply's count of 2.
        const Json body{{"id", newId()}, {"reviewed", true}, {"mode", "receive"}, {"branch", branch.toStdString()},
                        {"supplier", nairobi.at("id")}, {"invoice", "NW-1"}, {"filename", ""},
                        {"rows", Json::array({Json{{"name", "x"}, {"sku", ""}, {"quantity", "5"}, {"unit_cost", "10"},
                                                   {"product", product.at("id")}},
                                              Json{{"name", "Brand new thing"}, {"sku", "BNT-1"}, {"quantity", "2"},
                                                   {"unit_cost", "3"}}})}};
        const Reply done = call("POST", QStringLiteral("/api/document-import/commit/"), body);
        QCOMPARE(done.status, 201);
        QCOMPARE(done.json.value("count", 0), 2);
        QVERIFY(done.json.at("id") == body.at("id"));
        // The same id with the same body must give the first answer again and move no stock.
        // Starting from 12, the quantity must be 17 after both requests; a commit done twice would
        // give 22.
        const Reply again = call("POST", QStringLiteral("/api/document-import/commit/"), body);
        QCOMPARE(again.status, 201);
        QVERIFY(again.json == done.json);
        const double after = json::textAt(stockOf(json::textAt(product, "id"), branch), "quantity").toDouble();
        QCOMPARE(after, before + 5);
        // Only the invoice differs, but the id is already tied to the first body, so the answer is
        // a conflict and not a replay.
        Json other = body;
        other["invoice"] = "NW-2";
        QCOMPARE(call("POST", QStringLiteral("/api/document-import/commit/"), other).status, 409);
        const Json purchase = call("GET", QStringLiteral("/api/purchases/")).json.at("results");
        // Receiving goods must also leave a purchase that carries the invoice number.
        bool found = false;
        for (const Json &entry : purchase)
            found = found || json::textAt(entry, "invoice") == QLatin1String("NW-1");
        QVERIFY(found);
    }

    void openingStockOnlyWhereNoneExists()
    {
        const QString branch = branchId(1);
        const Json body{{"id", newId()}, {"reviewed", true}, {"mode", "opening"}, {"branch", branch.toStdString()},
                        {"supplier", nullptr}, {"invoice", ""}, {"filename", "sheet.csv"},
                        {"rows", Json::array({Json{{"name", "Opening only"}, {"sku", "OPEN-1"}, {"quantity", "7"}}})}};
        QCOMPARE(call("POST", QStringLiteral("/api/document-import/commit/"), body).status, 201);
        const Json made = first(QStringLiteral("/api/products/?sku=OPEN-1"));
        QCOMPARE(json::textAt(stockOf(json::textAt(made, "id"), branch), "quantity").toDouble(), 7.0);
        // The second commit needs its own id, or it would be refused as a changed request under a
        // used one. It is accepted with 201, yet the product already has 7 in this branch, so the
        // 9 is not applied.
        Json second = body;
        second["id"] = newId();
        second["rows"][0]["product"] = made.at("id");
        second["rows"][0]["quantity"] = "9";
        QCOMPARE(call("POST", QStringLiteral("/api/document-import/commit/"), second).status, 201);
        QCOMPARE(json::textAt(stockOf(json::textAt(made, "id"), branch), "quantity").toDouble(), 7.0);
    }

    void commitRefusals_data()
    {
        // The change is JSON text laid over a body that would otherwise be accepted, and the text
        // is a part that the refusal must contain.
        QTest::addColumn<QByteArray>("change");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // The first row is good, which shows that rows are counted from one and that the message
        // names the failing row.
        QTest::newRow("row quantity") << QByteArray(R"({"rows": [{"name": "a", "quantity": "2"}, {"name": "b", "quantity": "lots"}]})")
                                      << false << 400 << "Row 2: quantity is not a valid number.";
        QTest::newRow("new row without name") << QByteArray(R"({"rows": [{"name": " ", "quantity": "1"}]})") << false << 400
                                              << "Row 1: a new product needs a name.";
        QTest::newRow("unknown product") << QByteArray(R"({"rows": [{"name": "a", "quantity": "1", "product": "gone"}]})")
                                         << false << 400 << "Row 1: the matched product no longer exists.";
        // Only the mode changes; the null supplier of the base body is accepted for opening stock
        // but not for receiving.
        QTest::newRow("receive without supplier") << QByteArray(R"({"mode": "receive"})") << false << 400 << "supplier";
        // Nothing is changed in the body, so the cashier's token alone causes the refusal.
        QTest::newRow("employee") << QByteArray("{}") << true << 403 << "permission";
    }
    void commitRefusals()
    {
        QFETCH(QByteArray, change);
        QFETCH(bool, cashier);
        QFETCH(int, status);
        QFETCH(QString, text);
        Json body{{"id", newId()}, {"reviewed", true}, {"mode", "opening"}, {"branch", branchId(0).toStdString()},
                  {"supplier", nullptr}, {"invoice", ""}, {"filename", ""},
                  {"rows", Json::array({Json{{"name", "a"}, {"quantity", "1"}}})}};
        // update() replaces whole top-level values: a "rows" in the change takes the place of the
        // base rows and is not merged with them.
        body.update(Json::parse(change.toStdString()));
        const Reply refused = call("POST", QStringLiteral("/api/document-import/commit/"), body, cashier);
        QCOMPARE(refused.status, status);
        QVERIFY2(QString::fromUtf8(refused.body).contains(text), refused.body.constData());
    }

    void recognitionLimits()
    {
        const auto extract = [&](const QByteArray &bytes, bool consent) {
            return call("POST", QStringLiteral("/api/document-import/extract/"),
                        Json{{"filename", "scan.pdf"}, {"content", bytes.toBase64().toStdString()}, {"consent", consent}});
        };
        QCOMPARE(extract("%PDF-1.4 scan", false).status, 400);
        // One byte over 8 MiB (8 × 1024 × 1024 = 8,388,608), measured before base64 lengthens it.
        // Consent is given, so its absence cannot be the cause of the 400.
        QCOMPARE(extract(QByteArray(8'388'609, 'x'), true).status, 400);
        const Reply read = extract("%PDF-1.4 scan", true);
        QCOMPARE(read.status, 200);
        QCOMPARE(read.json.at("rows").size(), std::size_t(3));
        QVERIFY(!json::textAt(read.json, "warning").isEmpty());
    }

    void priceRulesPageAndChange()
    {
        // Read with the cashier's token: an employee may see the rules, though the state change
        // below is refused to the same user.
        const Reply page = call("GET", QStringLiteral("/api/industry/pricing/rules/"), Json(), true);
        QCOMPARE(page.status, 200);
        QCOMPARE(page.json.at("results").size(), std::size_t(25));
        QVERIFY(page.json.at("next").is_string());
        const Json rule = page.json.at("results").at(0);
        const QString state = QStringLiteral("/api/industry/pricing/rules/%1/state/").arg(json::textAt(rule, "id"));
        Json stop{{"reason", "Ended"}, {"operation_id", newId()}, {"revision", rule.at("revision")}, {"active", false}};
        QCOMPARE(call("POST", state, stop, true).status, 403);
        // The same body, operation id included, works for the admin, so the cashier's refused
        // attempt did not use up the id or change the revision.
        const Reply stopped = call("POST", state, stop);
        QCOMPARE(stopped.status, 200);
        QVERIFY(stopped.json.at("active") == Json(false));
        // With a new operation id this is a separate change, still naming the revision from before
        // the stop.
        stop["operation_id"] = newId();
        QCOMPARE(call("POST", state, stop).status, 409);  // stale revision
    }

    void approvedRuleRefusalsAndQuote()
    {
        const Json product = first(QStringLiteral("/api/products/?item_kind=goods"));
        const QString branch = branchId(0);
        Json body{{"name", "Test rule"}, {"branch", branch.toStdString()}, {"product", product.at("id")}, {"customer", nullptr},
                  {"minimum_quantity", "3"}, {"unit_price", "0.01"}, {"starts_at", nullptr}, {"ends_at", nullptr},
                  {"id", newId()}};
        // Below the product's minimum price, where it has one, the rule is refused.
        const QString floor = json::textAt(product, "minimum_price");
        // A product without a minimum price reads as 0 here and skips this check, since 0.01 would
        // not be too low for it.
        if (floor.toDouble() > 0.01)
            QCOMPARE(call("POST", QStringLiteral("/api/industry/pricing/rules/"), body).status, 400);
        // A minimum of 850.00 gives a rule at exactly 850.00, which must be accepted; one of 1.00
        // or less gives 1.00. The id is the one used in the refused attempt, so a refusal must
        // leave it free.
        body["unit_price"] = floor.toDouble() > 1.0 ? floor.toStdString() : std::string("1.00");
        QCOMPARE(call("POST", QStringLiteral("/api/industry/pricing/rules/"), body).status, 201);
        const Reply quote = call("POST", QStringLiteral("/api/industry/pricing/quote/"),
                                 Json{{"branch", branch.toStdString()}, {"product", product.at("id")}, {"quantity", "3"}});
        QCOMPARE(quote.status, 200);
        QCOMPARE(json::textAt(quote.json.at("price_rule"), "name"), QStringLiteral("Test rule"));
        // Two is below the rule's minimum quantity of 3. Another rule may still apply, so the test
        // only asks that it is not this one.
        const Reply fewer = call("POST", QStringLiteral("/api/industry/pricing/quote/"),
                                 Json{{"branch", branch.toStdString()}, {"product", product.at("id")}, {"quantity", "2"}});
        QVERIFY(json::textAt(fewer.json.value("price_rule", Json()), "name") != QLatin1String("Test rule"));
    }
};

// Supplies main() with a core application, so no display is needed. The moc include must follow
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(PlatformImportPricingTest)
#include "tst_platform_import_pricing.moc"
