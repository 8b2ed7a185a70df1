/*
 * Checks the plain functions that decide, from an order or table in JSON and the user's role,
 * which actions the screen offers and which texts and request bodies go with them. No session or
 * network is involved: branch rights come from a small workspace object turned into a
 * BranchAccess. Most checks are driven by data rows. The flags of a card or of the header are
 * folded into one short string, so a single comparison covers every flag that has a place in it.
 */
#include <QTest>

#include "base/hospitality/dining_rules.h"

// What an order card, the header and a table tile offer, by status, mode, role and whether the
// order's branch runs the dining desk.
class DiningRulesTest : public QObject {
    Q_OBJECT

    static BranchAccess access(bool dining)
    {
        Json modules = Json::object();
        // Without dining the branch still has another module, so the false case is a known branch
        // that lacks "hospitality" and not a branch missing from the workspace.
        modules["b-1"] = dining ? Json::array({"hospitality"}) : Json::array({"loyalty"});
        Json workspace = Json::object();
        workspace["branch_modules"] = modules;
        return BranchAccess::fromWorkspace(workspace);
    }
    static Json order(const QString &status, const QString &mode)
    {
        Json bill = Json::object();
        bill["receipt"] = "R-7";
        bill["sale"] = "s-7";
        Json order = Json::object();
        order["id"] = "o-1";
        order["revision"] = 3;
        order["status"] = json::toStd(status);
        // The allowed states are the same whatever the status, so any difference between the rows
        // in the offered statuses comes from the role and the branch, not from this list.
        order["allowed_states"] = Json::array({"ready", "cancelled"});
        order["mode"] = json::toStd(mode);
        // Has to be the branch id used in access(), or the order would belong to a branch without
        // any entry there.
        order["branch"] = "b-1";
        order["bills"] = Json::array({bill});
        return order;
    }
    // The card's buttons as one text: S=statuses, K ticket, B bill, M move, A assign, W write off,
    // R release, then the receipts.
    static QString shown(const dining_rules::CardActions &a)
    {
        QString text = QStringLiteral("S[%1]").arg(a.statuses.join(QLatin1Char(',')));
        // The order of these pairs is the order of the letters in the expected texts. A flag added
        // to CardActions goes unchecked here until it gets a letter.
        for (const auto &[on, letter] : {std::pair{a.kitchenTicket, 'K'}, {a.bill, 'B'}, {a.moveTable, 'M'},
                                         {a.assignWaiter, 'A'}, {a.writeOff, 'W'}, {a.releaseUnused, 'R'}})
            if (on)
                text += QLatin1Char(letter);
        return text + QLatin1Char(' ') + a.receipts.join(QLatin1Char(','));
    }

private Q_SLOTS:
    void cardActions_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("dining");
        QTest::addColumn<QString>("expected");
        const QString admin = QStringLiteral("administrator");
        // Reads as: both statuses offered, then ticket, move, assign and release, then the
        // receipt. There is no B, since billing starts at ready, and no W, since writing off
        // starts at preparing.
        QTest::newRow("kitchen: release, not write off") << "kitchen" << "dine_in" << admin << true << "S[ready,cancelled]KMAR Receipt R-7";
        QTest::newRow("preparing: both") << "preparing" << "dine_in" << admin << true << "S[ready,cancelled]KMAWR Receipt R-7";
        QTest::newRow("ready: bill and both") << "ready" << "dine_in" << admin << true << "S[ready,cancelled]KBMAWR Receipt R-7";
        // Once served, an order can no longer be released, so R goes while W stays.
        QTest::newRow("served: write off only") << "served" << "dine_in" << admin << true << "S[ready,cancelled]KBMAW Receipt R-7";
        // A billed order keeps its ticket and its receipt. The statuses are still listed because
        // they follow allowed_states and not the status itself.
        QTest::newRow("billed") << "billed" << "dine_in" << admin << true << "S[ready,cancelled]K Receipt R-7";
        QTest::newRow("takeaway never moves") << "ready" << "takeaway" << admin << true << "S[ready,cancelled]KBAWR Receipt R-7";
        // For an employee "cancelled" is taken out of the allowed states, and move, assign, write
        // off and release go too. The ticket and the bill remain.
        QTest::newRow("employee: no cancel, no management") << "ready" << "dine_in" << "employee" << true << "S[ready]KB Receipt R-7";
        QTest::newRow("supervisor manages") << "ready" << "dine_in" << "supervisor" << true << "S[ready,cancelled]KBMAWR Receipt R-7";
        // The branch outweighs the role here: even an administrator is left with the ticket and
        // the receipt, and the order's allowed states are not offered.
        QTest::newRow("branch without dining") << "ready" << "dine_in" << admin << false << "S[]K Receipt R-7";
    }
    void cardActions()
    {
        QFETCH(QString, status);
        QFETCH(QString, mode);
        QFETCH(QString, role);
        QFETCH(bool, dining);
        QFETCH(QString, expected);
        QCOMPARE(shown(dining_rules::cardActions(order(status, mode), role, access(dining))), expected);
    }

    void headerActions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("dining");
        QTest::addColumn<QString>("expected");  // menu choices, new order, add table, report
        QTest::newRow("administrator") << "administrator" << true << "1111";
        QTest::newRow("supervisor") << "supervisor" << true << "0101";
        QTest::newRow("employee") << "employee" << true << "0100";
        // Against the administrator's 1111 just the second digit falls: a new order needs a branch
        // with dining, while the other three depend on the role.
        QTest::newRow("no branch with dining") << "administrator" << false << "1011";
    }
    void headerActions()
    {
        QFETCH(QString, role);
        QFETCH(bool, dining);
        QFETCH(QString, expected);
        const auto a = dining_rules::headerActions(role, access(dining));
        // The flags print as 1 or 0, so the four of them make one four-digit text in the order
        // named above.
        QCOMPARE(QStringLiteral("%1%2%3%4").arg(a.menuChoices).arg(a.newOrder).arg(a.addTable).arg(a.report), expected);
    }

    void ordersPathAsksForTheFilter()
    {
        // With no filter the address has no query at all, not an empty status.
        QCOMPARE(dining_rules::ordersPath(QString()), QStringLiteral("/api/industry/dining/orders/"));
        QCOMPARE(dining_rules::ordersPath(QStringLiteral("ready")), QStringLiteral("/api/industry/dining/orders/?status=ready"));
        QCOMPARE(dining_rules::statusFilters().size(), 7);
    }

    void tables_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("look");
        QTest::addColumn<QString>("occupancy");
        QTest::addColumn<QString>("adminButton");
        QTest::addColumn<bool>("flipsTo");
        QTest::newRow("free") << R"({"id":"t","active":true,"open_orders":0})" << int(dining_rules::TableLook::Free)
                              << "0 active order(s)" << "Close table" << false;
        // Open orders change the look and the occupancy text but not the button: a busy table can
        // still be offered for closing.
        QTest::newRow("busy") << R"({"id":"t","active":true,"open_orders":2})" << int(dining_rules::TableLook::Busy)
                              << "2 active order(s)" << "Close table" << false;
        QTest::newRow("closed") << R"({"id":"t","active":false,"open_orders":0})" << int(dining_rules::TableLook::Closed)
                                << "Closed" << "Reopen table" << true;
        // A record without "active" is treated as closed throughout: the look, the text, the
        // button and the body, which asks for true.
        QTest::newRow("active missing reopens") << R"({"id":"t"})" << int(dining_rules::TableLook::Closed) << "Closed"
                                                << "Reopen table" << true;
    }
    void tables()
    {
        QFETCH(QString, table);
        QFETCH(int, look);
        QFETCH(QString, occupancy);
        QFETCH(QString, adminButton);
        QFETCH(bool, flipsTo);
        const Json record = json::parse(table.toUtf8());
        QCOMPARE(int(dining_rules::tableLook(record)), look);
        QCOMPARE(dining_rules::tableOccupancy(record), occupancy);
        QCOMPARE(dining_rules::tableAvailabilityLabel(record, QStringLiteral("administrator")), adminButton);
        // An empty label is how a role without this right is told apart; the supervisor gets it
        // whatever the state of the table.
        QCOMPARE(dining_rules::tableAvailabilityLabel(record, QStringLiteral("supervisor")), QString());
        // The body holds the id and the opposite of the current state, and leaves out open_orders.
        // Comparing text also fixes the order of the keys.
        QCOMPARE(json::toText(dining_rules::tableAvailabilityBody(record)),
                 QStringLiteral(R"({"id":"t","active":%1})").arg(flipsTo ? "true" : "false"));
    }

    void newTableSeats_data()
    {
        QTest::addColumn<QString>("seats");
        QTest::addColumn<QString>("sent");
        // The typed text is trimmed and sent as a JSON number, without quotation marks.
        QTest::newRow("number") << " 12 " << "12";
        QTest::newRow("letters") << "abc" << "null";
        QTest::newRow("empty") << "" << "null";
        // A fraction is not rounded: 2.5 becomes null, the same as letters or an empty field.
        QTest::newRow("decimal") << "2.5" << "null";
    }
    void newTableSeats()
    {
        QFETCH(QString, seats);
        QFETCH(QString, sent);
        const Json body = dining_rules::newTableBody(QStringLiteral("id-1"), QStringLiteral("b-1"), QStringLiteral(" T 11 "), seats);
        // The seats key stays in the body even when its value is null, and the name is trimmed: "
        // T 11 " becomes "T 11" with its inner space kept.
        QCOMPARE(json::toText(body), QStringLiteral(R"({"id":"id-1","branch":"b-1","name":"T 11","seats":%1})").arg(sent));
    }

    void statusChange()
    {
        // The underscore of the status is written as a space in the question.
        QCOMPARE(dining_rules::statusTitle(QStringLiteral("in_kitchen")), QStringLiteral("Mark order in kitchen?"));
        const Json o = order(QStringLiteral("kitchen"), QStringLiteral("dine_in"));
        // The revision is copied from the order as it was read. A cancellation keeps its reason,
        // trimmed at both ends.
        QCOMPARE(json::toText(dining_rules::statusBody(o, QStringLiteral("cancelled"), QStringLiteral("  spilt  "))),
                 QStringLiteral(R"({"revision":3,"status":"cancelled","reason":"spilt"})"));
        // For "ready" the typed reason is dropped, but the key is still sent with an empty text.
        QCOMPARE(json::toText(dining_rules::statusBody(o, QStringLiteral("ready"), QStringLiteral("ignored"))),
                 QStringLiteral(R"({"revision":3,"status":"ready","reason":""})"));
    }
};

QTEST_GUILESS_MAIN(DiningRulesTest)
#include "tst_dining_rules.moc"
