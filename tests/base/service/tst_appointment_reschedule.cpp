#include <QTest>

#include <ctime>
#include <memory>

#include "base/service/appointment_reschedule.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// Rescheduling a booking: what it starts with, the picker's bounds, its checks, and the frozen
// request that every retry sends unchanged.
class AppointmentRescheduleTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    static Json booking(const char *start = "2026-03-02T06:00:00.000Z",
                        const char *end = "2026-03-02T07:30:00.000Z")
    {
        return {{"id", "a-1"},
                {"branch", "b-1"},
                {"branch_name", "Main Street"},
                {"customer_name", "Amina"},
                {"service_name", "Phone Repair"},
                {"staff", "s-1"},
                {"starts_at", start},
                {"ends_at", end},
                {"revision", 4}};
    }
    void serve(bool allowed, const Json &staff)
    {
        m_cloud.on(
            "GET", QStringLiteral("/api/industry/workspace/"),
            ScriptedReply::json(
                {{"modules", {"appointments"}},
                 {"branch_modules", {{"b-1", allowed ? Json::array({"appointments"}) : Json::array()}}}}));
        m_cloud.on("GET", QStringLiteral("/api/industry/staff-options/"), ScriptedReply::json(staff));
    }
    std::shared_ptr<AppointmentReschedule> opened(const Json &record = booking())
    {
        auto model = AppointmentReschedule::open(m_api, record, {});
        outcomeOf(model->load());
        return model;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
    }
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
        serve(true, Json::array({{{"id", "s-1"}, {"name", "Joseph"}}, {{"id", "s-2"}, {"name", "Faith"}}}));
    }

    void opensWithTheBookedTimesAndStaff()
    {
        const auto model = opened();
        QCOMPARE(model->duration(), QStringLiteral("90"));
        QCOMPARE(*model->staff(), QStringLiteral("s-1"));
        QCOMPARE(model->startText(), QStringLiteral("Start: 2026-03-02 09:00 (Africa/Nairobi)"));
        QCOMPARE(m_cloud.requestsTo(QStringLiteral("/api/industry/staff-options/")).first().query,
                 QStringLiteral("branch=b-1"));
        QVERIFY(model->canSave());
    }

    void bookedStaffNoLongerOfferedIsNotChosen()
    {
        serve(true, Json::array({{{"id", "s-2"}, {"name", "Faith"}}}));
        QVERIFY(!opened()->staff());
    }

    void branchWithoutAppointmentsCannotSave()
    {
        serve(false, Json::array());
        const auto model = opened();
        QCOMPARE(*model->error(), QString::fromUtf8(AppointmentReschedule::BranchClosedText));
        QVERIFY(!model->canSave());
        QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/industry/staff-options/")), 0);
    }

    void pickerBounds_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        const QDateTime now(QDate(2026, 6, 10), QTime(12, 0), Qt::LocalTime);
        QTest::newRow("yesterday's booking") << now.addDays(-1) << QDate(2026, 6, 9) << QDate(2029, 1, 1);
        QTest::newRow("next week") << now.addDays(7) << QDate(2026, 6, 10) << QDate(2029, 1, 1);
        QTest::newRow("a later year") << QDateTime(QDate(2027, 2, 1), QTime(9, 0), Qt::LocalTime)
                                      << QDate(2026, 6, 10) << QDate(2030, 1, 1);
    }
    void pickerBounds()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const QDateTime now(QDate(2026, 6, 10), QTime(12, 0), Qt::LocalTime);
        QCOMPARE(AppointmentReschedule::firstDate(start, now), first);
        QCOMPARE(AppointmentReschedule::lastDate(start, now), last);
    }

    void checksSendNothing_data()
    {
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero minutes") << "s-2"
                                      << "0"
                                      << "Customer asked" << false;
        QTest::newRow("above a day") << "s-2"
                                     << "1441"
                                     << "Customer asked" << false;
        QTest::newRow("not a number") << "s-2"
                                      << "an hour"
                                      << "Customer asked" << false;
        QTest::newRow("no staff") << ""
                                  << "60"
                                  << "Customer asked" << false;
        QTest::newRow("blank reason") << "s-2"
                                      << "60"
                                      << "   " << false;
        QTest::newRow("a whole day") << "s-2"
                                     << "1440"
                                     << "Customer asked" << true;
    }
    void checksSendNothing()
    {
        QFETCH(QString, staff);
        QFETCH(QString, duration);
        QFETCH(QString, reason);
        QFETCH(bool, accepted);
        m_cloud.on("POST", QStringLiteral("/api/industry/appointments/a-1/reschedule/"),
                   ScriptedReply::json({{"id", "a-1"}}));
        const auto model = opened();
        model->chooseStaff(staff.isEmpty() ? std::nullopt : std::optional<QString>(staff));
        model->setDuration(duration);
        model->setReason(reason);
        QCOMPARE(*outcomeOf(model->save()).value, accepted);
        QCOMPARE(m_cloud.count("POST", QStringLiteral("/api/industry/appointments/a-1/reschedule/")),
                 accepted ? 1 : 0);
        if (!accepted) {
            QCOMPARE(*model->error(), QString::fromUtf8(AppointmentReschedule::CheckText));
            QVERIFY(!model->frozen());
        }
    }

    void refusedSaveLocksAndRetriesTheSameBody()
    {
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/appointments/a-1/reschedule/"),
                        ScriptedReply::json({{"staff", {"Faith is already booked at that time."}}}, 400));
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/appointments/a-1/reschedule/"),
                        ScriptedReply::json({{"id", "a-1"}}));
        const auto model = opened();
        model->chooseStaff(QStringLiteral("s-2"));
        model->chooseStart(QDateTime(QDate(2026, 3, 3), QTime(14, 15, 30), Qt::LocalTime));
        model->setReason(QStringLiteral(" Customer travels "));
        QVERIFY(!*outcomeOf(model->save()).value);
        QCOMPARE(*model->error(), QStringLiteral("Staff: Faith is already booked at that time.\n")
                                      + QString::fromUtf8(AppointmentReschedule::RetryLine));
        QVERIFY(!model->choicesEnabled() && !model->inputsEnabled());
        QCOMPARE(model->write()->buttonText(), QStringLiteral("Retry same reschedule"));
        model->setReason(QStringLiteral("changed"));
        QVERIFY(*outcomeOf(model->save()).value);
        const QList<RecordedRequest> posts =
            m_cloud.requestsTo(QStringLiteral("/api/industry/appointments/a-1/reschedule/"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].body, posts[0].body);
        QCOMPARE(
            posts[0].body,
            QStringLiteral(R"({"operation_id":"%1","revision":4,"staff":"s-2",)"
                           R"("starts_at":"2026-03-03T11:15:00.000Z","ends_at":"2026-03-03T12:45:00.000Z",)"
                           R"("reason":"Customer travels"})")
                .arg(model->write()->clientId())
                .toUtf8());
    }
};

QTEST_GUILESS_MAIN(AppointmentRescheduleTest)
#include "tst_appointment_reschedule.moc"
