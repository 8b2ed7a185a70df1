/*
 * Checks the static helpers of PricingDesk, which turn rule JSON into request bodies, a path and
 * the text lines of a card. No desk object or server is needed, as each helper works from its
 * arguments alone. The one shared state is the process time zone, set before the first test
 * because validityLine shows local time.
 */
#include <QtTest>

#include <ctime>

#include "base/catalogue/pricing_desk.h"

class PricingDeskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Nairobi is UTC+3 all year, so the expected local times do not depend on the machine or
        // the season.
        qputenv("TZ", "Africa/Nairobi");
        // Makes the C library reread TZ, since changing the variable alone need not affect a zone
        // already loaded.
        tzset();
    }

    void approveBodyKeepsFieldOrder_data()
    {
        QTest::addColumn<QByteArray>("values");
        QTest::addColumn<QByteArray>("body");
        // An empty customer means all customers and is sent as null. The null branch and dates
        // pass through unchanged, and the id is added last.
        QTest::newRow("all customers, no dates, no branch")
            << QByteArray(R"({"name": "Promo", "branch": null, "product": "p1", "customer": "", "minimum_quantity": "1",
                              "unit_price": "90", "starts_at": null, "ends_at": null})")
            << QByteArray(R"({"name":"Promo","branch":null,"product":"p1","customer":null,"minimum_quantity":"1",)"
                          R"("unit_price":"90","starts_at":null,"ends_at":null,"id":"rule-id"})");
        QTest::newRow("one customer with dates")
            << QByteArray(R"({"name": "Bulk", "branch": "b1", "product": "p1", "customer": "c7", "minimum_quantity": "12",
                              "unit_price": "80.5", "starts_at": "2026-03-01T06:00:00.000Z", "ends_at": "2026-04-01T06:00:00.000Z"})")
            << QByteArray(R"({"name":"Bulk","branch":"b1","product":"p1","customer":"c7","minimum_quantity":"12",)"
                          R"("unit_price":"80.5","starts_at":"2026-03-01T06:00:00.000Z","ends_at":"2026-04-01T06:00:00.000Z",)"
                          R"("id":"rule-id"})");
    }
    void approveBodyKeepsFieldOrder()
    {
        QFETCH(QByteArray, values);
        QFETCH(QByteArray, body);
        const Json built = PricingDesk::approveBody(Json::parse(values.toStdString()), QStringLiteral("rule-id"));
        QCOMPARE(QByteArray::fromStdString(built.dump()), body);
    }

    // The active column is the value to send, the opposite of the rule's present state; the title
    // is what the card shows for that present state.
    void stateBodyInvertsActive_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("title");
        QTest::newRow("enabled") << QByteArray(R"({"id": "r", "active": true, "revision": 4})") << false << "Enabled";
        QTest::newRow("disabled") << QByteArray(R"({"id": "r", "active": false, "revision": 4})") << true << "Disabled";
        QTest::newRow("missing") << QByteArray(R"({"id": "r", "revision": 4})") << true << "Disabled";
        // Only the JSON boolean true counts as enabled, so the text "true" is treated like a
        // missing value and the body asks to enable.
        QTest::newRow("text true") << QByteArray(R"({"id": "r", "active": "true", "revision": 4})") << true << "Disabled";
    }
    void stateBodyInvertsActive()
    {
        QFETCH(QByteArray, rule);
        QFETCH(bool, active);
        QFETCH(QString, title);
        const Json record = Json::parse(rule.toStdString());
        const Json body = PricingDesk::stateBody(Json{{"reason", "Ended"}}, QStringLiteral("op"), record);
        // The entered reason comes first, and the revision is copied from the rule the user was
        // looking at.
        QCOMPARE(QByteArray::fromStdString(body.dump()),
                 QByteArray(R"({"reason":"Ended","operation_id":"op","revision":4,"active":)") + (active ? "true}" : "false}"));
        QVERIFY(PricingDesk::validityLine(record).endsWith(title));
        QCOMPARE(PricingDesk::statePath(record), QStringLiteral("/api/industry/pricing/rules/r/state/"));
    }

    void cardLines_data()
    {
        QTest::addColumn<QByteArray>("rule");
        QTest::addColumn<QString>("validity");
        // Three hours are added: 06:00 becomes 09:00, and 21:00 on 31 March becomes midnight on 1
        // April. Six fraction digits are kept when present; a time without a fraction shows .000.
        QTest::newRow("microseconds kept")
            << QByteArray(R"({"starts_at": "2026-03-01T06:00:00.123456Z", "ends_at": "2026-03-31T21:00:00Z", "active": true})")
            << QStringLiteral("2026-03-01 09:00:00.123456 to 2026-04-01 00:00:00.000 · Enabled");
        QTest::newRow("no dates") << QByteArray(R"({"starts_at": null, "active": true})")
                                  << QStringLiteral("— to — · Enabled");
        // Text that is no date and a value that is not text both show as a dash, the same as a
        // null or missing date, and raise no error.
        QTest::newRow("unreadable date") << QByteArray(R"({"starts_at": "soon", "ends_at": 5, "active": false})")
                                         << QStringLiteral("— to — · Disabled");
    }
    void cardLines()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, validity);
        QCOMPARE(PricingDesk::validityLine(Json::parse(rule.toStdString())), validity);
    }

    void termsLine()
    {
        const Json rule = Json::parse(R"({"name": "Promo", "product_name": "Tea", "branch_name": "Main",
            "customer_name": "All customers", "minimum_quantity": "12", "unit_price": "80.50"})");
        QCOMPARE(PricingDesk::titleLine(rule), QStringLiteral("Promo · Tea"));
        // The price is shown as the text received, so the trailing zero of 80.50 stays.
        QCOMPARE(PricingDesk::termsLine(rule), QStringLiteral("Main · All customers · From 12 base units · Price 80.50"));
        // The approve form's product choices.
        QCOMPARE(PricingDesk::productLabel(Json::parse(R"({"name": "Tea", "minimum_price": "155.70"})")),
                 QStringLiteral("Tea · Minimum 155.70"));
        // Without a minimum price the label is the name alone, with no dangling separator.
        QCOMPARE(PricingDesk::productLabel(Json::parse(R"({"name": "Tea", "minimum_price": null})")), QStringLiteral("Tea"));
    }
};

QTEST_GUILESS_MAIN(PricingDeskTest)
#include "tst_pricing_desk.moc"
