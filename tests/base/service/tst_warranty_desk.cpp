/*
 * Checks the warranties desk and its registration form against a local test server with scripted
 * replies. init() builds a new Api on that server; a test then scripts replies, drives the desk or
 * the form, waits for the requests with outcomeOf and compares the results or the requests the
 * server recorded. registration() and claim() supply the records, both as server replies and as
 * direct arguments. Bodies are compared as JSON text, so key order and number types count too.
 */
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "base/service/warranty_desk.h"
#include "base/service/warranty_registration_form.h"
#include "base/util/app_error.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// The warranties desk without widgets: its two lists, the card rules by role and voiding, the
// three note requests, and the registration form's checks, integers and frozen request.
namespace {

// The slash in the id shows whether a path built from it was encoded (w%2F1), and revision 4
// reappears in the note bodies. Without an argument voided_at is null, which the desk reads as not
// voided.
Json registration(const Json &voidedAt = Json())
{
    return {{"id", "w/1"},
            {"description", "Smartphone"},
            {"serial", "SN-9"},
            {"receipt", "TV-ABC"},
            {"branch_name", "Main Street"},
            {"starts_on", "2026-01-02"},
            {"ends_on", "2027-01-02"},
            {"voided_at", voidedAt},
            {"terms", "Defects only"},
            {"revision", 4}};
}

Json claim(const Json &nextStates)
{
    return {{"id", "c-1"},
            {"description", "Smartphone"},
            {"serial", "SN-9"},
            {"reference", "WC-0001"},
            {"status", "received"},
            {"receipt", "TV-ABC"},
            {"issue", "Screen flickers"},
            {"events", Json::array({{{"to", "received"}, {"note", "Screen flickers"}, {"actor", "admin"}}})},
            {"next_states", nextStates},
            {"revision", 2}};
}

}  // namespace

class WarrantyDeskTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    std::shared_ptr<WarrantyRegistrationForm> formWithOption()
    {
        m_cloud.on("GET", QStringLiteral("/api/industry/warranties/sale-options/"),
                   ScriptedReply::json(Json::array({{{"id", 1002},
                                                     {"description", "Smartphone"},
                                                     {"quantity", "1"},
                                                     {"branch_name", "Main Street"}}})));
        auto form = WarrantyRegistrationForm::open(m_api, {});
        // The spaces here and below must be gone from the requests: the query is receipt=TV-ABC
        // and the body holds SN-9 and Defects only.
        form->setReceipt(QStringLiteral(" TV-ABC "));
        outcomeOf(form->findSoldItems());
        form->chooseSaleLine(1002);
        form->setSerial(QStringLiteral(" SN-9 "));
        form->setTerms(QStringLiteral(" Defects only "));
        return form;
    }
    // body() throws AppError when a check fails. Turning that into its text lets one comparison
    // cover accepted and refused input.
    static QString bodyOrError(const WarrantyRegistrationForm &form)
    {
        try {
            return json::toText(form.body());
        } catch (const AppError &refused) {
            return refused.text();
        }
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so requests recorded earlier
    // do not show up in requestsTo().
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
    }

    void listsAndViewSwitch()
    {
        // The search is trimmed and form-encoded: & becomes %26, + becomes %2B and the inner
        // spaces become +. Left raw, & would end the search value and + would be read as a space.
        QCOMPARE(WarrantyDesk::firstPage(false, QStringLiteral(" R&D+7 SAMPLE 0001 ")),
                 QStringLiteral("/api/industry/warranties/registrations/?search=R%26D%2B7+SAMPLE+0001"));
        QCOMPARE(WarrantyDesk::firstPage(true, QStringLiteral("ignored")),
                 QStringLiteral("/api/industry/warranties/claims/"));
        m_cloud.on("GET", QStringLiteral("/api/industry/warranties/registrations/"),
                   ScriptedReply::json({{"next", nullptr}, {"results", Json::array({registration()})}}));
        m_cloud.on(
            "GET", QStringLiteral("/api/industry/warranties/claims/"),
            ScriptedReply::json({{"next", nullptr}, {"results", Json::array({claim(Json::array())})}}));
        const auto desk = std::make_unique<WarrantyDesk>(
            DeskModel::Inputs{m_api, nullptr, QStringLiteral("administrator"), {}});
        outcomeOf(desk->load());
        QCOMPARE(desk->cardLines(desk->records()[0]),
                 (QStringList{"Receipt TV-ABC · Main Street", "Coverage: 2026-01-02 to 2027-01-02",
                              "Defects only"}));
        // Switching the view also loads the other list, so it has to finish before records() holds
        // the claim c-1.
        outcomeOf(desk->switchView(true));
        QCOMPARE(json::textAt(desk->records()[0], "id"), QStringLiteral("c-1"));
        QCOMPARE(desk->cardLines(desk->records()[0]),
                 (QStringList{"WC-0001 · received · Receipt TV-ABC", "Screen flickers",
                              "received · Screen flickers · admin"}));
        // An administrator may register, but not while the claims are on show.
        QVERIFY(!desk->canRegister());
    }

    void cardRulesFollowRoleAndVoiding_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<QString>("actions");
        QTest::newRow("administrator")
            << "administrator" << false << "receive|void|states:in_assessment,rejected";
        // Voiding takes away receive and void. The claim's states stay, because they come from the
        // claim record and the role, not from the registration.
        QTest::newRow("voided") << "administrator" << true << "states:in_assessment,rejected";
        // An employee may receive a claim but not move it on: the state list is empty although the
        // claim offers two.
        QTest::newRow("employee") << "employee" << false << "receive|states:";
    }
    void cardRulesFollowRoleAndVoiding()
    {
        QFETCH(QString, role);
        QFETCH(bool, voided);
        QFETCH(QString, actions);
        const auto desk = std::make_unique<WarrantyDesk>(DeskModel::Inputs{m_api, nullptr, role, {}});
        const Json record = registration(voided ? Json("2026-02-01T10:00:00Z") : Json());
        QStringList names;
        if (desk->canReceiveClaim(record))
            names << "receive";
        if (desk->canVoid(record))
            names << "void";
        // Added even when the list is empty, so the employee row ends in a bare "states:".
        names << QStringLiteral("states:")
                     + desk->claimStates(claim({"in_assessment", "rejected"})).join(u',');
        QCOMPARE(names.join(u'|'), actions);
        QCOMPARE(desk->canRegister(), role != QLatin1String("employee"));
        if (voided)
            QVERIFY(desk->cardLines(record)[1].endsWith(QStringLiteral(" · VOID")));
    }

    void noteRequests_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("body");
        // The operation id goes out as id. The record's own id is sent as warranty, unencoded
        // because it is in the body and not in the path.
        QTest::newRow("receive claim")
            << int(WarrantyDesk::NoteAction::ReceiveClaim) << "Receive warranty claim"
            << "Reported issue" << 1000 << "/api/industry/warranties/claims/"
            << R"({"id":"op","warranty":"w/1","issue":"note"})";
        // The state in_assessment appears with a space in the title and unchanged in the body. In
        // the path the record's id becomes w%2F1, since a bare slash would start another segment.
        QTest::newRow("claim state")
            << int(WarrantyDesk::NoteAction::ClaimState) << "Record in assessment"
            << "Assessment / resolution note" << 1000 << "/api/industry/warranties/claims/w%2F1/state/"
            << R"({"operation_id":"op","revision":4,"status":"in_assessment","note":"note"})";
        // Voiding sends only revision and reason, so the "op" passed to body() leaves no trace
        // here.
        QTest::newRow("void") << int(WarrantyDesk::NoteAction::VoidRegistration)
                              << "Void this serial warranty"
                              << "Required reason" << 240
                              << "/api/industry/warranties/registrations/w%2F1/void/"
                              << R"({"revision":4,"reason":"note"})";
    }
    void noteRequests()
    {
        QFETCH(int, action);
        QFETCH(QString, title);
        QFETCH(QString, label);
        QFETCH(int, limit);
        QFETCH(QString, path);
        QFETCH(QString, body);
        // A registration is passed for each action, also for the claim state, which is why that
        // claims path holds w%2F1.
        const WarrantyDesk::NoteRequest request = WarrantyDesk::note(
            WarrantyDesk::NoteAction(action), registration(), QStringLiteral("in_assessment"));
        QCOMPARE(request.title, title);
        QCOMPARE(request.fieldLabel, label);
        QCOMPARE(request.maxLength, limit);
        QCOMPARE(request.path, path);
        QCOMPARE(json::toText(request.body(QStringLiteral("op"), QStringLiteral("note"))), body);
        QCOMPARE(request.texts.first(), QStringLiteral("Smartphone\nSerial: SN-9\nReceipt: TV-ABC"));
        QCOMPARE(request.texts.size(), action == int(WarrantyDesk::NoteAction::VoidRegistration) ? 2 : 1);
    }

    void coverageDays_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<int>("sent");  // 0: refused
        QTest::newRow("default") << "365" << 365;
        QTest::newRow("one day") << "1" << 1;
        // The accepted range is 1 to 3650, both ends included, with spaces around the number
        // trimmed.
        QTest::newRow("ten years") << " 3650 " << 3650;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("above ten years") << "3651" << 0;
        QTest::newRow("not a number") << "a year" << 0;
        QTest::newRow("a fraction") << "30.5" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void coverageDays()
    {
        QFETCH(QString, days);
        QFETCH(int, sent);
        const auto form = formWithOption();
        form->setDays(days);
        const QString body = bodyOrError(*form);
        // Accepted days go out as a bare JSON integer: " 3650 " becomes "coverage_days":3650. A
        // refused text must give CheckText and no body.
        if (sent == 0)
            QCOMPARE(body, QString::fromUtf8(WarrantyRegistrationForm::CheckText));
        else
            QCOMPARE(
                body,
                QStringLiteral(
                    R"({"id":"%1","sale_line":1002,"serial":"SN-9","coverage_days":%2,"terms":"Defects only"})")
                    .arg(form->write()->clientId())
                    .arg(sent));
    }

    void newSearchClearsTheChosenItem()
    {
        const auto form = formWithOption();
        QCOMPARE(m_cloud.requestsTo(QStringLiteral("/api/industry/warranties/sale-options/")).first().query,
                 QStringLiteral("receipt=TV-ABC"));
        m_cloud.on("GET", QStringLiteral("/api/industry/warranties/sale-options/"),
                   ScriptedReply::json(Json::array()));
        outcomeOf(form->findSoldItems());
        QVERIFY(!form->saleLine());
        QCOMPARE(*form->error(), QString::fromUtf8(WarrantyRegistrationForm::NoGoodsText));
    }

    // The server refuses once and then accepts. After the refusal the request is locked, so the
    // second save sends the same body although the serial was edited in between.
    void failedRegistrationIsRetriedUnchanged()
    {
        const auto form = formWithOption();
        // Queued replies are used up in order, one for each POST: 400 first, then 201.
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/warranties/registrations/"),
                        ScriptedReply::json({{"serial", {"This serial was not sold as this item."}}}, 400));
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/warranties/registrations/"),
                        ScriptedReply::json({{"id", json::toStd(form->write()->clientId())}}, 201));
        // The refusal does not reach the caller as an exception: save() finishes with false and
        // the reason is left in error().
        QVERIFY(!*outcomeOf(form->save()).value);
        QVERIFY(form->error()->endsWith(QStringLiteral("\n")
                                        + QString::fromUtf8(WarrantyRegistrationForm::RetryLine)));
        QVERIFY(form->locked());
        QCOMPARE(form->buttonText(), QStringLiteral("Retry same request"));
        // Must have no effect on what is sent: the retry still carries SN-9.
        form->setSerial(QStringLiteral("SN-10"));
        QVERIFY(*outcomeOf(form->save()).value);
        const QList<RecordedRequest> posts =
            m_cloud.requestsTo(QStringLiteral("/api/industry/warranties/registrations/"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts[1].body, posts[0].body);
    }
};

QTEST_GUILESS_MAIN(WarrantyDeskTest)
#include "tst_warranty_desk.moc"
