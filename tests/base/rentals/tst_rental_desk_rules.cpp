/*
 * Checks which buttons the rentals desk and the fleet transfers page offer, and the exact texts of
 * their cards. The functions under test take JSON records and a role or branch access, and return
 * lists of actions, lines of text or a card, so no server or window is needed. Most cases come
 * from data tables whose columns are put together into a small record first. The expected times
 * are in Nairobi time, which initTestCase sets before any test runs.
 */
#include <QTest>

#include <ctime>

#include "base/rentals/fleet_transfer_card.h"
#include "base/rentals/rental_desk_rules.h"
#include "base/rentals/rental_history.h"
#include "base/util/app_error.h"

using namespace rental_desk;

// Who sees which action of the rentals desk and the fleet transfers page, and the card texts.
class RentalDeskRulesTest : public QObject {
    Q_OBJECT
private:
    // Turns the actions into their labels, so that a table row can state what the user reads, in
    // display order. The agreement goes to the label function too, since "Change history (2)"
    // contains its count.
    static QStringList labels(const Json &agreement, const QString &role)
    {
        QStringList out;
        for (AgreementAction action : agreementActions(agreement, role))
            out << agreementActionLabel(action, agreement);
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Nairobi is three hours ahead of UTC all year, so 07:30Z reads 10:30 on any machine that
        // runs the tests.
        qputenv("TZ", "Africa/Nairobi");
        // Makes the C library read the changed TZ variable again.
        tzset();
    }

    void agreementButtonsFollowStatusAndRole_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<int>("amendments");
        QTest::addColumn<QStringList>("shown");
        const QString pdf = QStringLiteral("Agreement / deposit PDF");
        // The employee gets no "Change history" although there are two amendments; the supervisor
        // row below, with the same record, does.
        QTest::newRow("reserved, employee") << "reserved" << "employee" << "0.00" << 2
                                            << QStringList{pdf, "Receive security", "Hand over assets"};
        QTest::newRow("reserved, supervisor") << "reserved" << "supervisor" << "0.00" << 2
                                              << QStringList{pdf, "Receive security", "Hand over assets", "Cancel reservation",
                                                             "Reschedule", "Change history (2)"};
        QTest::newRow("on hire, employee") << "checked_out" << "employee" << "100" << 0 << QStringList{pdf, "Receive security"};
        QTest::newRow("on hire, administrator") << "checked_out" << "administrator" << "100" << 0
                                                << QStringList{pdf, "Receive security", "Extend remaining hire"};
        // One amendment and 100 held, but an employee is offered neither the history nor the
        // refund. Settling the fees is open to both roles.
        QTest::newRow("returned, employee") << "returned" << "employee" << "100" << 1
                                            << QStringList{pdf, "Settle fees at checkout"};
        QTest::newRow("returned, administrator") << "returned" << "administrator" << "100" << 1
                                                 << QStringList{pdf, "Change history (1)", "Settle fees at checkout",
                                                                "Refund unspent security"};
        // With nothing held there is nothing to refund, so the document is the one button left.
        QTest::newRow("closed, nothing held") << "closed" << "administrator" << "0.00" << 0 << QStringList{pdf};
        // The smallest positive balance is enough to bring the refund back. Together with the row
        // above this fixes the limit at more than zero.
        QTest::newRow("closed, a cent held") << "closed" << "administrator" << "0.01" << 0
                                             << QStringList{pdf, "Refund unspent security"};
        // The 50 still held does not give an employee the refund button.
        QTest::newRow("cancelled, employee") << "cancelled" << "employee" << "50" << 0 << QStringList{pdf};
    }
    void agreementButtonsFollowStatusAndRole()
    {
        QFETCH(QString, status);
        QFETCH(QString, role);
        QFETCH(QString, balance);
        QFETCH(int, amendments);
        QFETCH(QStringList, shown);
        Json agreement = {{"status", json::toStd(status)}, {"deposit_balance", json::toStd(balance)}};
        // With no amendments the key is left out altogether, so the rules must also work on an
        // agreement without amendment_count.
        if (amendments > 0)
            agreement["amendment_count"] = amendments;
        QCOMPARE(labels(agreement, role), shown);
    }

    void lineAndAssetButtons_data()
    {
        QTest::addColumn<QString>("record");  // "line:<agreement status>:<returned>" or "asset:<status>"
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("line out") << "line:checked_out:no" << "supervisor" << QStringList{"Record return", "Substitute unit"};
        // A reserved unit has not been handed over, so it can be substituted but not returned.
        QTest::newRow("line reserved") << "line:reserved:no" << "supervisor" << QStringList{"Substitute unit"};
        // Once the line has a return time, no action is left for it, even for a supervisor and
        // with the agreement still on hire.
        QTest::newRow("line back") << "line:checked_out:yes" << "supervisor" << QStringList{};
        QTest::newRow("line, employee") << "line:checked_out:no" << "employee" << QStringList{};
        QTest::newRow("asset available") << "asset:available" << "supervisor"
                                         << QStringList{"Transfer to branch", "Maintenance", "Retire"};
        // Maintenance swaps "Transfer to branch" and "Maintenance" for the release. "Future rates"
        // appears for the administrator but not in the supervisor row above.
        QTest::newRow("asset in maintenance, admin") << "asset:maintenance" << "administrator"
                                                     << QStringList{"Release after inspection", "Retire", "Future rates"};
        // A unit on hire can be neither moved nor retired; changing its future rates remains
        // possible.
        QTest::newRow("asset on hire, admin") << "asset:on_hire" << "administrator" << QStringList{"Future rates"};
        QTest::newRow("asset, employee") << "asset:available" << "employee" << QStringList{};
    }
    void lineAndAssetButtons()
    {
        QFETCH(QString, record);
        QFETCH(QString, role);
        QFETCH(QStringList, shown);
        // "line:checked_out:no" gives three parts and "asset:available" two, so the third part may
        // be read in the line branch alone.
        const QStringList parts = record.split(QLatin1Char(':'));
        QStringList out;
        if (parts.first() == QLatin1String("line")) {
            const Json agreement = {{"status", json::toStd(parts.at(1))}};
            // A line counts as returned by having a time in returned_at. Json() is null and stands
            // for a unit that is still out.
            const Json line = {{"returned_at", parts.at(2) == QLatin1String("yes") ? Json("2025-01-01T00:00:00Z") : Json()}};
            for (LineAction action : lineActions(agreement, line, role))
                out << lineActionLabel(action);
        } else {
            for (AssetAction action : assetActions(Json{{"status", json::toStd(parts.at(1))}}, role))
                out << assetActionLabel(action);
        }
        QCOMPARE(out, shown);
    }

    void toolRowFollowsRoleAndTab()
    {
        // The flag selects the tab. With false an employee gets the filter and the reservation
        // button, with true an empty tool row.
        QCOMPARE(toolButtons(QStringLiteral("employee"), false), (QList<ToolButton>{ToolButton::Filter, ToolButton::Reserve}));
        QCOMPARE(toolButtons(QStringLiteral("employee"), true), QList<ToolButton>{});
        QCOMPARE(toolButtons(QStringLiteral("administrator"), true),
                 (QList<ToolButton>{ToolButton::ChargeService, ToolButton::FleetTransfers, ToolButton::RegisterAsset,
                                    ToolButton::SecurityPdf}));
    }

    void cardsShowLocalTimesAndLineRows()
    {
        // The two lines differ on purpose. The first has both rate and daily_rate, and a billed
        // count; the second has just daily_rate and booked_days and names no billing period, so
        // the fallbacks are used. The due time carries microseconds and the start time does not.
        const Json agreement = {
            {"reference", "HIRE-0007"}, {"customer_name", "Amina"}, {"branch_name", "Main Street"}, {"status", "checked_out"},
            {"starts_at", "2025-03-01T07:30:00Z"}, {"due_at", "2025-03-02T07:30:00.123456Z"},
            {"quote", {{"total", "8200.00"}}}, {"deposit_balance", "5000.00"},
            {"lines", Json::array({{{"tag", "SC-01"}, {"description", "Scaffold set"}, {"billed_periods", 3}, {"rate", "500"},
                                    {"daily_rate", "400"}, {"billing_period", "week"}, {"returned_at", nullptr}},
                                   {{"tag", "HD-01"}, {"description", "Drill"}, {"booked_days", 2}, {"daily_rate", "200"},
                                    {"returned_at", "2025-03-01T09:00:00Z"}}})},
        };
        // SC-01 shows 500, not 400, so rate goes before daily_rate. HD-01 falls back to 2 booked
        // days, rate 200 and a period of 24 hours. A time without a fraction gets three digits,
        // while .123456 keeps all six.
        QCOMPARE(agreementCard(agreement),
                 (QStringList{"HIRE-0007 · Amina", "Main Street · checked_out",
                              "From 2025-03-01 10:30:00.000\nDue 2025-03-02 10:30:00.123456\nFee total 8200.00 · Security held 5000.00",
                              "SC-01 · Scaffold set · 3 × 500 / 7 days · Pending return",
                              "HD-01 · Drill · 2 × 200 / 24 hours · Returned"}));
        // Works on a copy, so that the one field changed here is the sole difference from the card
        // that was just accepted.
        Json unknown = agreement;
        unknown["lines"][0]["billing_period"] = "fortnight";
        // An unknown period must stop the card with an error, not show a rate with a wrong or
        // missing unit.
        QVERIFY_THROWS_EXCEPTION(AppError, agreementCard(unknown));
    }

    void historyShowsWhatChanged()
    {
        // Lines are paired by their "line" id. l1 changes its asset from a1 to a9, l2 is the same
        // on both sides, and "gone" exists only before. That gives one case each of a changed, an
        // unchanged and an unmatched line.
        const Json substitution = {
            {"kind", "substitution"}, {"at", "2025-03-01T07:30:00Z"}, {"actor", "admin"}, {"reason", "Broken"},
            {"before", {{"fees", {{"total", "100"}}}, {"security_held", "50"}, {"due_at", "2025-03-02T07:30:00Z"},
                        {"original_condition", "Cracked"},
                        {"lines", Json::array({{{"line", "l1"}, {"asset", "a1"}, {"tag", "SC-01"}, {"booked_days", 2}},
                                               {{"line", "l2"}, {"asset", "a2"}, {"tag", "HD-01"}, {"booked_days", 1}},
                                               {{"line", "gone"}, {"asset", "a3"}, {"tag", "X"}, {"booked_days", 1}}})}}},
            {"after", {{"fees", {{"total", "100"}}}, {"security_held", "50"}, {"due_at", "2025-03-02T07:30:00Z"},
                       {"lines", Json::array({{{"line", "l1"}, {"asset", "a9"}, {"tag", "SC-02"}, {"booked_days", 2},
                                               {"daily_rate", "500"}, {"billing_period", "week"}},
                                              {{"line", "l2"}, {"asset", "a2"}, {"tag", "HD-01"}, {"booked_days", 1},
                                               {"daily_rate", "200"}, {"billing_period", "hour"}}})}}},
        };
        // Only l1 is listed; l2 and "gone" leave no row. The fee and security totals are shown
        // even when equal, whereas the due time is left out because it did not change. The rate
        // and its period come from the after side, the condition from the before side.
        QCOMPARE(rental_history::entryCard(substitution),
                 (QStringList{"substitution · 2025-03-01 10:30:00.000", "admin · Broken",
                              "Fee total: 100 → 100\nSecurity held: 50 → 50",
                              "SC-01 → SC-02 · Billed periods 2 → 2 · Rate 500 / 7 days", "Original condition: Cracked"}));

        // Starts from the same record and undoes the substitution: the asset and tag of l1 go back
        // to a1 and SC-01, and the condition is removed.
        Json extension = substitution;
        extension["kind"] = "extension";
        extension["before"].erase("original_condition");
        extension["after"]["lines"][0]["asset"] = "a1";
        extension["after"]["lines"][0]["tag"] = "SC-01";
        // With asset and tag equal again, the period count going from 2 to 3 is the one change
        // that still brings l1 into the list.
        extension["after"]["lines"][0]["booked_days"] = 3;
        extension["after"]["due_at"] = "2025-03-03T07:30:00Z";
        // Skips the heading, the actor line and the totals, which the first comparison covers. The
        // changed due time now adds its own row ahead of the line rows.
        QCOMPARE(rental_history::entryCard(extension).mid(3),
                 (QStringList{"Due: 2025-03-02 10:30:00.000 → 2025-03-03 10:30:00.000",
                              "SC-01 → SC-01 · Billed periods 2 → 3 · Rate 500 / 7 days"}));
    }

    void transferConfirmationsNeedRentalsAtThatEnd_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("rentalBranches");
        QTest::addColumn<bool>("receive");
        QTest::addColumn<bool>("returnToSource");
        QTest::newRow("both ends run rentals") << "dispatched" << QStringList{"src", "dst"} << true << true;
        // The destination is in the map but without rentals, so receiving is refused while the
        // return to the source stays possible.
        QTest::newRow("destination switched off") << "dispatched" << QStringList{"src"} << false << true;
        // The source has no entry at all, which must count the same as a branch without rentals.
        QTest::newRow("source missing from the map") << "dispatched" << QStringList{"dst"} << true << false;
        // Both branches run rentals, but a transfer that was already received can no longer be
        // confirmed at either end.
        QTest::newRow("received") << "received" << QStringList{"src", "dst"} << false << false;
    }
    void transferConfirmationsNeedRentalsAtThatEnd()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, rentalBranches);
        QFETCH(bool, receive);
        QFETCH(bool, returnToSource);
        // A branch that does not run rentals runs something else, or is missing from the map.
        Json modules = Json::object();
        // The destination gets an entry without rentals first, which the loop replaces if the row
        // lists "dst". The source gets no entry unless it is listed, so the table covers both
        // kinds of branch.
        modules["dst"] = Json::array({"returnables"});
        for (const QString &branch : rentalBranches)
            modules[json::toStd(branch)] = Json::array({"returnables", "rentals"});
        // The slash in the id is there for the document name check at the end of the test.
        // completed_at is null in each row, including the received one.
        const Json transfer = {{"id", "t/1"}, {"tag", "PJ-01"}, {"description", "Projector"}, {"source", "src"},
                               {"source_name", "Main"}, {"destination", "dst"}, {"destination_name", "Airport"},
                               {"status", json::toStd(status)}, {"dispatched_at", "2025-03-04T06:15:00Z"},
                               {"dispatched_by", "admin"}, {"dispatch_note", "Boxed"}, {"completed_at", nullptr}};
        const fleet_transfers::TransferCard card =
            fleet_transfers::transferCard(transfer, BranchAccess::fromWorkspace(Json{{"branch_modules", modules}}));
        QCOMPARE(card.receive, receive);
        QCOMPARE(card.returnToSource, returnToSource);
        QCOMPARE(card.route, QStringLiteral("Main → Airport · ") + status);
        // 06:15Z plus three hours is 09:15.
        QCOMPARE(card.dispatched, QStringLiteral("Dispatched 2025-03-04 09:15:00.000 by admin"));
        // No completion time means there is no confirmation text to show.
        QVERIFY(!card.confirmed);
        // The slash becomes an underscore, since it would act as a path separator in a file name.
        QCOMPARE(fleet_transfers::documentName(transfer), QStringLiteral("TAVOLY_Fleet_t_1"));
    }
};

QTEST_GUILESS_MAIN(RentalDeskRulesTest)
#include "tst_rental_desk_rules.moc"
