#include <QtTest>

#include <qcoro/qcorotask.h>

#include "base/catalogue/liquor_desk.h"
#include "base/util/describe.h"
#include "support/api_test_fixture.h"
#include "support/http_test_task.h"

// The desk's load and actions against a scripted platform: what a business without branches
// still does, the branch as a query value, one load at a time and what the desk offers.
namespace {

const QString Liquor = QStringLiteral("/api/industry/liquor/");

struct DeskFixture {
    ApiFixture fixture;
    QList<BusinessAction> forms;
    std::unique_ptr<LiquorDesk> desk;

    explicit DeskFixture(const Json &branches, const QString &role = QStringLiteral("administrator"))
    {
        TestHttpServer &cloud = fixture.cloud;
        cloud.on("GET", QStringLiteral("/api/branches/"), ScriptedReply::json(branches));
        cloud.on("GET", QStringLiteral("/api/products/"),
                 ScriptedReply::json(Json::parse(R"([{"id": "p-1", "name": "Dry Gin 750 ml", "item_kind": "goods"},
                                                     {"id": "p-2", "name": "Corkage", "item_kind": "service"},
                                                     {"id": "p-3", "name": "Old Stout", "item_kind": "goods", "archived": true},
                                                     {"id": "p-4", "name": "Tonic Water 300 ml"}])")));
        for (const char *list : {"packs/", "items/", "counts/", "lots/"})
            cloud.on("GET", Liquor + QLatin1String(list), ScriptedReply::json(Json::array()));
        cloud.on("GET", Liquor + "summary/", ScriptedReply::json(Json{{"currency", "KES"}}));
        cloud.on("GET", Liquor + "policy/", ScriptedReply::json(Json::object()));
        std::shared_ptr<Api> api(&fixture.api, [](Api *) {});
        LiquorDesk::Hooks hooks;
        hooks.form = [this](BusinessAction action) -> QCoro::Task<bool> {
            forms.append(std::move(action));
            co_return false;
        };
        desk = std::make_unique<LiquorDesk>(LiquorDesk::Inputs{api, nullptr, role, describeFunction()}, std::move(hooks));
    }

    bool load()
    {
        return outcomeOf(desk->load()).succeeded() && !desk->loading();
    }
    QStringList liquorTargets() const
    {
        QStringList targets;
        for (const RecordedRequest &request : fixture.cloud.requests()) {
            if (request.path.startsWith(Liquor))
                targets.append(request.path + (request.query.isEmpty() ? QString() : QLatin1Char('?') + request.query));
        }
        return targets;
    }
};

}  // namespace

class LiquorDeskTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No branch: counts without a filter, nothing per branch, every desk action does nothing; the
    // blind count entry still opens.
    void businessWithoutBranches()
    {
        DeskFixture desk(Json::array());
        QVERIFY(desk.load());
        QVERIFY(desk.desk->errorText().isEmpty());
        QVERIFY(desk.desk->branch().isEmpty());
        QCOMPARE(desk.liquorTargets(), (QStringList{Liquor + "packs/", Liquor + "items/", Liquor + "counts/"}));
        QVERIFY(desk.desk->summary().empty() && desk.desk->policy().empty() && desk.desk->lots().empty());
        for (const char *kind : {"item", "pack", "receive", "loss", "policy", "start", "approve", "cancel"})
            QVERIFY(outcomeOf(desk.desk->action(QString::fromLatin1(kind), Json{{"id", "c-1"}})).succeeded());
        QVERIFY(desk.forms.isEmpty());
        QCOMPARE(desk.fixture.cloud.count("GET", QStringLiteral("/api/suppliers/")), 0);
        QVERIFY(outcomeOf(desk.desk->enterCount(Json{{"id", "c-1"}, {"lines", Json::array()}})).succeeded());
        QCOMPARE(desk.forms.size(), 1);
        QCOMPARE(desk.forms[0].endpoint, Liquor + "counts/c-1/enter/");
    }

    // The branch id is a query value: encoded, so no id can add a parameter of its own.
    void branchTravelsEncoded()
    {
        DeskFixture desk(Json::parse(R"([{"id": "b 1&x=2", "name": "Lakeside"}, {"id": "b-2", "name": "Pier"}])"));
        QVERIFY(desk.load());
        QCOMPARE(desk.desk->branch(), QStringLiteral("b 1&x=2"));
        const QString query = QStringLiteral("?branch=b%201%26x%3D2");
        QCOMPARE(desk.liquorTargets(), (QStringList{Liquor + "packs/", Liquor + "items/", Liquor + "counts/" + query,
                                                    Liquor + "lots/" + query, Liquor + "summary/" + query,
                                                    Liquor + "policy/" + query}));
        // The desk offers goods that are not archived, in server order.
        QCOMPARE(desk.desk->products().size(), std::size_t(2));
        QCOMPARE(desk.desk->products()[0].text("id"), QStringLiteral("p-1"));
        QCOMPARE(desk.desk->products()[1].text("id"), QStringLiteral("p-4"));
        // A top product the desk does not list gets a picture made from its name.
        QCOMPARE(json::toText(desk.desk->pictureRecord(Json{{"id", "p-9"}, {"name", "Rum"}})), QStringLiteral(R"({"name":"Rum"})"));
        QCOMPARE(json::textAt(desk.desk->pictureRecord(Json{{"id", "p-1"}}), "name"), QStringLiteral("Dry Gin 750 ml"));

        // An administrator keeps the chosen tab across a change of branch, which reloads everything.
        desk.desk->chooseTab(QStringLiteral("Reorder"));
        desk.fixture.cloud.clearRequests();
        QVERIFY(outcomeOf(desk.desk->chooseBranch(QStringLiteral("b-2"))).succeeded());
        QCOMPARE(desk.desk->branch(), QStringLiteral("b-2"));
        QCOMPARE(desk.desk->tab(), QStringLiteral("Reorder"));
        QCOMPARE(desk.liquorTargets().size(), 6);
        QCOMPARE(desk.fixture.cloud.count("GET", QStringLiteral("/api/branches/")), 1);
    }

    // A load asked for while one runs is ignored; a policy that is not a map fails the load.
    void oneLoadAtATime()
    {
        DeskFixture desk(Json::parse(R"([{"id": "b-1", "name": "Lakeside"}])"));
        desk.fixture.cloud.enqueue("GET", QStringLiteral("/api/branches/"),
                                   ScriptedReply::json(Json::parse(R"([{"id": "b-1", "name": "Lakeside"}])"))
                                       .after(std::chrono::milliseconds(200)));
        QCoro::Task<> first = desk.desk->load();
        QVERIFY(desk.desk->loading());
        QVERIFY(outcomeOf(desk.desk->load()).succeeded());
        QVERIFY(outcomeOf(std::move(first)).succeeded());
        QCOMPARE(desk.fixture.cloud.count("GET", QStringLiteral("/api/branches/")), 1);

        desk.fixture.cloud.enqueue("GET", Liquor + "policy/", ScriptedReply::json(Json::array({"closed"})));
        QVERIFY(desk.load());
        QCOMPARE(desk.desk->errorText(), QString::fromLatin1(LiquorDesk::PolicyRefusal));
        QCOMPARE(json::textAt(desk.desk->summary(), "currency"), QStringLiteral("KES"));  // kept from the first load
    }

    // Other roles see only the blind counts and never ask for the summary or the policy.
    void employeeSeesCountsOnly()
    {
        DeskFixture desk(Json::parse(R"([{"id": "b-1", "name": "Lakeside"}])"), QStringLiteral("supervisor"));
        QCOMPARE(desk.desk->tab(), QStringLiteral("Counts"));
        QVERIFY(desk.load());
        QCOMPARE(desk.liquorTargets().size(), 4);
        desk.desk->chooseTab(QStringLiteral("Overview"));
        QCOMPARE(desk.desk->tab(), QStringLiteral("Counts"));
    }
};

QTEST_GUILESS_MAIN(LiquorDeskTest)
#include "tst_liquor_desk.moc"
