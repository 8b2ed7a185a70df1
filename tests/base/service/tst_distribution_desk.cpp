/*
 * Builds a desk or a delivery preparation on an Api that talks to a scripted local HTTP server,
 * then compares what comes out. The desk's helpers take a Json record and return text or a body,
 * so those tests script no replies. The preparation is asynchronous: replies are registered first,
 * a choice of sale reads the staff of its branch, and save() sends the request. Bodies are
 * compared as exact text, so key order and trimming count.
 */
#include <QTest>

#include <chrono>
#include <memory>

#include "base/net/api.h"
#include "base/service/delivery_preparation.h"
#include "base/service/distribution_desk.h"
#include "base/util/app_error.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using namespace std::chrono_literals;

// The delivery dispatch desk without widgets: the actions by status and role, the action
// forms' titles, labels and bodies, the sales a preparation offers, staff replies for a sale no
// longer chosen, and the preparation's refusal and frozen request.
namespace {

// Only the status varies between calls. The other values are fixed because the path, body and card
// checks below repeat them literally, the revision 5 among them.
Json order(const char *status)
{
    // The slash in the id shows that a path treats it as one segment: d/1 has to come out as
    // d%2F1.
    return {{"id", "d/1"},
            {"reference", "DN-0003"},
            {"recipient", "Esther"},
            {"status", status},
            {"branch", "b-1"},
            {"branch_name", "Main Street"},
            {"staff_name", "Moses"},
            {"contact", "+254700"},
            {"address", "Othaya Road"},
            {"sale_receipt", "TV-XYZ"},
            {"lines", Json::array({{{"description", "Cable"}, {"quantity", "2"}, {"unit", "pcs"}}})},
            {"revision", 5}};
}

}  // namespace

// Qt Test runs the test functions on one object, so the server is shared by them while the Api is
// renewed in init(). The server is declared first and so is destroyed after the Api that points at
// it.
class DistributionDeskTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    // Empty until init() has run; preparation() and the desks built in the tests take it from
    // here.
    std::shared_ptr<Api> m_api;

    // The two sales belong to different branches, so changing from s-1 to s-2 also changes which
    // branch's staff is asked for.
    std::shared_ptr<DeliveryPreparation> preparation()
    {
        return DeliveryPreparation::open(
            m_api,
            {{QStringLiteral("s-1"), QStringLiteral("TV-1"), QStringLiteral("b-1")},
             {QStringLiteral("s-2"), QStringLiteral("TV-2"), QStringLiteral("b-2")}},
            {});
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and before each data row, so a row never
    // inherits the Api of the row before it.
    void init()
    {
        // The server outlives a single test, so requests recorded earlier would otherwise be
        // counted by requestsTo() in a later one.
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
    }

    // The expected actions are joined with a bar in the order the desk returns them, so a changed
    // order fails a row just as a missing action does. An empty text means that no action is
    // offered.
    void actionsFollowStatusAndRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("actions");
        QTest::newRow("ready") << "supervisor"
                               << "ready"
                               << "dispatch|reassign|cancel";
        // Returned goods can go out again or change hands, but unlike a ready order they can no
        // longer be cancelled.
        QTest::newRow("returned") << "administrator"
                                  << "returned"
                                  << "dispatch|reassign";
        QTest::newRow("dispatched") << "administrator"
                                    << "dispatched"
                                    << "deliver|fail|receive-return";
        QTest::newRow("failed") << "administrator"
                                << "failed"
                                << "receive-return";
        // Delivery does not end the order: goods already handed over can still come back.
        QTest::newRow("delivered") << "administrator"
                                   << "delivered"
                                   << "receive-return";
        QTest::newRow("cancelled") << "administrator"
                                   << "cancelled"
                                   << "";
        QTest::newRow("employee, ready") << "employee"
                                         << "ready"
                                         << "";
        // Compared with the administrator's dispatched row, only receive-return is gone: an
        // employee may report the outcome of a trip but not take goods back.
        QTest::newRow("employee, dispatched") << "employee"
                                              << "dispatched"
                                              << "deliver|fail";
    }
    void actionsFollowStatusAndRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, actions);
        // The role is fixed when the desk is built, while the status arrives with each record, so
        // one desk could judge orders of different statuses.
        const auto desk = std::make_unique<DistributionDesk>(DeskModel::Inputs{m_api, nullptr, role, {}});
        QStringList names;
        // The bytes behind constData() live only until this range expression ends. That is enough,
        // since order() has copied the text into its Json by then.
        for (const DistributionDesk::Action &action : desk->actions(order(status.toUtf8().constData())))
            names << action.name;
        // An empty list joins to an empty text, which is how the rows without actions match.
        QCOMPARE(names.join(u'|'), actions);
        // Preparing a delivery depends on the role alone, so it is checked on each row whatever
        // the status.
        QCOMPARE(desk->canPrepare(), role != QLatin1String("employee"));
    }

    void actionForms()
    {
        QCOMPARE(DistributionDesk::actionTitle(QStringLiteral("receive-return")),
                 QStringLiteral("receive return"));
        QCOMPARE(DistributionDesk::noteLabel(QStringLiteral("deliver")),
                 QStringLiteral("Recipient confirmation / delivery reference"));
        QCOMPARE(DistributionDesk::noteLabel(QStringLiteral("fail")), QStringLiteral("Reason / route note"));
        QCOMPARE(DistributionDesk::actionPath(order("ready"), QStringLiteral("receive-return")),
                 QStringLiteral("/api/industry/distribution/orders/d%2F1/receive-return/"));
        // A note of spaces is trimmed but its key is still sent, as an empty reason. Without a
        // staff member the assigned_to key is left out altogether, not sent as null.
        QCOMPARE(json::toText(DistributionDesk::actionBody(QStringLiteral("op"), order("ready"),
                                                           QStringLiteral("  "), std::nullopt)),
                 QStringLiteral(R"({"operation_id":"op","revision":5,"reason":""})"));
        // With a staff id the same body gains assigned_to as its last key, and " Van 2 " loses its
        // outer spaces.
        QCOMPARE(
            json::toText(DistributionDesk::actionBody(QStringLiteral("op"), order("ready"),
                                                      QStringLiteral(" Van 2 "), QStringLiteral("s-9"))),
            QStringLiteral(R"({"operation_id":"op","revision":5,"reason":"Van 2","assigned_to":"s-9"})"));
        // An unescaped ampersand would end the branch value after b and start a second parameter;
        // as %26 it stays inside the value.
        QCOMPARE(DistributionDesk::staffOptionsPath(QStringLiteral("b&1")),
                 QStringLiteral("/api/industry/distribution/staff-options/?branch=b%261"));
        // A blank search keeps the q parameter with an empty value.
        QCOMPARE(DistributionDesk::firstPage(QStringLiteral("  ")),
                 QStringLiteral("/api/industry/distribution/orders/?q="));
        QCOMPARE(DistributionDesk::documentName(order("ready")), QStringLiteral("TAVOLY_DN-0003"));
        const auto desk = std::make_unique<DistributionDesk>(
            DeskModel::Inputs{m_api, nullptr, QStringLiteral("administrator"), {}});
        // One line joins reference, branch and staff, the next contact and address, then comes the
        // receipt. The goods follow, here the single Cable line with its quantity and unit.
        QCOMPARE(desk->cardLines(order("ready")),
                 (QStringList{"DN-0003 · Main Street · Moses", "+254700 · Othaya Road",
                              "Original receipt: TV-XYZ", "Cable · 2 pcs"}));
    }

    // Two of the four sales survive, in their original order: s-2 falls out because its branch has
    // only the serials module, and s-4 because it names no branch.
    void onlySalesOfDeliveringBranchesAreOffered()
    {
        const Json sales = Json::array({{{"id", "s-1"}, {"branch", "b-1"}, {"receipt", "TV-1"}},
                                        {{"id", "s-2"}, {"branch", "b-2"}, {"receipt", "TV-2"}},
                                        {{"id", "s-3"}, {"branch", "b-1"}},
                                        {{"id", "s-4"}, {"branch", nullptr}, {"receipt", "TV-4"}}});
        const BranchAccess access = BranchAccess::fromWorkspace(
            {{"branch_modules", {{"b-1", {"distribution"}}, {"b-2", {"serials"}}}}});
        const auto offered = DeliveryPreparation::offeredSales(sales, access);
        QCOMPARE(int(offered.size()), 2);
        QCOMPARE(offered[0].label, QStringLiteral("TV-1"));
        QCOMPARE(offered[1].label, QStringLiteral("s-3"));  // no receipt: its id
        QCOMPARE(offered[1].branch, QStringLiteral("b-1"));
    }

    // The first choice is answered 300 ms late, after the second one is complete. Its staff
    // belongs to another branch and must not replace the list shown.
    void staffOfASaleNoLongerChosenIsDropped()
    {
        m_cloud.on("GET", QStringLiteral("/api/industry/distribution/staff-options/?branch=b-1"),
                   ScriptedReply::json(Json::array({{{"id", "s-main"}, {"name", "Moses"}}})).after(300ms));
        m_cloud.on("GET", QStringLiteral("/api/industry/distribution/staff-options/?branch=b-2"),
                   ScriptedReply::json(Json::array({{{"id", "s-air"}, {"name", "Peter"}}})));
        const auto form = preparation();
        // The task is kept without waiting for it, so the first request is still open when the
        // second sale is chosen.
        auto slow = captureOutcome(form->chooseSale(QStringLiteral("s-1")));
        QVERIFY(form->staffLoading());
        outcomeOf(form->chooseSale(QStringLiteral("s-2")));
        // Waiting for the late reply is what gives the test its force: without it the checks would
        // run before the outdated staff had arrived.
        QCoro::waitFor(std::move(slow));
        QCOMPARE(int(form->staffOptions().size()), 1);
        // Both replies hold one person, so the size alone could not tell them apart; the id shows
        // that the staff of b-2 remained.
        QCOMPARE(json::textAt(form->staffOptions()[0], "id"), QStringLiteral("s-air"));
        QVERIFY(!form->staffLoading());
    }

    // Three saves follow one another: one refused by the form's own check, one whose connection is
    // dropped, and one that succeeds with the frozen request.
    void preparationRefusesUntilSaleAndStaffThenFreezes()
    {
        m_cloud.on("GET", QStringLiteral("/api/industry/distribution/staff-options/"),
                   ScriptedReply::json(Json::array({{{"id", "s-main"}, {"name", "Moses"}}})));
        // Queued replies are used up in order. Two drops and the 201 below serve the two saves
        // that reach the server, so one of those saves sends its post twice.
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/distribution/orders/"), ScriptedReply::drop());
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/distribution/orders/"), ScriptedReply::drop());
        const auto form = preparation();
        // The reply repeats the id the form made for itself, so it can only be scripted once the
        // form exists.
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/distribution/orders/"),
                        ScriptedReply::json({{"id", json::toStd(form->write()->clientId())}}, 201));
        QVERIFY(!*outcomeOf(form->save()).value);
        // The message has two parts with a line break between them: the reason for the refusal and
        // the line about retrying.
        QCOMPARE(*form->write()->error(), QString::fromUtf8(DeliveryPreparation::CheckText)
                                              + QLatin1Char('\n')
                                              + QString::fromUtf8(DistributionDesk::RetryLine));
        // Nothing was sent, so the fields must stay editable; the setters below depend on that.
        QVERIFY(!form->write()->locked());
        outcomeOf(form->chooseSale(QStringLiteral("s-1")));
        form->chooseStaff(QStringLiteral("s-main"));
        form->setRecipient(QStringLiteral(" Esther "));
        form->setAddress(QStringLiteral("Othaya Road"));
        QVERIFY(!*outcomeOf(form->save()).value);
        // After a dropped connection the form cannot know whether the order was stored, so the
        // request is held fixed under its id.
        QVERIFY(form->write()->locked());
        // This change comes after the lock and must not show up in the third post.
        form->setRecipient(QStringLiteral("Someone else"));
        QVERIFY(*outcomeOf(form->save()).value);
        const QList<RecordedRequest> posts =
            m_cloud.requestsTo(QStringLiteral("/api/industry/distribution/orders/"));
        QCOMPARE(posts.size(), 3);
        // The last post must equal the first byte for byte, so the new recipient was ignored and
        // the id was kept.
        QCOMPARE(posts[2].body, posts[0].body);
        // The contact was never filled in and is sent as an empty text, while " Esther " arrives
        // trimmed.
        QCOMPARE(posts[0].body,
                 QStringLiteral(R"({"id":"%1","sale":"s-1","assigned_to":"s-main","recipient":"Esther",)"
                                R"("contact":"","address":"Othaya Road"})")
                     .arg(form->write()->clientId())
                     .toUtf8());
    }
};

// The guiless main supplies an application object with an event loop, which the network replies
// need. The moc file is included because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(DistributionDeskTest)
#include "tst_distribution_desk.moc"
