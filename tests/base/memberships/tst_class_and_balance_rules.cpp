/*
 * Calls the rule functions for classes, loyalty and prepaid accounts directly with small Json
 * records and compares what comes back: lists of actions, display lines, request paths and bodies.
 * No server or session is involved. Whole bodies are compared as JSON text, so the order of keys
 * and the difference between a number, a text and null count as much as the values. The tests
 * share one piece of state, the process's time zone, which the class-time rows change and the last
 * step sets to Nairobi again.
 */
#include <QTest>

#include <ctime>

#include "base/memberships/loyalty_rules.h"
#include "base/memberships/member_class_rules.h"
#include "base/memberships/prepaid_rules.h"
#include "base/util/whole_number.h"
#include "base/util/app_error.h"

// The classes, loyalty and prepaid desks' rules without widgets: buttons by role, local class
// times, the place picker's filter, the strict whole numbers and the request bodies.
class ClassAndBalanceRulesTest : public QObject {
    Q_OBJECT
private:
    // Changes the zone for the whole process, and it stays until the next call. Without tzset()
    // the C library could go on using the zone it read earlier.
    static void useTimeZone(const char *zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private Q_SLOTS:
    void cleanupTestCase() { useTimeZone("Africa/Nairobi"); }

    void wholeNumbersAreReadStrictly_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<qlonglong>("value");
        QTest::newRow("plus sign") << "+5" << true << 5LL;
        QTest::newRow("minus sign") << "-3" << true << -3LL;
        QTest::newRow("blanks around") << " 7 " << true << 7LL;
        QTest::newRow("zero") << "0" << true << 0LL;
        // This is 2^63 - 1, the top of the signed 64-bit range. The row beyond 64 bits is just one
        // higher and has to be refused instead of wrapping round to a negative number.
        QTest::newRow("largest") << "9223372036854775807" << true << 9223372036854775807LL;
        QTest::newRow("fraction") << "1.5" << false << 0LL;
        QTest::newRow("exponent") << "1e3" << false << 0LL;
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << false << 0LL;
        QTest::newRow("grouped") << "1,000" << false << 0LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("sign alone") << "+" << false << 0LL;
    }
    void wholeNumbersAreReadStrictly()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(qlonglong, value);
        if (accepted) {
            // The label plays no part when the text is accepted; it leads the message of a
            // refusal, as the other branch checks.
            QCOMPARE(whole_number::parse(typed, QStringLiteral("Days")), value);
            return;
        }
        try {
            whole_number::parse(typed, QStringLiteral("Maximum members"));
            QFAIL("accepted");
        } catch (const AppError &refusal) {
            QVERIFY(refusal.text().startsWith(QLatin1String("Maximum members: ")));
        }
    }

    void classButtonsFollowTheRecordAndRole()
    {
        using member_class_rules::BookingAction;
        using member_class_rules::ClassAction;
        const Json open{{"cancelled", false}};
        const Json cancelled{{"cancelled", true}};
        QCOMPARE(member_class_rules::forClass(open, QStringLiteral("employee")), QList<ClassAction>{ClassAction::ReservePlace});
        // Lists with more than one entry stand in parentheses because the preprocessor would
        // otherwise split the macro's arguments at their commas.
        QCOMPARE(member_class_rules::forClass(open, QStringLiteral("supervisor")),
                 (QList<ClassAction>{ClassAction::ReservePlace, ClassAction::Roster, ClassAction::CancelClass}));
        // A cancelled class takes no reservations and cannot be cancelled again, so even an
        // administrator is left with the roster alone.
        QCOMPARE(member_class_rules::forClass(cancelled, QStringLiteral("administrator")), QList<ClassAction>{ClassAction::Roster});
        const Json reserved{{"status", "reserved"}};
        QCOMPARE(member_class_rules::forBooking(reserved, QStringLiteral("employee")),
                 (QList<BookingAction>{BookingAction::CheckIn, BookingAction::CancelBooking}));
        QCOMPARE(member_class_rules::forBooking(reserved, QStringLiteral("supervisor")),
                 (QList<BookingAction>{BookingAction::CheckIn, BookingAction::CancelBooking, BookingAction::NoShow}));
        QVERIFY(member_class_rules::forBooking(Json{{"status", "attended"}}, QStringLiteral("administrator")).isEmpty());
    }

    void classTimesShowInLocalTimeWithMilliseconds_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("shown");
        // A time without a fraction is shown with three zeros, three digits stay as they are, and
        // six are not cut down to three.
        QTest::newRow("Nairobi") << QByteArray("Africa/Nairobi") << "2025-03-01T15:30:00Z" << "2025-03-01 18:30:00.000";
        QTest::newRow("milliseconds") << QByteArray("Africa/Nairobi") << "2025-03-01T15:30:00.250Z" << "2025-03-01 18:30:00.250";
        QTest::newRow("microseconds") << QByteArray("Africa/Nairobi") << "2025-03-01T15:30:00.123456Z" << "2025-03-01 18:30:00.123456";
        // Both London rows start from 18:00 UTC. In January the clock shows 18:00, in July summer
        // time makes it 19:00, so the offset must come from the date shown and not from today's.
        QTest::newRow("London winter") << QByteArray("Europe/London") << "2025-01-10T18:00:00Z" << "2025-01-10 18:00:00.000";
        QTest::newRow("London summer") << QByteArray("Europe/London") << "2025-07-10T18:00:00Z" << "2025-07-10 19:00:00.000";
        // Text that is not a time is shown unchanged rather than as an empty or invalid date.
        QTest::newRow("not a time") << QByteArray("Africa/Nairobi") << "soon" << "soon";
    }
    void classTimesShowInLocalTimeWithMilliseconds()
    {
        QFETCH(QByteArray, zone);
        QFETCH(QString, utc);
        QFETCH(QString, shown);
        // Has to come before timeLine(), whose result depends on the zone in force when it runs.
        useTimeZone(zone.constData());
        const Json session{{"branch_name", "Main Street"}, {"starts_at", utc.toStdString()}, {"ends_at", utc.toStdString()}};
        QCOMPARE(member_class_rules::timeLine(session), QStringLiteral("Main Street · ") + shown + QStringLiteral(" to ") + shown);
    }

    void placePickerOffersActiveTermsOfTheBranchAndOffer()
    {
        // t-1 and t-2 differ by offer, t-3 sits in another branch and t-4 is not active. t-1 also
        // has an effective status of frozen, which must not keep it out, since the filter goes by
        // status.
        const Json terms = Json::array({
            Json{{"id", "t-1"}, {"branch", "b-1"}, {"status", "active"}, {"offer", "o-1"}, {"customer_name", "Amina"},
                 {"reference", "MEM-1"}, {"ends_on", "2025-04-01"}, {"effective_status", "frozen"}},
            Json{{"id", "t-2"}, {"branch", "b-1"}, {"status", "active"}, {"offer", "o-2"}, {"customer_name", "Brian"},
                 {"reference", "MEM-2"}, {"ends_on", "2025-04-02"}},
            Json{{"id", "t-3"}, {"branch", "b-2"}, {"status", "active"}, {"offer", "o-1"}, {"customer_name", "Chebet"}},
            Json{{"id", "t-4"}, {"branch", "b-1"}, {"status", "pending"}, {"offer", "o-1"}, {"customer_name", "David"}},
        });
        // A class with a null offer takes terms of any offer, so both t-1 and t-2 pass.
        const Json any = member_class_rules::placeChoices(terms, Json{{"branch", "b-1"}, {"offer", nullptr}});
        QCOMPARE(json::toText(any), QStringLiteral(R"([{"id":"t-1","name":"Amina · MEM-1 · 2025-04-01"},)"
                                                   R"({"id":"t-2","name":"Brian · MEM-2 · 2025-04-02"}])"));
        // With offer o-1 only t-1 remains: t-2 has another offer, while t-3 has the right one but
        // the wrong branch.
        const Json forOffer = member_class_rules::placeChoices(terms, Json{{"branch", "b-1"}, {"offer", "o-1"}});
        QCOMPARE(forOffer.size(), std::size_t(1));  // a frozen term is offered; the platform decides
    }

    void classBodiesKeepOrderAndTypes()
    {
        // The body turns the blank offer into null and the capacity text 10 into a number, and it
        // keeps the null end. The class id and branch follow after the form's values.
        const Json values{{"title", "Spin"}, {"instructor", "s-1"}, {"offer", ""}, {"starts_at", "2025-03-01T15:30:00.000Z"},
                          {"ends_at", nullptr}, {"capacity", "10"}};
        QCOMPARE(json::toText(member_class_rules::classBody(values, "c-1", "b-1")),
                 QStringLiteral(R"({"title":"Spin","instructor":"s-1","offer":null,"starts_at":"2025-03-01T15:30:00.000Z",)"
                                R"("ends_at":null,"capacity":10,"id":"c-1","branch":"b-1"})"));
        QCOMPARE(json::toText(member_class_rules::bookingBody(Json{{"enrollment", "t-1"}}, "k-1", Json{{"id", "c-1"}})),
                 QStringLiteral(R"({"enrollment":"t-1","id":"k-1","session":"c-1"})"));
        // The revision is taken from the record acted on, not from the form, and the operation id
        // comes from the caller.
        QCOMPARE(json::toText(member_class_rules::actionBody(Json{{"reason", "Late"}}, "op-1", Json{{"revision", 2}})),
                 QStringLiteral(R"({"reason":"Late","operation_id":"op-1","revision":2})"));
        // A bare & in the branch id would start a second query parameter, and a slash in a booking
        // id a further path segment, so both are escaped.
        QCOMPARE(member_class_rules::staffOptionsPath(QStringLiteral("b 1&x")),
                 QStringLiteral("/api/industry/staff-options/?branch=b%201%26x"));
        QCOMPARE(member_class_rules::bookingActionPath(QStringLiteral("k/1"), QStringLiteral("no-show")),
                 QStringLiteral("/api/industry/memberships/class-bookings/k%2F1/no-show/"));
    }

    void loyaltyTextsAndBodies()
    {
        const Json program{{"earning_enabled", false}, {"spend_per_point", "100.00"}, {"value_per_point", "1.00"}, {"revision", 5}};
        QCOMPARE(loyalty_rules::programLine(program),
                 QStringLiteral("Earning paused · Spend 100.00 to earn 1 point · 1 point redeems for 1.00."));
        const Json account{{"id", "a-1"}, {"customer_name", "Amina"}, {"points", -40}, {"active", false}, {"revision", 2}};
        QCOMPARE(loyalty_rules::accountLine(account), QStringLiteral("-40 points · Stopped"));
        QVERIFY(!loyalty_rules::managesRewards(QStringLiteral("supervisor")));

        const Json values{{"active", true}, {"branch", nullptr}, {"adjustment", "+5"}, {"reason", "Goodwill"}};
        QCOMPARE(json::toText(loyalty_rules::controlsBody(values, "op-1", account)),
                 QStringLiteral(R"({"active":true,"branch":null,"adjustment":5,"reason":"Goodwill","operation_id":"op-1","revision":2})"));
        Json negative = values;
        negative["adjustment"] = "-3";
        QCOMPARE(json::toText(loyalty_rules::controlsBody(negative, "op-1", account).at("adjustment")), QStringLiteral("-3"));
        // A fraction is refused, neither rounded to 2 nor cut to 1.
        negative["adjustment"] = "1.5";
        QVERIFY_THROWS_EXCEPTION(AppError, loyalty_rules::controlsBody(negative, "op-1", account));

        // Unlike the adjustment, which becomes a number, these two amounts stay text, so 50 and
        // 0.5 arrive exactly as typed. Revision 5 is the program's own; the account has 2.
        const Json rates{{"earning_enabled", true}, {"spend_per_point", "50"}, {"value_per_point", "0.5"}, {"reason", "Season"}};
        QCOMPARE(json::toText(loyalty_rules::settingsBody(rates, "op-2", program)),
                 QStringLiteral(R"({"earning_enabled":true,"spend_per_point":"50","value_per_point":"0.5","reason":"Season",)"
                                R"("operation_id":"op-2","revision":5})"));
    }

    void prepaidButtonsFollowStatusAndRole_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("active, employee") << true << "employee" << QStringList{"Prepaid statement PDF", "Receive top-up"};
        QTest::newRow("stopped, employee") << false << "employee" << QStringList{"Prepaid statement PDF"};
        // Stopping an account takes the top-up away, but a supervisor can still withdraw what is
        // left in it.
        QTest::newRow("stopped, supervisor") << false << "supervisor"
                                             << QStringList{"Prepaid statement PDF", "Withdraw unused funds"};
        QTest::newRow("active, administrator")
            << true << "administrator"
            << QStringList{"Prepaid statement PDF", "Receive top-up", "Withdraw unused funds", "Spending controls"};
    }
    void prepaidButtonsFollowStatusAndRole()
    {
        QFETCH(bool, active);
        QFETCH(QString, role);
        QFETCH(QStringList, buttons);
        QStringList got;
        for (const auto action : prepaid_rules::forAccount(Json{{"active", active}}, role))
            got << prepaid_rules::label(action);
        // The lists are compared entry by entry, so a button in the wrong place fails as well as a
        // missing one.
        QCOMPARE(got, buttons);
    }

    void prepaidTextsAndBodies()
    {
        const Json account{{"id", "p-1"}, {"customer_name", "Amina"}, {"balance", "250.50"}, {"daily_limit", "0"},
                           {"active", false}, {"revision", 7}};
        QCOMPARE(prepaid_rules::accountLine(account),
                 QStringLiteral("Prepaid balance 250.50 · Daily limit 0 (0 = unlimited) · Spending stopped"));
        const Json values{{"branch", "b-1"}, {"amount", "100"}, {"method", "cash"}, {"reference", ""}};
        // Having no shift keeps the key and gives it an explicit null; with s-9 the same key
        // carries that id. The amount stays text.
        QCOMPARE(json::toText(prepaid_rules::movementBody(values, "m-1", "topup", std::nullopt)),
                 QStringLiteral(R"({"branch":"b-1","amount":"100","method":"cash","reference":"","id":"m-1","kind":"topup","shift":null})"));
        QCOMPARE(json::textAt(prepaid_rules::movementBody(values, "m-1", "withdrawal", QStringLiteral("s-9")), "shift"),
                 QStringLiteral("s-9"));
        QCOMPARE(json::toText(prepaid_rules::openBody(Json{{"customer", "c-1"}, {"daily_limit", "0"}}, "p-2")),
                 QStringLiteral(R"({"customer":"c-1","daily_limit":"0","id":"p-2"})"));
        // The revision 7 comes from the account, the active flag and the limit from the form: the
        // account is stopped with limit 0, and the body asks for active with 500.
        QCOMPARE(json::toText(prepaid_rules::settingsBody(Json{{"active", true}, {"daily_limit", "500"}, {"reason", "Parent"}},
                                                          "op-1", account)),
                 QStringLiteral(R"({"active":true,"daily_limit":"500","reason":"Parent","operation_id":"op-1","revision":7})"));
    }
};

QTEST_GUILESS_MAIN(ClassAndBalanceRulesTest)
#include "tst_class_and_balance_rules.moc"
