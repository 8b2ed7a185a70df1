/*
 * Calls the stay_rules functions directly and compares the flags, labels, paths and bodies they
 * return with literals. Stay records come from the shared stay() builder, which varies status and
 * payment, and refusals are read through failureOf(), which turns a thrown AppError into its text.
 * Bodies are compared as serialised JSON text, so key order and the difference between 2 and "2"
 * are pinned along with the values. The table-driven tests take their rows from the slot of the
 * same name ending in _data, which Qt Test runs first.
 */
#include <QTest>

#include "base/hospitality/stay_rules.h"
#include "base/util/app_error.h"

// The rooms desk's rules: stay actions by status, payment and role; search addresses; the map
// handed to the till; the one-step forms' bodies; room and reservation bodies.
class StayRulesTest : public QObject {
    Q_OBJECT

    static Json stay(const QString &status, bool paid)
    {
        // The id "st/1" holds a slash, so a path built from it shows whether ids are
        // percent-encoded. Payment changes a single field: "sale" is the quoted id "s-1" when paid
        // and JSON null when not. Both arguments go through one arg() call, which fills %1 and %2
        // in a single pass.
        return json::parse(QStringLiteral(R"({"id":"st/1","revision":4,"reference":"ST-1","room_name":"Lake View 1",)"
                                          R"("customer":"c-1","customer_name":"Amina","branch":"b-1","status":"%1",)"
                                          R"("sale":%2,"charge_line":{"product":"p-room","quantity":"2"}})")
                               .arg(status, paid ? QStringLiteral("\"s-1\"") : QStringLiteral("null"))
                               .toUtf8());
    }
    // An empty result means the callable threw nothing, so comparing with a message also fails
    // when a refusal is lost. Exceptions other than AppError are not caught here and end the test.
    template <typename F>
    static QString failureOf(F &&build)
    {
        try {
            build();
        } catch (const AppError &error) {
            return error.text();
        }
        return QString();
    }

private Q_SLOTS:
    void stayActions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");  // P pay, I check in, O check out, C cancel
        // The first two rows differ only in role, and the employee loses C. The third differs from
        // the first only in payment, and loses both P and C.
        QTest::newRow("reserved unpaid") << "reserved" << false << "administrator" << "PIC";
        QTest::newRow("reserved unpaid, employee") << "reserved" << false << "employee" << "PI";
        QTest::newRow("reserved paid") << "reserved" << true << "administrator" << "I";
        QTest::newRow("in house unpaid") << "in_house" << false << "supervisor" << "PO";
        QTest::newRow("in house paid") << "in_house" << true << "administrator" << "O";
        QTest::newRow("checked out") << "checked_out" << true << "administrator" << "";
        QTest::newRow("cancelled") << "cancelled" << false << "administrator" << "";
    }
    void stayActions()
    {
        QFETCH(QString, status);
        QFETCH(bool, paid);
        QFETCH(QString, role);
        QFETCH(QString, expected);
        const auto a = stay_rules::stayActions(stay(status, paid), role);
        QString shown;
        // Letters are appended in the fixed order P, I, O, C, so expected strings must keep it: a
        // reserved unpaid stay seen by an administrator gives "PIC". Only the first entry names
        // std::pair; the element type is deduced from it and the other braces convert to that
        // type.
        for (const auto &[on, letter] : {std::pair{a.payment, 'P'}, {a.checkIn, 'I'}, {a.checkOut, 'O'}, {a.cancel, 'C'}})
            if (on)
                shown += QLatin1Char(letter);
        QCOMPARE(shown, expected);
    }

    void headerAndRooms()
    {
        // The number passed decides where an action is offered: reserve() accepts 0 and refuses 1,
        // while registerRoom() needs 1 and the administrator role together.
        QVERIFY(stay_rules::reserve(0) && !stay_rules::reserve(1));
        QVERIFY(stay_rules::registerRoom(1, QStringLiteral("administrator")));
        QVERIFY(!stay_rules::registerRoom(1, QStringLiteral("supervisor")) && !stay_rules::registerRoom(0, QStringLiteral("administrator")));
        // Scheduling is open to a supervisor but not to an employee; room settings are stricter
        // and refuse the supervisor too.
        QVERIFY(stay_rules::schedule(QStringLiteral("supervisor")) && !stay_rules::schedule(QStringLiteral("employee")));
        QVERIFY(stay_rules::roomSettings(QStringLiteral("administrator")) && !stay_rules::roomSettings(QStringLiteral("supervisor")));
        QCOMPARE(stay_rules::housekeepingLabel(json::parse(R"({"ready":true})")), QStringLiteral("Mark needs cleaning"));
        // A room without a "ready" key counts as not ready, so the label offers to mark it ready.
        QCOMPARE(stay_rules::housekeepingLabel(json::parse(R"({})")), QStringLiteral("Mark ready"));
    }

    void searchIsFormEncoded_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("path");
        // An empty search still sends the q parameter, with nothing after the equals sign.
        QTest::newRow("empty") << "" << "/api/industry/accommodation/stays/?q=";
        // Outer blanks are trimmed before encoding, and the inner one becomes "+".
        QTest::newRow("blank between") << " Room 12 " << "/api/industry/accommodation/stays/?q=Room+12";
        // A typed "+" must become %2B, because a bare one would be decoded as a space. The letter
        // é is encoded as its two UTF-8 bytes, C3 and A9.
        QTest::newRow("reserved characters") << "A&B=C+D/é" << "/api/industry/accommodation/stays/?q=A%26B%3DC%2BD%2F%C3%A9";
    }
    void searchIsFormEncoded()
    {
        QFETCH(QString, search);
        QFETCH(QString, path);
        QCOMPARE(stay_rules::staysPath(search), path);
    }

    void paymentCarriesTheChargeLine()
    {
        const Json map = stay_rules::paymentHandOver(stay(QStringLiteral("reserved"), false));
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("accommodation"));
        // The stay's single charge_line object becomes a list of one line, and its quantity stays
        // the text "2".
        QCOMPARE(json::toText(map.at("lines")), QStringLiteral(R"([{"product":"p-room","quantity":"2"}])"));
        QCOMPARE(json::textAt(map, "reference"), QStringLiteral("ST-1"));
    }

    void oneStepForms()
    {
        const Json reserved = stay(QStringLiteral("reserved"), false);
        // The stay is still reserved, yet a check-out form comes back: stayForm() goes by the
        // action name here, and whether the action is offered is decided by stayActions(). The
        // slash in the id becomes %2F, which keeps the id a single path segment.
        const auto checkOut = stay_rules::stayForm(reserved, QStringLiteral("check-out"));
        QCOMPARE(checkOut.path, QStringLiteral("/api/industry/accommodation/stays/st%2F1/check-out/"));
        QVERIFY(checkOut.note.startsWith(QStringLiteral("The original booked charge")));
        QVERIFY(stay_rules::stayForm(reserved, QStringLiteral("check-in")).note.isEmpty());
        QCOMPARE(stay_rules::stayForm(reserved, QStringLiteral("cancel")).fieldLabel, QStringLiteral("Cancellation reason"));
        // A reason of blanks is trimmed to "" and the key is still sent. The revision, 4, is
        // copied from the stay record.
        QCOMPARE(json::toText(stay_rules::stayActionBody(reserved, QStringLiteral("op-1"), QStringLiteral("  "))),
                 QStringLiteral(R"({"operation_id":"op-1","revision":4,"reason":""})"));
        const Json dirty = json::parse(R"({"id":"r-1","name":"Lake View 2","revision":2,"ready":false})");
        QCOMPARE(stay_rules::housekeepingForm(dirty).shown, QStringLiteral("Lake View 2 · mark ready for arrival"));
        // The body sends the opposite of the room's present state, so "ready" false becomes true,
        // in step with the text the form shows.
        QCOMPARE(json::toText(stay_rules::housekeepingBody(dirty, QStringLiteral("op-2"))),
                 QStringLiteral(R"({"operation_id":"op-2","revision":2,"ready":true})"));
    }

    void roomBody()
    {
        // The fields are filled by position, so this order must match the struct: branch, service,
        // name, capacity, rate, active. Blanks around the name and rate are there to be trimmed.
        stay_rules::RoomInputs inputs{QStringLiteral("b-1"), QStringLiteral("svc"), QStringLiteral(" Lake View 7 "),
                                      QStringLiteral("2"), QStringLiteral(" 4500 "), true};
        // A null record means a new room: the body has no revision, leaves out the operation id
        // although "op" is passed, and starts with "ready" true. Capacity turns into a number
        // while the rate stays text.
        QCOMPARE(json::toText(stay_rules::roomBody(Json(), QStringLiteral("r-7"), QStringLiteral("op"), inputs)),
                 QStringLiteral(R"({"id":"r-7","branch":"b-1","service":"svc","name":"Lake View 7","capacity":2,)"
                                R"("nightly_rate":"4500","active":true,"ready":true})"));
        const Json existing = json::parse(R"({"id":"r-1","revision":5,"ready":false})");
        // Editing adds the revision and operation id and keeps the room's own "ready" value, false
        // here, so saving settings does not mark a room as cleaned.
        QCOMPARE(json::toText(stay_rules::roomBody(existing, QStringLiteral("r-1"), QStringLiteral("op"), inputs)),
                 QStringLiteral(R"({"id":"r-1","revision":5,"operation_id":"op","branch":"b-1","service":"svc",)"
                                R"("name":"Lake View 7","capacity":2,"nightly_rate":"4500","active":true,"ready":false})"));
        for (const char *capacity : {"2.5", "two", ""}) {
            inputs.capacity = QString::fromLatin1(capacity);
            QCOMPARE(failureOf([&] { stay_rules::roomBody(Json(), QStringLiteral("r"), QString(), inputs); }),
                     QStringLiteral("Maximum guests must be a whole number."));
        }
        // Capacity is still "" from the last pass of the loop, yet the message below is about the
        // service: branch and service are checked before capacity.
        inputs.service.clear();
        QCOMPARE(failureOf([&] { stay_rules::roomBody(Json(), QStringLiteral("r"), QString(), inputs); }),
                 QStringLiteral("Choose branch and fee service."));
    }

    void reservation()
    {
        // Departure is not part of the stay, so 3 to 5 May covers two nights.
        const std::pair dates{QDate(2031, 5, 3), QDate(2031, 5, 5)};
        QCOMPARE(stay_rules::datesLabel(dates), QStringLiteral("2031-05-03 to 2031-05-05 (departure excluded)"));
        QCOMPARE(stay_rules::datesLabel(std::nullopt), QStringLiteral("Choose arrival and departure dates"));
        // Years are padded to four digits, so 987 is written 0987.
        QCOMPARE(stay_rules::day(QDate(987, 1, 2)), QStringLiteral("0987-01-02"));
        QCOMPARE(stay_rules::availabilityPath(QStringLiteral("b-1"), dates.first, dates.second, QStringLiteral(" 2 ")),
                 QStringLiteral("/api/industry/accommodation/availability/?branch=b-1&arrival=2031-05-03&departure=2031-05-05&guests=2"));
        // Guests arrive as the text " 3 " and leave as the number 3.
        QCOMPARE(json::toText(stay_rules::reservationBody(QStringLiteral("id"), QStringLiteral("r"), QStringLiteral("g"),
                                                          dates, QStringLiteral(" 3 "), false)),
                 QStringLiteral(R"({"id":"id","room":"r","customer":"g","arrival":"2031-05-03","departure":"2031-05-05","guests":3})"));
        const QString missing = QStringLiteral("Check availability, then choose a room and guest.");
        QCOMPARE(failureOf([&] { stay_rules::reservationBody("id", "", "g", dates, "1", false); }), missing);
        // Room, guest and dates are all given here; the final true alone causes the refusal.
        QCOMPARE(failureOf([&] { stay_rules::reservationBody("id", "r", "g", dates, "1", true); }), missing);
        QCOMPARE(failureOf([&] { stay_rules::reservationBody("id", "r", "g", std::nullopt, "1", false); }), missing);
        // With every choice made, the guest count is checked, and 1.5 is refused, not rounded.
        QCOMPARE(failureOf([&] { stay_rules::reservationBody("id", "r", "g", dates, "1.5", false); }),
                 QStringLiteral("Number of guests must be a whole number."));
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated .moc must be included after
// it or the program will not link.
QTEST_GUILESS_MAIN(StayRulesTest)
#include "tst_stay_rules.moc"
