#include <QTest>

#include <memory>

#include "base/hospitality/accommodation_desk.h"
#include "base/hospitality/production_desk.h"
#include "base/hospitality/recipe_form.h"
#include "base/hospitality/run_form.h"
#include "base/net/api.h"
#include "base/util/json.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

// The rooms and production desks against the stand-in platform: the stays search and "Load more"
// with its same-origin rule, a tab switched while a load runs, and the recipe and run forms'
// rule for retries (editable after a refusal, the same request after no answer).
class RoomsAndProductionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;

    Session &session() { return m_fixture->session(); }
    StandinPlatform &platform() { return m_fixture->platform(); }
    std::shared_ptr<Api> api() { return session().api(); }

    // Gives the first recipe of that name in the platform's own order, even if several share it. A
    // failed request or an unknown name both end in a null Json.
    Json recipeNamed(const QString &name)
    {
        const Json recipes = outcomeOf(api()->list(QStringLiteral("/api/industry/production/recipes/"))).value.value_or(Json());
        for (const Json &recipe : recipes) {
            if (json::textAt(recipe, "name") == name)
                return recipe;
        }
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        QVERIFY2(m_fixture->signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture->failure()));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Lakeside Cafe")), qPrintable(m_fixture->failure()));
    }
    void init()
    {
        QVERIFY(platform().clearFaults());
        // Tests below take the last recorded request or expect exactly two posted bodies, so what
        // an earlier test sent must not be counted.
        QVERIFY(platform().clearRequests());
    }

    void searchIsSentFormEncoded()
    {
        AccommodationDesk desk(api(), &session(), QStringLiteral("administrator"), {});
        // The outer spaces are trimmed and the inner ones become plus signs, as in a submitted
        // form: " Lake View 1 " is sent as Lake+View+1.
        desk.setSearch(QStringLiteral(" Lake View 1 "));
        QVERIFY(outcomeOf(desk.load()).succeeded());
        QCOMPARE(platform().requests(QStringLiteral("/api/industry/accommodation/stays/")).back().value("path", std::string()),
                 std::string("/api/industry/accommodation/stays/?q=Lake+View+1"));
        QVERIFY(!desk.records().empty());
        for (const Json &stay : desk.records())
            QCOMPARE(json::textAt(stay, "room_name"), QStringLiteral("Lake View 1"));
    }

    void loadMoreFollowsOnlyTheServersOwnAddresses()
    {
        AccommodationDesk desk(api(), &session(), QStringLiteral("administrator"), {});
        QVERIFY(platform().changeListSettings({{"page_size", 2}, {"next_links", "absolute"}}));
        QVERIFY(outcomeOf(desk.load()).succeeded());
        QCOMPARE(desk.records().size(), std::size_t(2));
        // With true the next page is added to what is shown: 2 records and 2 more make 4. A plain
        // load starts again from the first page.
        QVERIFY(outcomeOf(desk.load(true)).succeeded());
        QCOMPARE(desk.records().size(), std::size_t(4));
        QVERIFY(desk.error().isEmpty());

        QVERIFY(platform().changeListSettings({{"next_base", "http://elsewhere.example:8080"}}));
        // This load goes to the platform as usual and succeeds; just the link to the next page
        // that it brings back points to another host.
        QVERIFY(outcomeOf(desk.load()).succeeded());
        QVERIFY(outcomeOf(desk.load(true)).succeeded());
        QCOMPARE(desk.error(), QStringLiteral("Invalid pagination address"));
        // The refused step adds nothing and removes nothing: the two records of the first page
        // stay, and the desk still reports that there is more.
        QCOMPARE(desk.records().size(), std::size_t(2));
        QVERIFY(desk.hasMore());
        // init() does not touch the list settings, so they are put back here. A page size of 2
        // would cut short the six records the next test expects.
        QVERIFY(platform().changeListSettings({{"page_size", 100}, {"next_links", "relative"}, {"next_base", ""}}));
    }

    void tabChosenWhileLoadingStillLoads()
    {
        AccommodationDesk desk(api(), &session(), QStringLiteral("administrator"), {});
        // The delay keeps the first load running long enough for the tab to be switched in the
        // middle of it.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/accommodation/stays/"),
                                    QStringLiteral("delay"), {{"ms", 400}, {"count", 1}}));
        QCoro::Task<> first = desk.load();
        QVERIFY(desk.busy());
        QVERIFY(outcomeOf(desk.chooseTab(1)).succeeded());
        QVERIFY(outcomeOf(std::move(first)).succeeded());
        // The load for the new tab may still be going on when both tasks have ended, so this keeps
        // the event loop running until the desk is idle.
        QTRY_VERIFY(!desk.busy());
        QCOMPARE(desk.tab(), 1);
        // The records now have "name", where the stays had "room_name", so the late reply with the
        // stays has not replaced the chosen tab's list.
        QCOMPARE(desk.records().size(), std::size_t(6));
        QCOMPARE(json::textAt(desk.records().at(0), "name"), QStringLiteral("Lake View 1"));
    }

    void recipeStaysEditableAfterARefusalAndGetsANewId()
    {
        const Json chapati = recipeNamed(QStringLiteral("Chapati"));
        RecipeForm form(api(), chapati);
        QVERIFY(outcomeOf(form.load()).succeeded());
        QVERIFY(form.output().has_value());
        // Zero is used because it leads to a definite refusal, after which nothing was recorded
        // and the form may be edited again.
        form.setQuantity(form.ingredients().at(0).product, QStringLiteral("0"));
        QVERIFY(!outcomeOf(form.save()).value.value_or(true));
        QVERIFY2(form.error().contains(QStringLiteral("quantity above zero")), qPrintable(form.error()));
        QVERIFY(!form.locked());
        // Remembered to show that the corrected recipe does not go out under the id of the refused
        // one.
        const QString refusedId = form.recipeId();

        // Corrected, the recipe goes with a new id; the platform's reply is lost, so the form locks
        // and the retry resends that very body.
        form.setQuantity(form.ingredients().at(0).product, QStringLiteral("1.2"));
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/production/recipes/"),
                                    QStringLiteral("commit_then_drop"), {{"count", 0}}));
        QVERIFY(!outcomeOf(form.save()).value.value_or(true));
        QVERIFY(form.recipeId() != refusedId);
        QVERIFY(form.locked());
        QCOMPARE(form.saveText(), QStringLiteral("Retry same request"));
        QVERIFY(platform().clearFaults());
        QVERIFY(outcomeOf(form.save()).value.value_or(false));
        const QStringList bodies = platform().postedBodies(QStringLiteral("/api/industry/production/recipes/"));
        // The two latest bodies are compared and not the first, because the refused zero quantity
        // may have been posted before them.
        QCOMPARE(bodies.last(), bodies.at(bodies.size() - 2));
        QVERIFY(bodies.last().contains(form.recipeId()));
        QCOMPARE(json::textAt(recipeNamed(QStringLiteral("Chapati")), "revision"), QStringLiteral("1"));  // the first listed
    }

    void runAfterAnHtmlErrorPageIsResentUnchanged()
    {
        RunForm form(api(), recipeNamed(QStringLiteral("Mandazi")));
        QVERIFY(outcomeOf(form.load()).succeeded());
        QVERIFY(form.branch().has_value());  // the one branch where production is on
        QVERIFY(form.batchTracked());
        form.setMultiplier(QStringLiteral("1.5"));
        // The multiplier fills in the actual quantity from the recipe's yield: 24 times 1.5 gives
        // 36.
        QCOMPARE(form.actual, QStringLiteral("36"));
        form.batch = QStringLiteral("MZ-TEST");
        // A proxy's error page is no answer of the platform's: the run may have been recorded.
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/production/runs/"),
                                    QStringLiteral("status"),
                                    {{"status", 404}, {"body", "<!DOCTYPE html><html><body>Not here</body></html>"}, {"count", 1}}));
        QVERIFY(!outcomeOf(form.save()).value.value_or(true));
        QVERIFY(form.locked());
        const QString id = form.runId();
        // The field can still be written while the form is locked, but the retry sends the stored
        // body, so this note does not reach the platform.
        form.notes = QStringLiteral("changed while locked");
        QVERIFY(outcomeOf(form.save()).value.value_or(false));
        // The retry must keep the run's id, as a new one would make it a different run and could
        // record the production twice.
        QCOMPARE(form.runId(), id);
        const QStringList bodies = platform().postedBodies(QStringLiteral("/api/industry/production/runs/"));
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.at(1), bodies.at(0));
    }

    void recordedRunRefreshesTheSessionAndKeepsAFailureText()
    {
        // The callback refers to these two variables, so they are declared before the desk and
        // outlive it.
        int refreshes = 0;
        bool failRefresh = true;
        ProductionDesk desk(api(), &session(), QStringLiteral("administrator"),
                            [&]() -> QCoro::Task<> {
                                // Counted before the possible failure, so a refresh that throws is
                                // counted too.
                                ++refreshes;
                                if (failRefresh)
                                    throw AppError(QStringLiteral("no stock"));
                                // This makes the lambda a coroutine, so its exception is kept in
                                // the task and reaches the desk when the task is awaited.
                                co_return;
                            },
                            {});
        // recorded() completes although the refresh threw. The failure is worded so that the user
        // sees the production itself was recorded.
        QVERIFY(outcomeOf(desk.recorded()).succeeded());
        QCOMPARE(refreshes, 1);
        QCOMPARE(desk.error(), QStringLiteral("Production was recorded. Refresh stock: no stock"));
        // The list of runs is loaded even though refreshing the stock failed.
        QVERIFY(!desk.runs().empty());
        failRefresh = false;
        // A refresh that works clears the text left by the failed one.
        QVERIFY(outcomeOf(desk.recorded()).succeeded());
        QVERIFY(desk.error().isEmpty());
    }
};

QTEST_GUILESS_MAIN(RoomsAndProductionTest)
#include "tst_rooms_and_production.moc"
