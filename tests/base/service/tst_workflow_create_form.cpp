/*
 * Drives the create form for appointments and job cards against a local test server. init() renews
 * the Api and scripts the catalogue, opened() loads a form from it, and each test then makes
 * choices in the order a user would: branch first, because that fetches the staff, then customer,
 * staff and the rest. The outcome is read from bodyOrError() without sending anything, or from the
 * posts the server recorded after save().
 */
#include <QTest>

#include <chrono>
#include <ctime>
#include <memory>

#include "base/service/workflow_create_form.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using namespace std::chrono_literals;
using Mode = WorkflowCreateForm::Mode;

// The service desk's create dialog without widgets: what it offers, the checks of "Save", the
// bodies it posts and their key order, staff options that arrive for a branch no longer chosen,
// a job card prefilled from a booking, and a failed save that keeps the client identifier.
class WorkflowCreateFormTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    // Each filter has something to leave out: b-2 lacks appointments, and p-old is an archived
    // service. Staff replies are scripted with the branch in the query, so each branch answers
    // with its own single name.
    void serveCatalogue()
    {
        m_cloud.on("GET", QStringLiteral("/api/industry/workspace/"),
                   ScriptedReply::json({{"modules", {"appointments", "job_cards"}},
                                        {"branch_modules",
                                         {{"b-1", {"appointments", "job_cards"}}, {"b-2", {"job_cards"}}}}}));
        m_cloud.on("GET", QStringLiteral("/api/branches/"),
                   ScriptedReply::json(Json::array({{{"id", "b-1"}, {"name", "Main Street"}},
                                                    {{"id", "b-2"}, {"name", "Airport Road"}}})));
        m_cloud.on("GET", QStringLiteral("/api/customers/"),
                   ScriptedReply::json(Json::array({{{"id", "c-1"}, {"name", "Amina"}}})));
        m_cloud.on(
            "GET", QStringLiteral("/api/products/"),
            ScriptedReply::json(Json::array(
                {{{"id", "p-repair"},
                  {"name", "Phone Repair"},
                  {"item_kind", "service"},
                  {"selling_price", "800.00"}},
                 {{"id", "p-cable"},
                  {"name", "USB Cable"},
                  {"item_kind", "goods"},
                  {"selling_price", "250.00"},
                  {"minimum_price", "200.00"}},
                 {{"id", "p-old"}, {"name", "Old Service"}, {"item_kind", "service"}, {"archived", true}}})));
        m_cloud.on("GET", QStringLiteral("/api/industry/staff-options/?branch=b-1"),
                   ScriptedReply::json(Json::array({{{"id", "s-1"}, {"name", "Joseph"}}})));
        m_cloud.on("GET", QStringLiteral("/api/industry/staff-options/?branch=b-2"),
                   ScriptedReply::json(Json::array({{{"id", "s-2"}, {"name", "Ann"}}})));
    }
    // load() must finish before the form is used: it fetches what the choices are made from and,
    // for a job card made from a booking, fills in the booking's values.
    std::shared_ptr<WorkflowCreateForm> opened(Mode mode, std::optional<Json> booking = std::nullopt)
    {
        auto form = WorkflowCreateForm::open(m_api, mode, std::move(booking), {});
        outcomeOf(form->load());
        return form;
    }
    static QString bodyOrError(const WorkflowCreateForm &form)
    {
        try {
            return json::toText(form.body());
        } catch (const AppError &refused) {
            return refused.text();
        }
    }

private Q_SLOTS:
    // Runs once before the tests. Nairobi is UTC+3 all year, so the expected times hold on any
    // machine: 09:00 local is 06:00Z. tzset() makes the C library take up the new TZ.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }
    // The catalogue is scripted anew each time because staffOfABranchLeftMeanwhileIsDropped puts a
    // slow reply in place of the b-1 staff.
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
        serveCatalogue();
    }

    void offersOnlyBranchesOfTheModuleAndLiveProducts()
    {
        // Appointments run only in b-1, job cards in both branches. Of the three products p-old is
        // archived, which leaves two, and only p-repair of these is a service.
        const auto appointment = opened(Mode::Appointment);
        QCOMPARE(int(appointment->branches().size()), 1);
        QCOMPARE(int(appointment->products().size()), 2);
        QCOMPARE(int(appointment->services().size()), 1);
        QCOMPARE(int(opened(Mode::JobCard)->branches().size()), 2);
    }

    void appointmentDuration_data()
    {
        // A full day of 1440 minutes is the last value accepted; zero, 1441, fractions and words
        // are refused.
        QTest::addColumn<QString>("duration");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("above a day") << "1441" << false;
        QTest::newRow("decimal part") << "30.5" << false;
        QTest::newRow("not a number") << "half an hour" << false;
        QTest::newRow("a whole day") << "1440" << true;
        QTest::newRow("spaces around") << " 90 " << true;
    }
    void appointmentDuration()
    {
        QFETCH(QString, duration);
        QFETCH(bool, accepted);
        const auto form = opened(Mode::Appointment);
        QCOMPARE(bodyOrError(*form), QString::fromUtf8(WorkflowCreateForm::MissingChoicesText));
        // Choosing a branch fetches its staff, so it has to finish before s-1 is chosen.
        outcomeOf(form->chooseBranch(QStringLiteral("b-1")));
        form->chooseCustomer(QStringLiteral("c-1"));
        form->chooseStaff(QStringLiteral("s-1"));
        form->chooseService(QStringLiteral("p-repair"));
        // The 42 seconds must not reach the body: 09:00:42 in Nairobi goes out as 06:00:00.000Z.
        form->chooseTime(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 42), Qt::LocalTime));
        form->setDuration(duration);
        form->setInstructions(QStringLiteral("  Bring the charger.  "));
        const QString body = bodyOrError(*form);
        if (!accepted) {
            QCOMPARE(body, QString::fromUtf8(WorkflowCreateForm::AppointmentCheckText));
            return;
        }
        const int minutes = duration.trimmed().toInt();
        // ends_at is the start plus the minutes: for 1440 it is 06:00Z on 3 March, for " 90 " it
        // is 07:30Z on 2 March.
        QCOMPARE(body,
                 QStringLiteral(
                     R"({"id":"%1","branch":"b-1","customer":"c-1","staff":"s-1","service":"p-repair",)"
                     R"("starts_at":"2026-03-02T06:00:00.000Z","ends_at":"%2","notes":"Bring the charger."})")
                     .arg(form->clientId(), QDateTime(QDate(2026, 3, 2), QTime(6, 0), Qt::UTC)
                                                .addSecs(minutes * 60)
                                                .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))));
    }

    void jobCardBodyHoldsTheChosenWorkflowAndItemsInTickOrder()
    {
        const auto form = opened(Mode::JobCard);
        outcomeOf(form->chooseBranch(QStringLiteral("b-1")));
        form->chooseCustomer(QStringLiteral("c-1"));
        form->chooseStaff(QStringLiteral("s-1"));
        // Branch, customer and staff are set, so the missing-choices text no longer applies. Title
        // and items are still absent, which brings the job card's own text.
        QCOMPARE(bodyOrError(*form), QString::fromUtf8(WorkflowCreateForm::JobCardCheckText));
        form->setTitle(QStringLiteral("  Screen repair "));
        // fault_description belongs to both workflows, so "Cracked" survives the change to garage,
        // trimmed. device_model is not in the final details, while customer_instructions is sent
        // as an empty text although nothing was typed there.
        form->chooseWorkflow(QStringLiteral("repair"));
        form->setDetail(QStringLiteral("fault_description"), QStringLiteral(" Cracked "));
        form->setDetail(QStringLiteral("device_model"), QStringLiteral("   "));
        form->chooseWorkflow(QStringLiteral("garage"));  // keeps what was typed in a shared field
        form->setDetail(QStringLiteral("odometer"), QStringLiteral("12000"));
        form->tick(QStringLiteral("p-cable"), true);
        form->tick(QStringLiteral("p-repair"), true);
        form->setItemQuantity(QStringLiteral("p-cable"), QStringLiteral(" 2 "));
        form->setItemPrice(QStringLiteral("p-cable"), QStringLiteral("199"));
        // Unticking throws away the edits: p-cable returns with quantity 1 and its selling price
        // 250.00, not 2 and 199, and now stands after p-repair.
        form->tick(QStringLiteral("p-cable"), false);
        form->tick(QStringLiteral("p-cable"), true);  // back at the end, as new
        QCOMPARE(
            bodyOrError(*form),
            QStringLiteral(
                R"({"id":"%1","branch":"b-1","customer":"c-1","assigned_to":"s-1","title":"Screen repair",)"
                R"("workflow":"garage","details":{"customer_instructions":"","odometer":"12000",)"
                R"("fault_description":"Cracked"},"lines":[{"product":"p-repair","quantity":"1",)"
                R"("unit_price":"800.00"},{"product":"p-cable","quantity":"1","unit_price":"250.00"}]})")
                .arg(form->clientId()));
        // due_at was absent from the body above; once a time is set it is added just before
        // details. 17:30 in Nairobi is 14:30Z.
        form->chooseTime(QDateTime(QDate(2026, 3, 5), QTime(17, 30), Qt::LocalTime));
        QVERIFY(
            bodyOrError(*form).contains(QStringLiteral(R"("due_at":"2026-03-05T14:30:00.000Z","details")")));
    }

    // Two branch choices overlap: the b-1 staff take 300 ms to arrive, and b-2 is chosen before
    // that. The late answer must not replace the staff of b-2.
    void staffOfABranchLeftMeanwhileIsDropped()
    {
        const auto form = opened(Mode::JobCard);
        m_cloud.on("GET", QStringLiteral("/api/industry/staff-options/?branch=b-1"),
                   ScriptedReply::json(Json::array({{{"id", "s-1"}, {"name", "Joseph"}}})).after(300ms));
        // Started but not awaited, so the form has a branch whose staff are still on their way and
        // offers none.
        auto slow = captureOutcome(form->chooseBranch(QStringLiteral("b-1")));
        QVERIFY(form->staffOptions().empty());
        outcomeOf(form->chooseBranch(QStringLiteral("b-2")));
        QCOMPARE(json::textAt(form->staffOptions()[0], "id"), QStringLiteral("s-2"));
        // Runs the event loop until the b-1 request has ended. Without this wait the checks below
        // would pass before the late reply could change anything.
        QCoro::waitFor(std::move(slow));
        QCOMPARE(int(form->staffOptions().size()), 1);
        QCOMPARE(json::textAt(form->staffOptions()[0], "id"), QStringLiteral("s-2"));
        QCOMPARE(*form->branch(), QStringLiteral("b-2"));
    }

    void jobCardFromABooking_data()
    {
        // A booking may name things that are no longer on offer. The items column is the number of
        // lines the form starts with, and an empty error means that the booking could be taken
        // over whole.
        QTest::addColumn<QString>("branch");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("items");
        QTest::newRow("all still there") << "b-1"
                                         << "s-1"
                                         << "p-repair"
                                         << "" << 1;
        QTest::newRow("service archived") << "b-1"
                                          << "s-1"
                                          << "p-old" << WorkflowCreateForm::BookingGoneText << 0;
        // s-9 is not among the staff of b-1. Only the staff choice stays open; the service is
        // still added as an item.
        QTest::newRow("staff gone") << "b-1"
                                    << "s-9"
                                    << "p-repair" << WorkflowCreateForm::BookingGoneText << 1;
        // b-9 is not among the job card branches, so nothing is taken over, not even the customer.
        QTest::newRow("branch without job cards") << "b-9"
                                                  << "s-1"
                                                  << "p-repair" << WorkflowCreateForm::BranchClosedText << 0;
    }
    void jobCardFromABooking()
    {
        QFETCH(QString, branch);
        QFETCH(QString, staff);
        QFETCH(QString, service);
        QFETCH(QString, error);
        QFETCH(int, items);
        const Json booking = {{"id", "a-1"},
                              {"branch", branch.toStdString()},
                              {"customer", "c-1"},
                              {"staff", staff.toStdString()},
                              {"service", service.toStdString()},
                              {"service_name", "Phone Repair"}};
        const auto form = opened(Mode::JobCard, booking);
        QCOMPARE(form->error().value_or(QString()), error);
        QCOMPARE(int(form->items().size()), items);
        if (error == QString::fromUtf8(WorkflowCreateForm::BranchClosedText)) {
            QVERIFY(!form->branch() && !form->customer());
            return;
        }
        // The title comes from the booking's service_name, so it is filled in even when the
        // service itself is archived.
        QCOMPARE(form->title(), QStringLiteral("Phone Repair"));
        QCOMPARE(form->staff().has_value(), staff == QLatin1String("s-1"));
        // Only the first row has both an item and a staff member. Its workflow is service, and
        // appointment holds the booking's id.
        if (items > 0 && form->staff())
            QVERIFY(bodyOrError(*form).contains(
                QStringLiteral(R"("workflow":"service","appointment":"a-1","details")")));
    }

    // After a refusal by the server the form can be edited again. The corrected save sends a new
    // body under the same client id, so the server can tell that both posts are for one job card.
    void failedSaveKeepsTheIdAndUnlocks()
    {
        const auto form = opened(Mode::JobCard);
        outcomeOf(form->chooseBranch(QStringLiteral("b-1")));
        form->chooseCustomer(QStringLiteral("c-1"));
        form->chooseStaff(QStringLiteral("s-1"));
        form->setTitle(QStringLiteral("Repair"));
        form->tick(QStringLiteral("p-cable"), true);
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/jobs/"),
                        ScriptedReply::json(
                            {{"lines", {"Line 1: the agreed price is below the minimum of 200.00."}}}, 400));
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/jobs/"),
                        ScriptedReply::json({{"id", json::toStd(form->clientId())}}, 201));
        // 150 is under the cable's minimum_price of 200.00. The form sends it all the same and
        // shows the server's refusal.
        form->setItemPrice(QStringLiteral("p-cable"), QStringLiteral("150"));
        QVERIFY(!*outcomeOf(form->save()).value);
        QVERIFY(form->error()->contains(QStringLiteral("below the minimum")));
        QVERIFY(!form->write()->locked());
        // sent() stays true after the refusal, although the form is unlocked.
        QVERIFY(form->sent());
        form->setItemPrice(QStringLiteral("p-cable"), QStringLiteral("220"));
        QVERIFY(*outcomeOf(form->save()).value);
        const QList<RecordedRequest> posts = m_cloud.requestsTo(QStringLiteral("/api/industry/jobs/"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(json::textAt(posts[0].json(), "id"), form->clientId());
        QCOMPARE(json::textAt(posts[1].json(), "id"), form->clientId());
        QCOMPARE(json::textAt(posts[1].json()["lines"][0], "unit_price"), QStringLiteral("220"));
    }

    // save() stops at the checks: it ends with false, sets the error, leaves sent() false, and the
    // server counts no POST.
    void refusedChecksSendNothing()
    {
        const auto form = opened(Mode::Appointment);
        QVERIFY(!*outcomeOf(form->save()).value);
        QCOMPARE(*form->error(), QString::fromUtf8(WorkflowCreateForm::MissingChoicesText));
        QVERIFY(!form->sent());
        QCOMPARE(m_cloud.count("POST", QStringLiteral("/api/industry/appointments/")), 0);
    }
};

QTEST_GUILESS_MAIN(WorkflowCreateFormTest)
#include "tst_workflow_create_form.moc"
