/*
 * Opens the report model against a local scripted server and checks it from two sides: what it
 * shows, and the queries the server recorded. A load asks for the report and, as long as no
 * branches are held, for the branch list; choosing a branch, a range or today starts another load
 * with the new query. These calls return before the replies arrive, so a test waits for report()
 * or busy() before it compares. Standing replies are set before each test, and a test replaces one
 * or queues a single reply ahead of it.
 */
#include <QTest>
#include <QTimeZone>

#include <chrono>
#include <ctime>
#include <memory>

#include "base/management/profit_report.h"
#include "base/net/api.h"
#include "support/test_http_server.h"
#include "support/request_watch.h"

using namespace std::chrono_literals;

// The profit report against a scripted platform: figures formatted "#,##0.00" (0.00 when they
// cannot be read), the query of each choice, the period the platform chose becoming the page's,
// the one-year limit in calendar days, the latest load winning, and the 24 copied lines.
namespace {

// Mixes good figures with unreadable ones: tax, net, cost, gross profit and staff commissions
// cannot be read as finite numbers, each for a different reason. The copied text must still have a
// figure in every one of these places.
Json report()
{
    return Json::parse(R"({"business_name":"Sample Shop","branch_name":"All accessible branches","currency":"KES",
        "timezone":"Africa/Nairobi","start":"2024-03-01","end":"2024-03-18","sale_count":12,"refund_count":1,
        "pending_expenses":"3900","pending_expense_count":1,"sales_before_refunds":"1234.5","refund_amount":"10",
        "total":"1224.50","tax":"NaN","net":"inf","cost":null,"gross_profit":"1e999","expenses":"-2500.005",
        "staff_commissions":"oops","loyalty_rewards":0,"production_rounding_variance":"0.004",
        "net_operating_profit":"1234567.891"})");
}

}  // namespace

class ProfitReportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_cloud;
    std::shared_ptr<Api> m_api;

    // Returns with the first load still running. The caller has to wait before it reads anything
    // or counts requests.
    std::unique_ptr<ProfitReport> page()
    {
        auto model = std::make_unique<ProfitReport>(ProfitReport::Inputs{m_api, nullptr, {}});
        model->load();
        return model;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/London");  // a zone with summer time: ranges must count calendar days
        // Makes the C library read the changed variable; a zone it had already read could
        // otherwise stay in use.
        tzset();
    }
    void init()
    {
        m_cloud = std::make_unique<TestHttpServer>();
        m_api = std::make_shared<Api>(m_cloud->baseUrl());
        // The token and the business are set before any model exists, so the first load already
        // has both.
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business-1"));
        m_cloud->on("GET", QStringLiteral("/api/reports/"), ScriptedReply::json(report()));
        m_cloud->on("GET", QStringLiteral("/api/branches/"),
                    ScriptedReply::json(Json::array({Json{{"id", "b1"}, {"name", "Main"}}})));
    }

    void moneyFormat_data()
    {
        // JSON source, so that text, numbers and null can share one table.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("grouped") << QByteArray(R"("1234.5")") << "1,234.50";
        QTest::newRow("number") << QByteArray("1234567.891") << "1,234,567.89";
        // The half in the third decimal moves away from zero for negative figures too: -2500.005
        // becomes -2,500.01 and not -2,500.00.
        QTest::newRow("half away from zero") << QByteArray(R"("-2500.005")") << "-2,500.01";
        QTest::newRow("missing") << QByteArray("null") << "0.00";
        QTest::newRow("words") << QByteArray(R"("oops")") << "0.00";
        QTest::newRow("NaN") << QByteArray(R"("NaN")") << "0.00";
        QTest::newRow("inf") << QByteArray(R"("inf")") << "0.00";
        // Beyond the range of a double, so it would be read as infinity.
        QTest::newRow("huge") << QByteArray(R"("1e999")") << "0.00";
    }
    void moneyFormat()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, text);
        QCOMPARE(ProfitReport::money(Json::parse(value.constData())), text);
    }

    void firstOpeningTakesThePlatformsPeriod()
    {
        auto model = page();
        QTRY_VERIFY(model->report().has_value());
        const QList<RecordedRequest> asked = m_cloud->requestsTo(QStringLiteral("/api/reports/"));
        QCOMPARE(asked.size(), 1);
        // The first load names no period and leaves the choice to the platform. The start and end
        // in its report then become the page's period.
        QCOMPARE(asked.first().query, QString());
        QCOMPARE(model->periodLabel(), QStringLiteral("2024-03-01 to 2024-03-18"));
        QCOMPARE(model->branches().size(), 1u);
        // The count comes from pending_expense_count and is printed as it is; the amount is
        // formatted like the other figures.
        QCOMPARE(model->draftExpensesLine(), QStringLiteral("1 draft expenses: 3,900.00. Approve them in Expenses to include them in profit."));

        model->chooseBranch(QStringLiteral("b1"));
        QTRY_VERIFY(!model->busy());
        model->today();
        QTRY_VERIFY(!model->busy());
        // The branch list, once held, is not asked for again.
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/branches/")), 1);
        QStringList queries;
        for (const RecordedRequest &request : m_cloud->requestsTo(QStringLiteral("/api/reports/")))
            queries << request.query;
        // The second query repeats the period taken from the first report and adds the branch.
        // today() then drops both dates, so the platform picks the period again, but keeps the
        // branch.
        QCOMPARE(queries, (QStringList{QString(), "start=2024-03-01&end=2024-03-18&branch=b1", "branch=b1"}));
    }

    // An empty branch list does not count as held, so every load asks again: two loads, two
    // requests. A branch added later can therefore appear without reopening the page.
    void aBusinessWithoutBranchesAsksEveryTime()
    {
        m_cloud->on("GET", QStringLiteral("/api/branches/"), ScriptedReply::json(Json::array()));
        auto model = page();
        QTRY_VERIFY(!model->busy());
        model->load();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/branches/")), 2);
    }

    void oneYearInCalendarDays_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<bool>("taken");
        // The limit is on the difference between the two dates, and 365 is still allowed. The leap
        // day falls in this span, so one day more, 1 March 2024, makes 366.
        QTest::newRow("365 days") << QDate(2023, 3, 1) << QDate(2024, 2, 29) << true;
        QTest::newRow("366 days") << QDate(2023, 3, 1) << QDate(2024, 3, 1) << false;
        // Across the spring change a span of whole days is an hour short of 365 × 24 hours.
        QTest::newRow("365 days across summer time") << QDate(2024, 3, 31) << QDate(2025, 3, 31) << true;
        // Start and end may be the same day, a difference of 0.
        QTest::newRow("one day") << QDate(2024, 3, 5) << QDate(2024, 3, 5) << true;
    }
    void oneYearInCalendarDays()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(bool, taken);
        auto model = page();
        QTRY_VERIFY(!model->busy());
        // Taken after the first load is over, so any increase comes from the chosen range alone.
        const int before = m_cloud->requestsTo(QStringLiteral("/api/reports/")).size();
        // An accepted range returns nothing and starts a load; a refused one returns the message
        // to show.
        const std::optional<QString> refusal = model->chooseRange(start, end);
        QCOMPARE(!refusal.has_value(), taken);
        if (!taken) {
            QCOMPARE(*refusal, QStringLiteral("Choose a range within one year."));
            QCOMPARE(m_cloud->requestsTo(QStringLiteral("/api/reports/")).size(), before);
            // A refusal leaves the page on its former period and sends nothing, so label and
            // figures still belong together.
            QCOMPARE(model->periodLabel(), QStringLiteral("2024-03-01 to 2024-03-18"));
        } else {
            QTRY_COMPARE(m_cloud->requestsTo(QStringLiteral("/api/reports/")).size(), before + 1);
            // No branch has been chosen in this test, so the query has only the two dates.
            QCOMPARE(m_cloud->requestsTo(QStringLiteral("/api/reports/")).last().query,
                     QStringLiteral("start=%1&end=%2").arg(ProfitReport::iso(start), ProfitReport::iso(end)));
            QTRY_VERIFY(!model->busy());
        }
    }

    void theLatestLoadWinsAndAFailureKeepsTheChoices()
    {
        auto model = page();
        QTRY_VERIFY(!model->busy());
        Json older = report();
        older["business_name"] = "Older";
        // Queued for the next report request, the plain load() below. The request after it gets
        // the standing reply at once and so overtakes this one.
        m_cloud->enqueue("GET", QStringLiteral("/api/reports/"), ScriptedReply::json(older).after(300ms));
        // Created after the first load is over, so it counts just the two overlapping requests.
        const RequestWatch loads(m_api->client(), "GET", QStringLiteral("/api/reports/"));
        model->load();
        model->chooseBranch(QStringLiteral("b1"));
        // The page is idle as soon as the newer load is done; the wait after this one is for the
        // older reply.
        QTRY_VERIFY(!model->busy());
        QTRY_COMPARE(loads.ended(), 2);  // the older report has arrived and must change nothing
        QCOMPARE(json::textAt(*model->report(), "business_name"), QStringLiteral("Sample Shop"));

        m_cloud->enqueue("GET", QStringLiteral("/api/reports/"), ScriptedReply::json(Json{{"detail", "Try later."}}, 503));
        model->load();
        QTRY_VERIFY(!model->busy());
        QCOMPARE(model->error(), QStringLiteral("Try later."));
        // A failed load takes the old figures off the page, so they cannot be read as the answer
        // to the new query. The branch, the period and the branch list stay, ready for another
        // try.
        QVERIFY(!model->report());
        QCOMPARE(model->branch(), QStringLiteral("b1"));
        QCOMPARE(model->periodLabel(), QStringLiteral("2024-03-01 to 2024-03-18"));
        QCOMPARE(model->branches().size(), 1u);
    }

    void copiedTextHas24Lines()
    {
        auto model = page();
        QTRY_VERIFY(model->report().has_value());
        const QStringList lines = model->copyText().split(u'\n');
        // Five heading lines, a blank, thirteen figures, a blank and four closing lines: 5 + 1 +
        // 13 + 1 + 4 = 24. The indexes below depend on this order.
        QCOMPARE(lines.size(), 24);
        QCOMPARE(lines[0], QStringLiteral("TAVOLY POS profit report"));
        QCOMPARE(lines[2], QStringLiteral("2024-03-01 to 2024-03-18 (Africa/Nairobi)"));
        QCOMPARE(lines[4], QStringLiteral("Currency: KES"));
        QVERIFY(lines[5].isEmpty());
        QCOMPARE(lines[6], QStringLiteral("Sales before refunds (including tax): 1,234.50"));
        // The tax came as "NaN", and the gross profit below as a number too large to hold. Both
        // lines stay in place with 0.00.
        QCOMPARE(lines[9], QStringLiteral("Tax after refunds: 0.00"));
        QCOMPARE(lines[12], QStringLiteral("Gross profit: 0.00"));
        QCOMPARE(lines[18], QStringLiteral("Net operating profit: 1,234,567.89"));
        QVERIFY(lines[19].isEmpty());
        QCOMPARE(lines[20], QStringLiteral("Completed sales: 12; refunds: 1"));
        QVERIFY(!model->copyText().contains(QLatin1String("nan"), Qt::CaseInsensitive));
        QVERIFY(!model->copyText().contains(QLatin1String("inf"), Qt::CaseSensitive));
    }

    void noDraftCardWithoutPendingExpenses()
    {
        Json without = report();
        // The count of pending expenses is still 1 here, so it is the amount of zero that hides
        // the line.
        without["pending_expenses"] = "0";
        m_cloud->on("GET", QStringLiteral("/api/reports/"), ScriptedReply::json(without));
        auto model = page();
        QTRY_VERIFY(model->report().has_value());
        QVERIFY(model->draftExpensesLine().isEmpty());
    }
};

// A core application is enough: it supplies the event loop that the requests and the QTRY waits
// need.
QTEST_GUILESS_MAIN(ProfitReportTest)
#include "tst_profit_report.moc"
