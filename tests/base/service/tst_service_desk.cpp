/*
 * Runs a ServiceDesk against a scripted HTTP server and checks what it offers, shows and sends. A
 * test first scripts the workspace, appointments and jobs replies with serve, then gets a desk
 * from loaded, and finally reads the desk's state or the requests that the server recorded.
 * Expected card actions are written as one line of text, so a data row states the complete set of
 * them. The server lives as long as the test object, while init clears its recorded requests and
 * makes a new Api before each test or data row.
 */
#include <QTest>

#include <ctime>
#include <memory>

#include "base/service/service_desk.h"
#include "base/net/api.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// The service desk's rules: which header and card actions a user sees by role, status and
// branch; the workspace lines; state changes posted without a client identifier and followed
// by a reload; failures on the error line with the records kept.
namespace {

// The slash in the id forces the desk to encode it in paths, as a%2F1. A null job_id means that no
// job card exists yet. The allowed_states list stays the same whatever the status, so differences
// between rows come from the desk's own rules, and the revision of 3 is expected back in a state
// change.
Json booking(const char *status, const Json &jobId = Json(), const char *branch = "b-main")
{
    return {{"id", "a/1"},
            {"branch", branch},
            {"branch_name", "Main Street"},
            {"customer_name", "Amina Wafula"},
            {"service_name", "Phone Repair"},
            {"staff_name", "Joseph Kiprono"},
            {"starts_at", "2026-03-02T06:00:00.000Z"},
            {"status", status},
            {"job_id", jobId},
            {"allowed_states", Json::array({"checked_in", "cancelled", "no_show"})},
            {"revision", 3}};
}

// The amounts agree with each other: 1 × 3500.00 plus 2 × 350.00 makes the quoted 4,200.00. The
// quote is text with a comma in it, which shows whether the desk reformats it. In the rows below
// an unbilled card has can_bill true and a null sale, and a billed one has can_bill false and a
// sale id.
Json jobCard(bool canBill, const Json &sale, const char *branch = "b-main")
{
    return {
        {"id", "j-1"},
        {"branch", branch},
        {"branch_name", "Main Street"},
        {"customer_name", "Amina Wafula"},
        {"title", "Screen replacement"},
        {"reference", "JOB-0002"},
        {"assigned_name", "Faith Njeri"},
        {"quoted_total", "4,200.00"},
        {"status", "ready"},
        {"lines", Json::array({{{"quantity", "1"}, {"description", "Screen"}, {"unit_price", "3500.00"}},
                               {{"quantity", "2"}, {"description", "Charger"}, {"unit_price", "350.00"}}})},
        {"allowed_states", Json::array({"in_progress", "cancelled"})},
        {"can_bill", canBill},
        {"sale", sale},
        {"revision", 5}};
}

}  // namespace

class ServiceDeskTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    // Replaced by init before each test, so a desk from one test does not share its Api with the
    // next.
    std::shared_ptr<Api> m_api;

    // A workspace with the modules on and, per branch, the modules it runs.
    void serve(const QStringList &modules, const Json &branchModules, const Json &bookings, const Json &jobs)
    {
        // Starts as an array so that an empty module list is sent as [] and not as null.
        Json list = Json::array();
        for (const QString &module : modules)
            list.push_back(module.toStdString());
        m_cloud.on("GET", QStringLiteral("/api/industry/workspace/"),
                   ScriptedReply::json({{"modules", list}, {"branch_modules", branchModules}}));
        m_cloud.on("GET", QStringLiteral("/api/industry/appointments/"), ScriptedReply::json(bookings));
        m_cloud.on("GET", QStringLiteral("/api/industry/jobs/"), ScriptedReply::json(jobs));
    }
    // Switching the view loads its records too, so the job cards branch needs no load() of its
    // own. The outcome is dropped on purpose: a desk whose load failed is returned as well, and
    // failuresKeepWhatWasLoaded reads its error and notices.
    std::shared_ptr<ServiceDesk> loaded(const QString &role,
                                        ServiceDesk::View view = ServiceDesk::View::Bookings)
    {
        auto desk = ServiceDesk::open(m_api, role, {});
        if (view == ServiceDesk::View::JobCards)
            outcomeOf(desk->switchView(view));
        else
            outcomeOf(desk->load());
        return desk;
    }
    // Writes the offered actions in a fixed order, with | between actions and commas between
    // states; whatever is not offered leaves no trace. Rescheduling, two states and a PDF would
    // give "Reschedule|checked_in,cancelled|Job card PDF".
    static QString summary(const ServiceDesk::CardActions &actions)
    {
        QStringList parts;
        if (actions.reschedule)
            parts << "Reschedule";
        if (!actions.states.isEmpty())
            parts << actions.states.join(u',');
        if (actions.createJobCard)
            parts << "Create job card";
        if (actions.jobCardPdf)
            parts << "Job card PDF";
        if (actions.openCheckout)
            parts << "Open checkout";
        if (actions.viewReceipt)
            parts << "View receipt";
        return parts.join(u'|');
    }

private Q_SLOTS:
    // Fixes the local zone at UTC+3, so the expected card times do not depend on the machine.
    // tzset makes the C library take up the changed variable, and both must happen before a time
    // is converted.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }
    // Request counts are compared exactly in several tests, so they have to start from zero for
    // each data row.
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
    }

    // The record travels as JSON bytes and is parsed again in the test. The expected text lists
    // everything the card offers, so an extra action fails a row just as a lacking one does.
    void cardActionsFollowRoleStatusAndBranch_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("jobCards");
        QTest::addColumn<QByteArray>("record");  // JSON
        QTest::addColumn<QString>("actions");
        const Json booked = booking("booked");
        QTest::newRow("administrator, booked") << "administrator" << false << json::toBytes(booked)
                                               << "Reschedule|checked_in,cancelled,no_show|Create job card";
        // Of the three allowed states an employee is offered checked_in alone, and neither
        // rescheduling nor making a job card.
        QTest::newRow("employee, booked") << "employee" << false << json::toBytes(booked) << "checked_in";
        QTest::newRow("supervisor, booked") << "supervisor" << false << json::toBytes(booked)
                                            << "Reschedule|checked_in,cancelled,no_show|Create job card";
        // A job_id takes away both Create job card and Reschedule, even though the status is still
        // booked.
        QTest::newRow("booking with a job card")
            << "administrator" << false << json::toBytes(booking("booked", Json("j-1")))
            << "checked_in,cancelled,no_show";
        // Once checked in, the booking can no longer be rescheduled, but a job card can still be
        // made from it.
        QTest::newRow("checked in still makes a job card")
            << "administrator" << false << json::toBytes(booking("checked_in"))
            << "checked_in,cancelled,no_show|Create job card";
        QTest::newRow("no show") << "administrator" << false << json::toBytes(booking("no_show"))
                                 << "checked_in,cancelled,no_show";
        // The test gives b-airport the job_cards module without appointments, so rescheduling and
        // state changes go while the job card action stays.
        QTest::newRow("branch without appointments")
            << "administrator" << false << json::toBytes(booking("booked", Json(), "b-airport"))
            << "Create job card";
        QTest::newRow("ready job card") << "administrator" << true << json::toBytes(jobCard(true, Json()))
                                        << "in_progress,cancelled|Job card PDF|Open checkout";
        // The employee loses cancelled but keeps in_progress, and checkout is offered to this role
        // as well.
        QTest::newRow("employee, ready job card")
            << "employee" << true << json::toBytes(jobCard(true, Json()))
            << "in_progress|Job card PDF|Open checkout";
        // With a sale on the card and can_bill false, the receipt takes the place of the checkout.
        QTest::newRow("billed job card") << "employee" << true << json::toBytes(jobCard(false, Json("s-1")))
                                         << "in_progress|Job card PDF|View receipt";
        // b-other does not occur in the branch map at all, which counts as a branch with no
        // modules: just the PDF is left.
        QTest::newRow("job card of a branch without job cards")
            << "administrator" << true << json::toBytes(jobCard(true, Json(), "b-other")) << "Job card PDF";
    }
    void cardActionsFollowRoleStatusAndBranch()
    {
        QFETCH(QString, role);
        QFETCH(bool, jobCards);
        QFETCH(QByteArray, record);
        QFETCH(QString, actions);
        const Json entry = json::parse(record);
        // The same entry is served as booking and as job card, so the view chosen by loaded
        // decides how it is read.
        serve({"appointments", "job_cards"},
              {{"b-main", {"appointments", "job_cards"}}, {"b-airport", {"job_cards"}}}, Json::array({entry}),
              Json::array({entry}));
        const auto desk = loaded(role, jobCards ? ServiceDesk::View::JobCards : ServiceDesk::View::Bookings);
        // Checked first because the next line takes the first record.
        QCOMPARE(int(desk->records().size()), 1);
        QCOMPARE(summary(desk->actions(desk->records()[0])), actions);
    }

    // One booking is served per row, so listRequests is also the number of records expected: 1
    // when the list is fetched, 0 when it is not.
    void headerFollowsModulesAndBranches_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QByteArray>("branchModules");
        QTest::addColumn<QString>("create");  // "" none, "+text" enabled, "-text" disabled
        QTest::addColumn<QString>("notice");
        QTest::addColumn<int>("listRequests");
        QTest::newRow("on everywhere") << "administrator" << QStringList{"appointments", "job_cards"}
                                       << QByteArray(R"({"b": ["appointments"]})") << "+Book appointment"
                                       << "" << 1;
        // With the appointments module off there is no button, and the list is not even requested.
        QTest::newRow("only job cards on")
            << "administrator" << QStringList{"job_cards"} << QByteArray(R"({"b": ["job_cards"]})") << ""
            << ServiceDesk::ModuleOffText << 0;
        // The module is on but no branch runs it: the button is shown disabled with a notice, and
        // the bookings are still fetched.
        QTest::newRow("on, but at no branch")
            << "administrator" << QStringList{"appointments"} << QByteArray(R"({"b": []})")
            << "-Book appointment" << ServiceDesk::BranchesOffText << 1;
        QTest::newRow("employee") << "employee" << QStringList{"appointments"}
                                  << QByteArray(R"({"b": ["appointments"]})") << ""
                                  << "" << 1;
    }
    void headerFollowsModulesAndBranches()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, modules);
        QFETCH(QByteArray, branchModules);
        QFETCH(QString, create);
        QFETCH(QString, notice);
        QFETCH(int, listRequests);
        serve(modules, json::parse(branchModules), Json::array({booking("booked")}), Json::array());
        const auto desk = loaded(role);
        const std::optional<QString> label = desk->createLabel();
        // Folds the label and its enabled state into one text: an enabled "Book appointment"
        // becomes "+Book appointment", a disabled one starts with "-", and no label gives an empty
        // text.
        QCOMPARE(label ? (desk->createEnabled() ? "+" : "-") + *label : QString(), create);
        QCOMPARE(desk->notices().join(u'\n'), notice);
        QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/industry/appointments/")), listRequests);
        QCOMPARE(int(desk->records().size()), listRequests);
    }

    void cardsShowTheValuesAsSent()
    {
        serve({"appointments", "job_cards"}, {{"b-main", {"appointments", "job_cards"}}},
              Json::array({booking("no_show")}), Json::array({jobCard(true, Json())}));
        const auto desk = loaded("administrator");
        QCOMPARE(desk->cardTitle(desk->records()[0]), QStringLiteral("Phone Repair"));
        // 06:00 UTC is shown as 09:00 in the zone set by initTestCase, with the milliseconds kept,
        // and the status no_show loses its underscore.
        QCOMPARE(desk->cardLines(desk->records()[0]),
                 (QStringList{"Amina Wafula · Main Street · no show",
                              "2026-03-02 09:00:00.000 — Joseph Kiprono"}));
        // Switching replaces the records, so the first one is now the job card. Quantities, prices
        // and the quote must appear exactly as sent.
        outcomeOf(desk->switchView(ServiceDesk::View::JobCards));
        QCOMPARE(
            desk->cardLines(desk->records()[0]),
            (QStringList{"Amina Wafula · Main Street · ready", "JOB-0002 · Faith Njeri · Quoted 4,200.00",
                         "1 × Screen @ 3500.00", "2 × Charger @ 350.00"}));
    }

    void stateChangeIsPostedWithoutClientIdThenReloaded()
    {
        serve({"appointments"}, {{"b-main", {"appointments"}}}, Json::array({booking("booked")}),
              Json::array());
        // The script is for the encoded path. An id put in raw would give a/1, a different
        // address, and the request count below would be zero.
        m_cloud.on("POST", QStringLiteral("/api/industry/appointments/a%2F1/state/"),
                   ScriptedReply::json({{"id", "a/1"}}));
        const auto desk = loaded("administrator");
        QVERIFY(outcomeOf(desk->changeState(desk->records()[0], QStringLiteral("cancelled"), QString()))
                    .succeeded());
        const QList<RecordedRequest> posts =
            m_cloud.requestsTo(QStringLiteral("/api/industry/appointments/a%2F1/state/"));
        // The body is compared byte for byte, so the order of the fields matters and an added
        // client identifier would fail the test.
        QCOMPARE(posts.size(), 1);
        // the reason is not checked here: the platform decides
        QCOMPARE(posts.first().body, QByteArray(R"({"revision":3,"status":"cancelled","reason":""})"));
        // One request from the first load and one from the reload after the accepted change.
        QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/industry/appointments/")), 2);
    }

    // Goes through three failures in turn: a refused state change, a failed reload on a desk that
    // has records, and a failed first load on a new desk.
    void failuresKeepWhatWasLoaded()
    {
        serve({"appointments"}, {{"b-main", {"appointments"}}}, Json::array({booking("booked")}),
              Json::array());
        m_cloud.on("POST", QStringLiteral("/api/industry/appointments/a%2F1/state/"),
                   ScriptedReply::json({{"reason", {"Give a reason for marking this cancelled."}}}, 400));
        const auto desk = loaded("administrator");
        outcomeOf(desk->changeState(desk->records()[0], QStringLiteral("cancelled"), QString()));
        QVERIFY(desk->error()->contains(QStringLiteral("Give a reason for marking this cancelled.")));
        QCOMPARE(int(desk->records().size()), 1);
        // Still one request: unlike an accepted change, a refused one is not followed by a reload.
        QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/industry/appointments/")), 1);

        // Takes over from the workspace reply scripted by serve, so both the reload and the new
        // desk's first load below meet the 503.
        m_cloud.on("GET", QStringLiteral("/api/industry/workspace/"),
                   ScriptedReply::json({{"detail", "Down"}}, 503));
        outcomeOf(desk->load());
        QVERIFY(desk->error().has_value());
        QCOMPARE(int(desk->records().size()), 1);

        // a first load that fails leaves no modules, so the module line shows under the error
        const auto fresh = loaded("administrator");
        QVERIFY(fresh->error().has_value());
        QCOMPARE(fresh->notices(), QStringList{ServiceDesk::ModuleOffText});
    }
};

QTEST_GUILESS_MAIN(ServiceDeskTest)
#include "tst_service_desk.moc"
