/*
 * Checks the staff activity log: titles made from action names, detail lines made from an entry,
 * and the sorting and filtering of a whole set. StaffActivity keeps its entries and its filters as
 * state, so the last test sets one filter, counts the matches and clears it before the next. Day
 * limits depend on local time, so the time zone is fixed before anything else runs.
 */
#include <QTest>

#include <cstdlib>
#include <ctime>

#include "base/records/staff_activity.h"

class StaffActivityTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Nairobi is UTC+3 all year, which gives the date test the same day limits on any machine.
        // tzset() makes the C library read the changed variable.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }

    void titles_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("fixed") << "stock_adjustment" << "Stock count adjusted";
        QTest::newRow("fixed refund") << "refund" << "Refund processed";
        QTest::newRow("fixed staff") << "staff_created" << "Staff account created";
        // Names without a fixed title are split at underscores or at capitals, and just the first
        // word keeps a capital.
        QTest::newRow("snake") << "loyalty_points_awarded" << "Loyalty points awarded";
        QTest::newRow("camel") << "priceRuleChanged" << "Price rule changed";
        QTest::newRow("camel with capital start") << "rentalReturnCompleted" << "Rental return completed";
        QTest::newRow("empty") << "" << "Activity recorded";
    }
    void titles()
    {
        QFETCH(QString, action);
        QFETCH(QString, title);
        QCOMPARE(StaffActivity::title(action), title);
    }

    void details_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("detail");
        QTest::newRow("all") << R"({"details": {"reason": "late", "amount": "50.00", "method": "cash", "reference": "QX1"}})"
                             << "Reason: late\nAmount: 50.00\nPayment method: cash\nPayment reference: QX1";
        // An empty reference gives no line, but an amount of 0 does: zero is a value, not a
        // missing one.
        QTest::newRow("empty reference, zero amount") << R"({"details": {"amount": 0, "reference": ""}})" << "Amount: 0";
        QTest::newRow("nulls") << R"({"details": {"reason": null}})" << "";
        // "details" is a string here, not an object, and must give an empty text instead of an
        // error.
        QTest::newRow("no details") << R"({"details": "x"})" << "";
    }
    void details()
    {
        QFETCH(QString, entry);
        QFETCH(QString, detail);
        QCOMPARE(StaffActivity::detail(Json::parse(entry.toStdString())), detail);
    }

    void filtersAndOrder()
    {
        StaffActivity activity;
        // The entries are out of order on purpose. Two share an action, two share an actor, one
        // has a null actor and one a time that cannot be read.
        activity.setEntries(Json::parse(R"([
            {"created_at": "2024-03-03T20:59:59Z", "action": "sale_completed", "actor_name": "amina", "details": {"method": "cash"}},
            {"created_at": "2024-03-03T21:00:00Z", "action": "stockSnapshotTaken", "actor_name": null},
            {"created_at": "2024-03-02T21:00:00Z", "action": "refund", "actor_name": "brian", "details": {"reason": "Faulty"}},
            {"created_at": "not a time", "action": "sale_completed", "actor_name": "brian"}
        ])"));
        // The entry without a readable time comes first, then the newest.
        QCOMPARE(json::textAt(activity.entries().at(0), "created_at"), QStringLiteral("not a time"));
        QCOMPARE(json::textAt(activity.entries().at(1), "created_at"), QStringLiteral("2024-03-03T21:00:00Z"));
        // The null actor is listed as "System". Names appear once each, with capitals sorted
        // before small letters.
        QCOMPARE(activity.actors(), (QStringList{"System", "amina", "brian"}));
        QCOMPARE(activity.actions(), (QStringList{"refund", "sale_completed", "stockSnapshotTaken"}));
        QCOMPARE(activity.matching().size(), 4);

        // 3 March, local (UTC+3): 23:59:59 is in, 00:00 on the 4th is out, 00:00 on the 3rd is in.
        activity.dates = StaffActivity::DateRange{QDate(2024, 3, 3), QDate(2024, 3, 3)};
        // Of the four, the one at midnight on the 4th and the one without a readable time fall
        // out.
        QCOMPARE(activity.matching().size(), 2);
        QVERIFY(StaffActivity::rangeText(*activity.dates).endsWith(QLatin1String("2024")));
        activity.dates.reset();

        // The word stands in the first entry's details as "cash", so the search looks there and
        // ignores case.
        activity.search = QStringLiteral("CASH");
        QCOMPARE(activity.matching().size(), 1);
        activity.search.clear();
        activity.staffMember = QStringLiteral("System");
        QCOMPARE(activity.matching().size(), 1);
        activity.staffMember.reset();
        activity.action = QStringLiteral("sale_completed");
        // The entry with the unreadable time counts again, because the date range was reset above.
        QCOMPARE(activity.matching().size(), 2);
        QVERIFY(!StaffActivity::timeText(activity.entries().at(0)));
    }
};

QTEST_GUILESS_MAIN(StaffActivityTest)
#include "tst_staff_activity.moc"
