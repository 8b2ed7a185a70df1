/*
 * Drives the commissions desk model and its payout and rate dialog with requests to a test
 * platform, then reads both the models and the platform's request log. One fixture is started,
 * signed in and given a business before the first test, and the tests share it. Loading is
 * asynchronous: desk() returns with a load under way, so a test waits until busy() is false before
 * it reads the lists. Faults and the request log are cleared after each test, but the rule stopped
 * and the payout recorded here are not undone on the platform.
 */
#include <QTest>

#include <chrono>
#include <ctime>

#include "base/management/commission_edit.h"
#include "base/management/staff_commissions.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/test_http_server.h"
#include "support/request_watch.h"

// The staff commissions desk and its rate and payout dialog against the stand-in platform: the
// cards as the platform sends them, who sees the rates, a stop's reload winning over an older
// load, statements for whole local days, and payouts that keep one client identifier across
// retries (so a lost answer never records the payout twice).
class StaffCommissionsTest : public QObject {
    Q_OBJECT

    SessionFixture m_fixture;

    StandinPlatform &platform() { return m_fixture.platform(); }
    std::shared_ptr<Api> api() { return m_fixture.session().api(); }
    // Returns with the load only started: the lists fill while the event loop runs, so a caller
    // waits on busy() first. The role goes to the model alone and does not change who is signed
    // in.
    std::unique_ptr<StaffCommissions> desk(const QString &role = QStringLiteral("administrator"))
    {
        const QString userId = json::textAt(*m_fixture.session().me(), "id");
        auto model = std::make_unique<StaffCommissions>(
            StaffCommissions::Inputs{api(), &m_fixture.session(), role, userId, {}});
        model->load();
        return model;
    }
    // Hands back a copy, so the row stays valid when the model reloads. A name that is not in the
    // summary gives a null Json rather than a failure.
    Json staffRow(StaffCommissions &model, const QString &name)
    {
        for (const Json &row : model.summary()) {
            if (json::textAt(row, "staff_name") == name)
                return row;
        }
        return Json();
    }
    int countOf(const QString &path, const QByteArray &method = "GET")
    {
        int count = 0;
        // GET, POST and PUT to one address share the same log, so the method is compared for each
        // entry. The log reaches back to the last clearRequests().
        for (const Json &entry : platform().requests(path))
            count += json::textAt(entry, "method") == QLatin1String(method) ? 1 : 0;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Nairobi is three hours ahead of UTC all year, which the expected payout time further
        // down relies on. tzset() makes the C library take up the changed variable.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
    }
    void cleanup()
    {
        // Qt Test calls this after every test function and every data row, so a fault left unused
        // by one test cannot hit a request of the next.
        QVERIFY(platform().clearFaults());
        QVERIFY(platform().clearRequests());
    }

    void cardsShowTheAmountsAsSent()
    {
        const StaffCommissions::Card summary = StaffCommissions::summaryCard(
            Json::parse(R"({"staff_name":"Joseph","earned_net_of_refunds":"3307.2","paid":"500.00","unpaid":"2807.2"})"));
        // The amounts stay the platform's own text: 3307.2 is not padded to 3307.20, and 500.00
        // keeps its zeros.
        QCOMPARE(summary.subtitle, QStringLiteral("Earned after refunds: 3307.2\nPaid: 500.00 · Unpaid: 2807.2"));
        const StaffCommissions::Card rule = StaffCommissions::ruleCard(Json::parse(
            R"({"staff_name":"Ann","service_name":"Screen","kind":"percent","rate":"10.00","active":true})"));
        QCOMPARE(rule.title, QStringLiteral("Ann · Screen"));
        QCOMPARE(rule.subtitle, QStringLiteral("10.00% of sales excluding tax · Active"));
        QCOMPARE(StaffCommissions::ruleCard(Json::parse(R"({"kind":"fixed","rate":"150","active":false})")).subtitle,
                 QStringLiteral("150 per service unit · Inactive"));
        // 06:00 UTC becomes 09:00 in the zone set by initTestCase(), and the six digits of the
        // fraction survive the conversion.
        QCOMPARE(StaffCommissions::payoutCard(Json::parse(
                     R"({"staff_name":"Ann","amount":"5","method":"mpesa","reference":"X1","created_at":"2025-03-01T06:00:00.123456Z"})")).subtitle,
                 QStringLiteral("mpesa · X1\n2025-03-01 09:00:00.123456"));
    }

    void recordPayoutNeedsAnUnpaidBalance_data()
    {
        QTest::addColumn<QByteArray>("unpaid");
        QTest::addColumn<bool>("enabled");
        // The column holds JSON source, quotes included, so that a row can also give a null. This
        // one parses to a text with blanks on both sides, which still counts as a balance.
        QTest::newRow("balance") << QByteArray(R"(" 12.50 ")") << true;
        QTest::newRow("zero") << QByteArray(R"("0.00")") << false;
        QTest::newRow("negative") << QByteArray(R"("-3")") << false;
        QTest::newRow("words") << QByteArray(R"("n/a")") << false;
        QTest::newRow("NaN") << QByteArray(R"("NaN")") << false;
        QTest::newRow("missing") << QByteArray("null") << false;
    }
    void recordPayoutNeedsAnUnpaidBalance()
    {
        QFETCH(QByteArray, unpaid);
        QFETCH(bool, enabled);
        QCOMPARE(StaffCommissions::hasUnpaid(Json{{"unpaid", Json::parse(unpaid.constData())}}), enabled);
    }

    void statementsAskForWholeLocalDays()
    {
        const Json row = Json{{"staff", "a/b&c"}};
        // The slash and the ampersand of the id have to be escaped, or a/b would become two path
        // segments. Both dates go out as plain days, the end day as chosen and not moved to the
        // 19th.
        QCOMPARE(StaffCommissions::statementPath(row, QDate(2025, 3, 1), QDate(2025, 3, 18)),
                 QStringLiteral("/api/industry/commissions/staff/a%2Fb%26c/statement/?start=2025-03-01&end=2025-03-18"));
        QCOMPARE(StaffCommissions::statementName(QDate(2025, 3, 1)), QStringLiteral("TAVOLY_Commission_2025-03-01.pdf"));
        auto model = desk();
        QTRY_VERIFY(!model->busy());
        const std::optional<QByteArray> pdf =
            *outcomeOf(model->statement(staffRow(*model, QStringLiteral("Joseph Kiprono")), QDate(2025, 3, 1), QDate(2025, 3, 18)))
                 .value;
        QVERIFY(pdf && pdf->startsWith("%PDF"));
    }

    void administratorsAndOthers()
    {
        auto admin = desk();
        QTRY_VERIFY(!admin->busy());
        QVERIFY(admin->enabled());
        QCOMPARE(admin->summary().size(), 3u);
        QCOMPARE(admin->rules().size(), 2u);
        QVERIFY(!admin->payouts().empty());
        QVERIFY(!admin->error());

        QVERIFY(platform().clearRequests());
        auto supervisor = desk(QStringLiteral("supervisor"));
        QTRY_VERIFY(!supervisor->busy());
        QCOMPARE(supervisor->summary().size(), 3u);
        QVERIFY(supervisor->rules().empty());
        // The session still belongs to the administrator, so the platform would answer. The list
        // is empty because the model does not ask for the rules under this role.
        QCOMPARE(countOf(QStringLiteral("/api/industry/commissions/rules/")), 0);
    }

    void moduleOffSkipsTheLists()
    {
        TestHttpServer cloud;
        auto other = std::make_shared<Api>(cloud.baseUrl());
        other->select(QStringLiteral("business-2"));
        cloud.on("GET", QStringLiteral("/api/industry/workspace/"), ScriptedReply::json(Json{{"modules", Json::array({"serials"})}}));
        StaffCommissions model({other, nullptr, QStringLiteral("administrator"), QStringLiteral("1"), {}});
        model.load();
        QTRY_VERIFY(!model.busy());
        QVERIFY(!model.enabled());
        // The workspace was the one thing asked for. Its modules name serials alone, so the model
        // stops there and sends no request for summary, rules or payouts.
        QCOMPARE(cloud.requests().size(), 1);
        // A workspace without a list of modules fails the load and keeps what was loaded.
        cloud.on("GET", QStringLiteral("/api/industry/workspace/"), ScriptedReply::json(Json{{"modules", "all"}}));
        model.load();
        QTRY_VERIFY(!model.busy());
        QVERIFY(model.error().has_value());
    }

    void aStopsReloadWinsOverAnOlderLoad()
    {
        auto model = desk();
        QTRY_VERIFY(!model->busy());
        Json rule;
        for (const Json &entry : model->rules()) {
            if (json::at(entry, "active") == Json(true) && json::textAt(entry, "kind") == QLatin1String("fixed"))
                rule = entry;
        }
        QVERIFY(!rule.is_null());
        // An older load whose rules come back late (before the stop) must not put the rule back.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/commissions/rules/"),
                                    QStringLiteral("delay"), Json{{"ms", 600}, {"count", 1}}));
        // Started before the load so that the delayed request is counted too. ended() can then
        // catch up with sent() only when the late answer has arrived.
        const RequestWatch loads(api()->client(), "GET", QStringLiteral("/api/industry/commissions/rules/"));
        model->load();
        // Gives the older load time to send its GET and use up the one delay. After 150 ms it is
        // still waiting for an answer held for 600 ms when the stop goes out; without the pause
        // the delay could fall on the reload.
        QTest::qWait(150);
        model->disableRule(rule);
        // Looks in the model's current list on each call, since a reload can change it in between.
        // A rule that is gone counts as not stopped.
        const auto stopped = [&] {
            for (const Json &entry : model->rules()) {
                if (json::textAt(entry, "id") == json::textAt(rule, "id"))
                    return json::at(entry, "active") == Json(false);
            }
            return false;
        };
        QTRY_VERIFY(stopped());
        QTRY_VERIFY(!model->busy());
        QTRY_COMPARE_WITH_TIMEOUT(loads.ended(), loads.sent(), 5000);  // the older load's rules have come back
        // The same check as before the wait, now that the late answer is in: had it been taken
        // over, the rule would show as active again.
        QVERIFY(stopped());
        const Json put = [&] {
            for (const Json &entry : platform().requests(QStringLiteral("/api/industry/commissions/rules/"))) {
                if (json::textAt(entry, "method") == QLatin1String("PUT"))
                    return json::at(entry, "body");
            }
            return Json();
        }();
        Json expected = StaffCommissions::stopBody(rule);
        QCOMPARE(json::toText(put), json::toText(expected));
        QVERIFY(json::at(expected, "active") == Json(false));
        QCOMPARE(json::textAt(expected, "rate"), json::textAt(rule, "rate"));
    }

    void aPayoutRetryReusesItsIdentifier()
    {
        auto model = desk();
        QTRY_VERIFY(!model->busy());
        const Json joseph = staffRow(*model, QStringLiteral("Joseph Kiprono"));
        const size_t before = model->payouts().size();
        CommissionEdit::Inputs inputs;
        inputs.api = api();
        inputs.session = &m_fixture.session();
        inputs.userId = json::textAt(*m_fixture.session().me(), "id");
        inputs.staffChoices = model->summary();
        inputs.row = joseph;
        CommissionEdit edit(inputs);
        QCOMPARE(edit.amount, json::textAt(joseph, "unpaid"));  // starts with the unpaid balance
        edit.load();
        QTRY_VERIFY(!edit.loading());
        QVERIFY(!edit.payoutBranch);  // two branches: none preselected

        // Cash without the user's own open shift is refused on the device; nothing is sent.
        edit.payoutBranch = json::textAt(edit.branches()[0], "id");
        edit.amount = QStringLiteral("100");
        bool saved = true;
        const auto save = [&] { saved = outcomeOf(edit.save()).value.value_or(false); };
        save();
        QVERIFY(!saved);
        QCOMPARE(*edit.write()->error(), QString::fromLatin1(CommissionEdit::OpenShiftFirst));
        QVERIFY(!edit.sent());
        QCOMPARE(countOf(QStringLiteral("/api/industry/commissions/payouts/"), "POST"), 0);

        // An M-Pesa payout whose first answer is a gateway error (the outcome is uncertain): the
        // retry sends the same identifier, so the platform can never record it twice.
        edit.method = QStringLiteral("mpesa");
        edit.reference = QStringLiteral(" SKP0001 ");
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/commissions/payouts/"),
                                    QStringLiteral("html502"), Json{{"count", 1}}));
        save();
        QVERIFY(!saved);
        // Separates the two failures: the cash refusal left sent() false, while here the request
        // went out and its outcome is unknown.
        QVERIFY(edit.sent());
        save();
        QVERIFY(saved);
        // Read from the platform's log and not from the dialog. Both M-Pesa attempts are in it,
        // the one answered with the fault included; the refused cash attempt is not.
        QStringList ids;
        for (const Json &entry : platform().requests(QStringLiteral("/api/industry/commissions/payouts/"))) {
            if (json::textAt(entry, "method") == QLatin1String("POST"))
                ids << json::textAt(json::at(entry, "body"), "id");
        }
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids[0], ids[1]);
        QCOMPARE(ids[0], edit.write()->clientId());
        const Json body = edit.body();
        QVERIFY(!body.contains("shift"));
        QCOMPARE(json::textAt(body, "reference"), QStringLiteral("SKP0001"));
        model->load();
        QTRY_VERIFY(!model->busy());
        // Two POSTs, one new payout. Comparing with the count taken at the start keeps the test
        // independent of the payouts already stored.
        QCOMPARE(model->payouts().size(), before + 1);
    }

    void rateModeChecks()
    {
        CommissionEdit::Inputs inputs;
        inputs.api = api();
        inputs.session = &m_fixture.session();
        inputs.rule = Json{{"staff", "s1"}, {"service", "no-longer-a-service"}, {"kind", "fixed"}, {"rate", "150.00"}};
        CommissionEdit edit(inputs);
        QCOMPARE(edit.amount, QStringLiteral("150.00"));
        QCOMPARE(edit.amountLabel(), QStringLiteral("Amount per service unit"));
        edit.load();
        QTRY_VERIFY(!edit.loading());
        QVERIFY(!edit.service);  // the rule's service is not offered any more
        // Building the body is refused while no service is chosen, so the rule's old service id is
        // not sent back unnoticed.
        QVERIFY_THROWS_EXCEPTION(AppError, edit.body());
        edit.service = json::textAt(edit.services()[0], "id");
        const Json body = edit.body();
        QCOMPARE(json::toText(body), QStringLiteral(R"({"staff":"s1","service":"%1","kind":"fixed","rate":"150.00","active":true})")
                                         .arg(*edit.service));

        // With neither a rule nor a staff row the dialog begins a new percentage rate. No session
        // is given, since nothing is loaded or saved here.
        CommissionEdit::Inputs empty;
        empty.api = api();
        CommissionEdit fresh(empty);
        QCOMPARE(fresh.kind, QStringLiteral("percent"));
        QCOMPARE(fresh.amountLabel(), QStringLiteral("Percentage (0–100)"));
        try {
            fresh.body();
            QFAIL("a rate without staff and service was built");
        } catch (const AppError &refusal) {
            QCOMPARE(refusal.text(), QString::fromLatin1(CommissionEdit::ChooseStaffAndService));
        }
    }
};

// Runs on QCoreApplication, which supplies the event loop for the requests without a display. The
// moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(StaffCommissionsTest)
#include "tst_staff_commissions.moc"
