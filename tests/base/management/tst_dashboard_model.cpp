/*
 * Drives DashboardModel through a real Api against a local scripted HTTP server, checking both the
 * queries it sends and the state it keeps. Before each test init() sets up a new server and an Api
 * with a token and business, and model() then builds the dashboard and starts its first load.
 * Loads are asynchronous, so tests wait with the QTRY_ macros before they compare. Where two loads
 * overlap, replies are delayed and a RequestWatch tells when the older one has ended, because the
 * model itself gives no sign of a dropped answer.
 */
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include <chrono>
#include <ctime>
#include <memory>

#include "base/management/dashboard_model.h"
#include "base/net/api.h"
#include "support/manual_clock.h"
#include "support/test_http_server.h"
#include "support/request_watch.h"

using namespace std::chrono_literals;

// The business dashboard's loads against a scripted platform: the query of each filter, the
// latest load winning over slower older ones (their failures included), the pictures of the
// first low-stock products, a failed load dropping the figures, and a business switch.
namespace {

// The marker becomes the business name, which lets a test tell whose answer is on display. Keys in
// extra are written last and replace defaults of the same name, such as the empty low_stock list.
Json dashboardReply(const QString &start, const QString &end, const QString &marker, Json extra = Json::object())
{
    Json reply = Json{{"start", json::toStd(start)}, {"end", json::toStd(end)}, {"business_today", "2024-03-10"},
                      {"business_name", json::toStd(marker)}, {"branch_name", "All accessible branches"},
                      {"dashboard_modules", Json::array()}, {"low_stock", Json::array()}};
    for (const auto &[key, value] : extra.items())
        reply[key] = value;
    return reply;
}

}  // namespace

class DashboardModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_cloud;
    // Shared with the model, so what a test does to it later, such as selecting another business
    // or attaching an engine, is visible to a dashboard already built.
    std::shared_ptr<Api> m_api;

    // Returns while the first load is still running, so callers must wait before reading results.
    // refreshCount is the baseline for contextChanged(): after model(5), passing 5 loads nothing
    // and passing 6 loads again.
    std::unique_ptr<DashboardModel> model(qint64 refreshCount = 0)
    {
        // As the page does when it opens.
        auto dashboard = std::make_unique<DashboardModel>(DashboardModel::Inputs{m_api, nullptr, refreshCount, {}});
        dashboard->load();
        return dashboard;
    }
    // Lists the query strings alone, in the order the server recorded them; a load for today
    // without a branch appears as an empty string.
    QStringList dashboardQueries() const
    {
        QStringList out;
        for (const RecordedRequest &request : m_cloud->requestsTo(QStringLiteral("/api/dashboard/")))
            out << request.query;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The preset test without a reply depends on the local date, so the zone must be set
        // before any model is built.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }
    void init()
    {
        // Runs before every test. Each dashboard is local to its test and is gone by the time the
        // server and Api are replaced here. The server must be listening before its base URL is
        // handed to the Api.
        m_cloud = std::make_unique<TestHttpServer>();
        QVERIFY(m_cloud->isListening());
        m_api = std::make_shared<Api>(m_cloud->baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business-1"));
        // The platform answers for the dates asked, or for its own day when none are sent.
        m_cloud->setFallback([](const RecordedRequest &request) {
            // Any other path without a script of its own gets a 404, so a stray request cannot be
            // answered with figures.
            if (request.path != QLatin1String("/api/dashboard/"))
                return ScriptedReply::json(Json{{"detail", "Not found."}}, 404);
            const QUrlQuery query(request.query);
            const QString start = query.hasQueryItem(QStringLiteral("start")) ? query.queryItemValue(QStringLiteral("start"))
                                                                              : QStringLiteral("2024-03-10");
            const QString end = query.hasQueryItem(QStringLiteral("end")) ? query.queryItemValue(QStringLiteral("end"))
                                                                          : QStringLiteral("2024-03-10");
            return ScriptedReply::json(dashboardReply(start, end, QStringLiteral("Shop")));
        });
        m_cloud->on("GET", QStringLiteral("/api/branches/"),
                    ScriptedReply::json(Json::array({Json{{"id", "b1"}, {"name", "Main"}}})));
    }

    void requestPaths_data()
    {
        QTest::addColumn<bool>("sendDates");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("path");
        // The question mark stays even when no parameter follows it.
        QTest::newRow("today sends nothing") << false << QDate(2024, 3, 10) << QDate(2024, 3, 10) << QString() << "/api/dashboard/?";
        // With sendDates off the dates are ignored, even though this range is ten days long. The
        // blank in the branch becomes "+".
        QTest::newRow("today keeps the branch") << false << QDate(2024, 3, 1) << QDate(2024, 3, 10) << "b 1"
                                                << "/api/dashboard/?branch=b+1";
        // The ampersand inside the branch must be written %26, or the server would read a second
        // parameter.
        QTest::newRow("dates then branch") << true << QDate(2024, 3, 4) << QDate(2024, 3, 10) << "b&1"
                                           << "/api/dashboard/?start=2024-03-04&end=2024-03-10&branch=b%261";
        QTest::newRow("custom range") << true << QDate(2024, 2, 5) << QDate(2024, 2, 9) << QString()
                                      << "/api/dashboard/?start=2024-02-05&end=2024-02-09";
    }
    void requestPaths()
    {
        QFETCH(bool, sendDates);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, branch);
        QFETCH(QString, path);
        QCOMPARE(DashboardModel::requestPath(sendDates, start, end, branch), path);
    }

    void presetsCountFromTheBusinessDay()
    {
        auto dashboard = model();
        QTRY_VERIFY(dashboard->shown().has_value());
        QCOMPARE(dashboard->period(), QStringLiteral("today"));
        QCOMPARE(dashboardQueries(), QStringList{QString()});  // "/api/dashboard/?" with nothing after it

        // Presets count back from the reply's business_today, 10 March. A week is seven days
        // including that one, so it starts on 4 March; a month starts on the 1st.
        dashboard->preset(QStringLiteral("week"));
        // Waiting after each step keeps loads from overlapping, so the recorded queries match the
        // steps one to one.
        QTRY_VERIFY(!dashboard->loading());
        dashboard->preset(QStringLiteral("month"));
        QTRY_VERIFY(!dashboard->loading());
        // Choosing a branch reloads with the current period, so the month's dates are sent again
        // with the branch added.
        dashboard->chooseBranch(QStringLiteral("b1"));
        QTRY_VERIFY(!dashboard->loading());
        // Going back to today drops the dates but keeps the branch, as the custom range after it
        // does.
        dashboard->preset(QStringLiteral("today"));
        QTRY_VERIFY(!dashboard->loading());
        dashboard->chooseRange(QDate(2024, 2, 5), QDate(2024, 2, 9));
        QTRY_VERIFY(!dashboard->loading());
        QCOMPARE(dashboard->period(), QStringLiteral("custom"));
        QCOMPARE(dashboardQueries(), (QStringList{QString(), "start=2024-03-04&end=2024-03-10", "start=2024-03-01&end=2024-03-10",
                                                  "start=2024-03-01&end=2024-03-10&branch=b1", "branch=b1",
                                                  "start=2024-02-05&end=2024-02-09&branch=b1"}));
    }

    void withoutAReplyPresetsCountFromTheLocalDate()
    {
        // A list is not a usable reply, so no figures are held and there is no business day to
        // count from.
        m_cloud->on("GET", QStringLiteral("/api/dashboard/"), ScriptedReply::json(Json::array()));
        ManualClock clock;
        // Declared after the clock, so it is destroyed before the clock it refers to. It is in
        // place before the model is built, so the first load already runs on this time.
        const ManualClock::Installed installed(clock);  // 2024-05-01 09:00 UTC, 12:00 in Nairobi
        auto dashboard = model();
        QTRY_VERIFY(!dashboard->loading());
        QVERIFY(!dashboard->shown());
        dashboard->preset(QStringLiteral("week"));
        QTRY_COMPARE(dashboardQueries().size(), 2);
        // Seven days ending on 1 May, the first one included, start on 25 April.
        QCOMPARE(dashboardQueries().last(), QStringLiteral("start=2024-04-25&end=2024-05-01"));
        QTRY_VERIFY(!dashboard->loading());
    }

    void theLatestLoadWins()
    {
        auto dashboard = model();
        QTRY_VERIFY(!dashboard->loading());
        // The first filter's answer comes last; the second filter's answer stays.
        m_cloud->enqueue("GET", QStringLiteral("/api/dashboard/?start=2024-03-04&end=2024-03-10"),
                         ScriptedReply::json(dashboardReply("2024-03-04", "2024-03-10", "Old")).after(400ms));
        // Replies are tied to the full query, so each filter gets its own answer: the week's comes
        // after 400 ms, the month's at once.
        m_cloud->enqueue("GET", QStringLiteral("/api/dashboard/?start=2024-03-01&end=2024-03-10"),
                         ScriptedReply::json(dashboardReply("2024-03-01", "2024-03-10", "New")));
        // Created once the opening load has finished, so it counts just the two loads below.
        const RequestWatch loads(m_api->client(), "GET", QStringLiteral("/api/dashboard/"));
        dashboard->preset(QStringLiteral("week"));
        // Follows without a wait, so that the week's load is still open when the month's begins.
        dashboard->preset(QStringLiteral("month"));
        QTRY_COMPARE(dashboard->businessName(), QStringLiteral("New"));
        // The opening load plus two presets make three requests, which proves that the older one
        // did reach the server.
        QTRY_COMPARE(m_cloud->requestsTo(QStringLiteral("/api/dashboard/")).size(), 3);
        // Without this wait the test could end before the late answer came, and would pass even if
        // that answer replaced the newer figures.
        QTRY_COMPARE(loads.ended(), 2);  // the old answer has arrived and must change nothing
        QCOMPARE(dashboard->businessName(), QStringLiteral("New"));
        QCOMPARE(dashboard->start(), QDate(2024, 3, 1));
        QVERIFY(!dashboard->loading());
    }

    void anOlderFailureIsDroppedToo()
    {
        auto dashboard = model();
        QTRY_VERIFY(!dashboard->loading());
        m_cloud->enqueue("GET", QStringLiteral("/api/dashboard/?start=2024-03-04&end=2024-03-10"),
                         ScriptedReply::json(Json{{"detail", "Server busy"}}, 500).after(300ms));
        const RequestWatch loads(m_api->client(), "GET", QStringLiteral("/api/dashboard/"));
        dashboard->preset(QStringLiteral("week"));
        dashboard->preset(QStringLiteral("month"));
        // The month's load, answered by the fallback, can finish while the week's is still waiting
        // out its 300 ms. The error is therefore checked only after both have ended.
        QTRY_VERIFY(!dashboard->loading());
        QTRY_COMPARE(loads.ended(), 2);  // the older failure has arrived too
        QVERIFY(dashboard->errorText().isEmpty());
        QVERIFY(dashboard->shown().has_value());
    }

    void aFailedLoadDropsTheFiguresButKeepsTheBranches()
    {
        auto dashboard = model();
        QTRY_VERIFY(dashboard->shown().has_value());
        // Branches come from their own request, which is why a dashboard load that fails later
        // need not clear them.
        QCOMPARE(dashboard->branches().size(), 1u);
        m_cloud->enqueue("GET", QStringLiteral("/api/dashboard/"), ScriptedReply::json(Json{{"detail", "No access."}}, 403));
        dashboard->load();
        QTRY_VERIFY(!dashboard->loading());
        // The server's "detail" text is shown to the user as it stands.
        QCOMPARE(dashboard->errorText(), QStringLiteral("No access."));
        QVERIFY(!dashboard->shown());
        QCOMPARE(dashboard->branches().size(), 1u);
        // A reply without a readable period fails the same way.
        m_cloud->enqueue("GET", QStringLiteral("/api/dashboard/"), ScriptedReply::json(Json{{"start", "soon"}}));
        dashboard->load();
        QTRY_VERIFY(!dashboard->loading());
        // This reply arrives with a success status, but "soon" is not a date and the end is
        // missing. The test asks for some error text without fixing its wording.
        QVERIFY(!dashboard->errorText().isEmpty());
        QVERIFY(!dashboard->shown());
    }

    void picturesOfAtMostSixProductsOnceEach()
    {
        Json low = Json::array();
        // The first six rows are p1, p2, p1, R&D/7, p4 and p5; dropping the repeated p1 leaves
        // five products to ask for. The cut at six comes before repeats are removed, otherwise p6
        // would be asked for as well.
        for (const char *product : {"p1", "p2", "p1", "R&D/7", "p4", "p5", "p6", "p7"})
            low.push_back(Json{{"product", product}, {"product_name", "Item"}});
        m_cloud->on("GET", QStringLiteral("/api/dashboard/"),
                    ScriptedReply::json(dashboardReply("2024-03-10", "2024-03-10", "Shop",
                                                       Json{{"dashboard_modules", Json::array({"catalogue_photos"})},
                                                            {"low_stock", low}})));
        // Replaces the fallback from init(): p2 fails and other paths get a picture. The dashboard
        // and branch replies are scripted separately and are unaffected.
        m_cloud->setFallback([](const RecordedRequest &request) {
            if (request.path == QLatin1String("/api/products/p2/"))
                return ScriptedReply::json(Json{{"detail", "gone"}}, 404);
            return ScriptedReply::json(Json{{"id", json::toStd(request.path)}, {"thumbnail_base64", "iVBORw0KGgo="}});
        });
        auto dashboard = model();
        // The photos key is waited for because the figures can be shown before the pictures have
        // arrived.
        QTRY_VERIFY(dashboard->shown() && dashboard->shown()->contains("dashboard_photos"));
        QStringList asked;
        for (const RecordedRequest &request : m_cloud->requests()) {
            if (request.path.startsWith(QLatin1String("/api/products/")))
                asked << request.path;
        }
        // Picture requests may reach the server in any order, so they are sorted before comparing.
        // The sort is case-sensitive, which puts "R" ahead of "p".
        asked.sort();
        QCOMPARE(asked, (QStringList{"/api/products/R%26D%2F7/", "/api/products/p1/", "/api/products/p2/",
                                     "/api/products/p4/", "/api/products/p5/"}));
        const Json &photos = dashboard->shown()->at("dashboard_photos");
        QCOMPARE(photos.size(), 4u);  // the failed one has no picture
        // Pictures are stored under the plain product id, not the percent-encoded form used in the
        // request path.
        QVERIFY(photos.contains("R&D/7"));
        QVERIFY(!photos.contains("p2"));
    }

    void noPicturesWithoutTheCatalogueModule()
    {
        // The row has a product, but dashboardReply() leaves dashboard_modules empty, and that
        // alone must prevent the request.
        m_cloud->on("GET", QStringLiteral("/api/dashboard/"),
                    ScriptedReply::json(dashboardReply("2024-03-10", "2024-03-10", "Shop",
                                                       Json{{"low_stock", Json::array({Json{{"product", "p1"}}})}})));
        // Created before the model, so a picture request sent at any point of the first load is
        // counted.
        const RequestWatch pictures(m_api->client(), "GET", QStringLiteral("/api/products/"));
        auto dashboard = model();
        // Pictures are asked for as the figures are shown: none left.
        QTRY_VERIFY(dashboard->shown().has_value());
        QCOMPARE(pictures.sent(), 0);
    }

    void redrawsOfTheShell()
    {
        auto dashboard = model(5);
        QTRY_VERIFY(!dashboard->loading());
        dashboard->chooseBranch(QStringLiteral("b1"));
        QTRY_VERIFY(!dashboard->loading());
        // Taken after the opening and branch loads, so the checks below measure just what
        // contextChanged() adds.
        const int loads = dashboard->loadCount();

        dashboard->contextChanged(m_api, nullptr, 5);  // nothing changed
        QCOMPARE(dashboard->loadCount(), loads);
        dashboard->contextChanged(m_api, nullptr, 6);  // a write since the last redraw
        QCOMPARE(dashboard->loadCount(), loads + 1);
        QTRY_VERIFY(!dashboard->loading());
        // A reload caused by a write keeps the chosen branch; a change of business, tested next,
        // does not.
        QCOMPARE(dashboard->branch(), QStringLiteral("b1"));

        // Another business: branch, branch list and figures go before the new load starts.
        m_cloud->on("GET", QStringLiteral("/api/dashboard/"),
                    ScriptedReply::json(dashboardReply("2024-03-10", "2024-03-10", "Other")).after(200ms));
        // The refresh count stays at 6 in the call that follows, so the new business alone must
        // cause the reload.
        m_api->select(QStringLiteral("business-2"));
        dashboard->contextChanged(m_api, nullptr, 6);
        QVERIFY(dashboard->branch().isEmpty());
        QVERIFY(dashboard->branches().empty());
        // These checks run without waiting. The 200 ms delay keeps the new load open, so they see
        // the cleared state and not the next business's figures.
        QVERIFY(!dashboard->shown());
        QVERIFY(dashboard->loading());
        QCOMPARE(*dashboard->shownBusiness(), QStringLiteral("business-2"));
        QTRY_COMPARE(dashboard->businessName(), QStringLiteral("Other"));
        // An empty query shows that the former business's branch, b1, was not sent with the new
        // business's request.
        QCOMPARE(m_cloud->requestsTo(QStringLiteral("/api/dashboard/")).last().query, QString());
    }

    void sourceLineFollowsTheEngine()
    {
        auto dashboard = model();
        // Read without waiting for the first load, since the line depends on the Api's engine and
        // not on a reply.
        QCOMPARE(dashboard->sourceLine(), QStringLiteral("Source: cloud business records"));
        m_api->attachEngine(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("secret"), nullptr);
        // The text changes right after attachEngine(), with no reload or contextChanged() call, so
        // sourceLine() works it out anew from the shared Api.
        QCOMPARE(dashboard->sourceLine(),
                 QStringLiteral("Source: saved device workspace. Use Sync to check and download cloud changes."));
        m_api->detachEngine();
        // Lets the opening load finish before the model is destroyed at the end of the test.
        QTRY_VERIFY(!dashboard->loading());
    }
};

QTEST_GUILESS_MAIN(DashboardModelTest)
#include "tst_dashboard_model.moc"
