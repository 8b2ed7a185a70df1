/*
 * Drives the workspace model and its forms through a local HTTP server, so a test can judge both
 * the state they end in and the requests the server recorded. A new server and client stand ready
 * before each test function, so neither scripts nor request counts carry over. Loads finish in the
 * event loop: a test calls load(), waits until busy() is false and then reads rows, errors or
 * counts. The form tests go from a form's name and choices to its fields, and from entered values
 * to the JSON body, which is compared as text, key order included.
 */
#include <QTest>

#include <chrono>
#include <memory>

#include "base/management/erp_forms.h"
#include "base/management/erp_workspace.h"
#include "base/net/api.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using namespace std::chrono_literals;

// The ERP workspace and its action forms against a scripted platform: one request while the
// ledger is inactive, list pages followed on the configured server until an address repeats,
// a reload asked for during a load still running afterwards, the rows as the tabs show them,
// and the nine forms' fields and bodies, each form keeping its client identifier across retries.
namespace {

// Only the enabled flag varies. The start date comes back in the accounts line, and the two
// accounts double as the choices of the journal form in formsAndTheirBodies().
Json settings(bool enabled)
{
    return Json{{"enabled", enabled}, {"starts_on", "2025-03-01"},
                {"accounts", Json::array({Json{{"code", "1000"}, {"name", "Cash on hand"}},
                                          Json{{"code", "6000"}, {"name", "Operating expenses"}}})}};
}

// Gives the initial value of the first field with this key. The marker for a missing field differs
// from an empty text, so a lost field cannot pass as one that starts empty.
QString valueOf(const ErpForm &form, const QString &key)
{
    for (const ErpField &field : form.fields) {
        if (field.key == key)
            return field.initial;
    }
    return QStringLiteral("<none>");
}

}  // namespace

class ErpWorkspaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> m_cloud;
    // Shared with the workspaces and forms of the tests. Being declared after the server, it is
    // released before the server when the test object is destroyed.
    std::shared_ptr<Api> m_api;

    // Scripts an enabled ledger whose lists are all empty. Call it first: a test that needs other
    // rows scripts the same path again afterwards, and the later reply is the one used.
    void activeLedger()
    {
        m_cloud->on("GET", QStringLiteral("/api/erp/settings/"), ScriptedReply::json(settings(true)));
        m_cloud->on("GET", QStringLiteral("/api/erp/overview/"), ScriptedReply::json(Json{{"revenue", "10.00"}}));
        // A null next marks the last page, so one load asks for each of these lists once.
        for (const char *list : {"/api/erp/bills/", "/api/erp/staff/", "/api/erp/attendance/", "/api/erp/payroll/"})
            m_cloud->on("GET", QString::fromLatin1(list), ScriptedReply::json(Json{{"results", Json::array()}, {"next", nullptr}}));
    }

private Q_SLOTS:
    // Qt Test calls this before every test function.
    void init()
    {
        m_cloud = std::make_unique<TestHttpServer>();
        m_api = std::make_shared<Api>(m_cloud->baseUrl());
        m_api->select(QStringLiteral("business-1"));
    }

    void anInactiveLedgerCostsOneRequest()
    {
        // Neither the overview nor a list is scripted, because a disabled ledger must end the load
        // right after the settings.
        m_cloud->on("GET", QStringLiteral("/api/erp/settings/"), ScriptedReply::json(settings(false)));
        ErpWorkspace workspace({m_api, nullptr, {}});
        workspace.load();
        QTRY_VERIFY(!workspace.busy());
        // requests() is not filtered by path, so a stray request for a list would be counted too.
        QCOMPARE(m_cloud->requests().size(), 1);
        QVERIFY(!workspace.enabled());
        QVERIFY(!workspace.overview());
    }

    void nextAddressesStayOnTheConfiguredServerAndStopWhenTheyRepeat()
    {
        // The second page names itself as the next one. Without a memory of the addresses already
        // read, the loop would never end.
        m_cloud->on("GET", QStringLiteral("/api/erp/bills/?page=2&page_size=2"),
                    ScriptedReply::json(Json{{"results", Json::array({Json{{"id", "b3"}}})},
                                             {"next", "https://elsewhere.example/api/erp/bills/?page=2&page_size=2"}}));
        // Both next addresses name foreign hosts. Only their path and query may be used; a request
        // sent to such a host would be missing from this server's record.
        m_cloud->on("GET", QStringLiteral("/api/erp/bills/"),
                    ScriptedReply::json(Json{{"results", Json::array({Json{{"id", "b1"}}, Json{{"id", "b2"}}})},
                                             {"next", "http://other-host:9/api/erp/bills/?page=2&page_size=2"}}));
        const auto outcome = outcomeOf(ErpWorkspace::options(m_api, QStringLiteral("/api/erp/bills/")));
        QVERIFY(outcome.succeeded());
        // Two rows from the first page and one from the second: 2 + 1 = 3. The repeated address
        // adds nothing and is not an error.
        QCOMPARE(outcome.value->size(), 3u);
        QStringList targets;
        for (const RecordedRequest &request : m_cloud->requests())
            targets << request.target();
        QCOMPARE(targets, (QStringList{"/api/erp/bills/", "/api/erp/bills/?page=2&page_size=2"}));

        // A plain list is taken whole; an object without results is no list page.
        m_cloud->on("GET", QStringLiteral("/api/erp/staff/"), ScriptedReply::json(Json::array({Json{{"id", "s1"}}})));
        QCOMPARE(outcomeOf(ErpWorkspace::options(m_api, QStringLiteral("/api/erp/staff/"))).value->size(), 1u);
        m_cloud->on("GET", QStringLiteral("/api/erp/payroll/"), ScriptedReply::json(Json{{"items", Json::array()}}));
        // This must fail rather than give an empty list, or a misshapen reply would look the same
        // as a list without entries.
        QVERIFY(!outcomeOf(ErpWorkspace::options(m_api, QStringLiteral("/api/erp/payroll/"))).succeeded());
    }

    void aReloadAskedDuringALoadStillRuns()
    {
        activeLedger();
        // A queued reply is served once and ahead of the standing one. Holding the first settings
        // back for 300 ms keeps the first load busy while the second is asked for.
        m_cloud->enqueue("GET", QStringLiteral("/api/erp/settings/"), ScriptedReply::json(settings(true)).after(300ms));
        ErpWorkspace workspace({m_api, nullptr, {}});
        workspace.load();
        QVERIFY(workspace.busy());
        // The reload after a form closed: it must not be skipped, or a saved bill could be missing.
        m_cloud->on("GET", QStringLiteral("/api/erp/bills/"),
                    ScriptedReply::json(Json{{"results", Json::array({Json{{"id", "saved-bill"}}})}, {"next", nullptr}}));
        workspace.load();
        // Waiting for the second settings request comes first, since busy() alone says nothing
        // about whether the second load has started.
        QTRY_COMPARE(m_cloud->count("GET", QStringLiteral("/api/erp/settings/")), 2);
        QTRY_VERIFY(!workspace.busy());
        // Checked again once all is idle: the remembered reload runs one time, 1 + 1 = 2, and does
        // not start another.
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/erp/settings/")), 2);
        QCOMPARE(json::textAt(workspace.list(QStringLiteral("bills"))[0], "id"), QStringLiteral("saved-bill"));
    }

    void aFailedLoadKeepsWhatWasShownUntilOneSucceeds()
    {
        activeLedger();
        ErpWorkspace workspace({m_api, nullptr, {}});
        workspace.load();
        QTRY_VERIFY(!workspace.busy());
        // Valid JSON of the wrong shape: an array in place of the overview object makes the load
        // fail.
        m_cloud->enqueue("GET", QStringLiteral("/api/erp/overview/"), ScriptedReply::json(Json::array()));
        workspace.load();
        QTRY_VERIFY(!workspace.busy());
        QVERIFY(workspace.error().has_value());
        // The figure is still the one from the first load, shown beside the new error.
        QCOMPARE(json::textAt(*workspace.overview(), "revenue"), QStringLiteral("10.00"));
        workspace.setTab(QStringLiteral("Payroll"));  // switching tabs never reloads
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/erp/settings/")), 2);
        // The queued array is used up, so this load gets the standing overview again, and its
        // success clears the error.
        workspace.load();
        QTRY_VERIFY(!workspace.busy());
        QVERIFY(!workspace.error());
    }

    void rowsAsTheTabsShowThem()
    {
        activeLedger();
        // Two entries share the id s1, which shows below what a duplicate does to a looked-up
        // name. The reply is a plain array, which a load accepts as well as a page object.
        m_cloud->on("GET", QStringLiteral("/api/erp/staff/"),
                    ScriptedReply::json(Json::array({Json{{"id", "s1"}, {"name", "Ann"}}, Json{{"id", "s1"}, {"name", "Ann B"}}})));
        ErpWorkspace workspace({m_api, nullptr, {}});
        workspace.load();
        QTRY_VERIFY(!workspace.busy());
        QCOMPARE(workspace.accountsLine(), QStringLiteral("Accounts from 2025-03-01 · All figures in the business currency"));
        // The name is looked up by staff_id in the loaded staff list, so the load must be over.
        // Every match is joined without a separator: "Ann" and "Ann B" give "AnnAnn B".
        QCOMPARE(workspace.attendanceRow(Json{{"day", "2025-03-03"}, {"hours", "8"}, {"staff_id", "s1"}, {"note", "late"}}).subtitle,
                 QStringLiteral("AnnAnn B · late"));
        // An unknown id gives an empty name, but the separator and the note remain.
        QCOMPARE(workspace.attendanceRow(Json{{"staff_id", "nobody"}, {"note", "x"}}).subtitle, QStringLiteral(" · x"));
        const Json paid = Json{{"name", "Ann"}, {"month", "2025-03-01"}, {"basic", "100"}, {"allowances", "5"},
                               {"deductions", "2"}, {"net", "103"}, {"paid_on", "2025-03-31"}};
        // Static, like the other row helpers called on the class: it needs no loaded lists. The
        // text holds a real minus sign, not a hyphen, and a line break before the payment date.
        QCOMPARE(ErpWorkspace::payrollRow(paid).subtitle, QStringLiteral("Basic 100 + 5 − 2 = Net 103\nPaid 2025-03-31"));
        QVERIFY(ErpWorkspace::payrollPaid(paid));
        // A null date counts as unpaid, just as a date counts as paid.
        QVERIFY(!ErpWorkspace::payrollPaid(Json{{"paid_on", nullptr}}));
        // A figure missing from the overview shows as a plain 0, without decimals.
        QCOMPARE(ErpWorkspace::tileValue(Json::object(), "revenue"), QStringLiteral("0"));
        QCOMPARE(ErpWorkspace::billRow(Json{{"supplier_name", "Dairy"}, {"reference", "INV-9"}, {"amount", "10"}, {"paid", "4"},
                                            {"due", "6"}, {"due_on", "2025-04-01"}})
                     .subtitle,
                 QStringLiteral("Total 10 · Paid 4 · Due 6 by 2025-04-01"));
    }

    void formsAndTheirBodies()
    {
        erp_forms::Choices choices;
        // Only the received purchase may be billed; the draft po2 must not be offered.
        choices.purchases = Json::array({Json{{"id", "po1"}, {"status", "received"}, {"total", "500.00"}},
                                         Json{{"id", "po2"}, {"status", "draft"}, {"total", "9"}}});
        choices.suppliers = Json::array({Json{{"id", "s1"}, {"name", "Dairy"}}});
        choices.hasAccounts = true;
        choices.accounts = settings(true)["accounts"];
        // The day is passed in, so the expected dates do not depend on the clock.
        const QString today = QStringLiteral("2025-03-18");

        const ErpForm bill = erp_forms::form(QStringLiteral("bill"), Json(), choices, today);
        const Json &purchases = *bill.fields[1].options;
        // The fixed entry for a bill without stock comes first, then po1: 1 + 1 = 2. Leaving the
        // choice alone sends an empty purchase, as the body below shows.
        QCOMPARE(purchases.size(), 2u);
        QCOMPARE(json::textAt(purchases[0], "name"), QStringLiteral("Operating expense bill (no stock)"));
        QCOMPARE(json::textAt(purchases[1], "name"), QStringLiteral("po1 · 500.00"));
        // Entered values replace the initial ones and are trimmed, so " INV-1 " becomes "INV-1".
        // Both dates were not entered and fall back to the day passed in.
        QCOMPARE(json::toText(erp_forms::body(bill, {{"supplier", "s1"}, {"reference", " INV-1 "}, {"amount", "250"}}, "c1")),
                 QStringLiteral(R"({"id":"c1","supplier":"s1","purchase":"","reference":"INV-1","amount":"250","issued_on":"2025-03-18","due_on":"2025-03-18"})"));

        const ErpForm payrollPay = erp_forms::form(QStringLiteral("payrollpay"), Json{{"id", "p/1"}}, choices, today);
        // The slash inside the id is percent-encoded. Left as it is, "p/1" would split into two
        // path segments and address something else.
        QCOMPARE(payrollPay.endpoint, QStringLiteral("/api/erp/payroll/p%2F1/pay/"));
        // With nothing entered, the body consists of the client identifier and the initial values.
        QCOMPARE(json::toText(erp_forms::body(payrollPay, {}, "c2")),
                 QStringLiteral(R"({"id":"c2","paid_on":"2025-03-18","account":"cash"})"));

        const ErpForm journal = erp_forms::form(QStringLiteral("journal"), Json(), choices, today);
        // One amount becomes two lines: 250 debit on 6000 and 250 credit on 1000. The opposite
        // side of each is "0", so both sides sum to 250.
        QCOMPARE(json::toText(erp_forms::body(journal, {{"description", "Fix"}, {"debit_account", "6000"},
                                                        {"credit_account", "1000"}, {"amount", "250"}}, "c3")),
                 QStringLiteral(R"({"id":"c3","description":"Fix","posted_on":"2025-03-18","lines":[)"
                                R"({"account":"6000","debit":"250","credit":"0"},{"account":"1000","credit":"250","debit":"0"}]})"));

        // The month field starts at the first day of the given month: 2025-03-18 becomes
        // 2025-03-01.
        QCOMPARE(valueOf(erp_forms::form(QStringLiteral("payroll"), Json(), choices, today), QStringLiteral("month")),
                 QStringLiteral("2025-03-01"));
        // The amount starts at what is still due. A JSON number is turned into text as it stands,
        // so 12.5 is not padded to 12.50.
        QCOMPARE(valueOf(erp_forms::form(QStringLiteral("billpay"), Json{{"id", "b"}, {"due", 12.5}}, choices, today),
                         QStringLiteral("amount")),
                 QStringLiteral("12.5"));
        QCOMPARE(valueOf(erp_forms::form(QStringLiteral("staffedit"), Json{{"id", "s"}, {"title", "Clerk"}, {"monthly_salary", "9"}},
                                         choices, today),
                         QStringLiteral("monthly_salary")),
                 QStringLiteral("9"));
        // The accounts are still filled in here, so it is the flag that decides: without it the
        // journal form throws instead of opening.
        choices.hasAccounts = false;
        QVERIFY_THROWS_EXCEPTION(AppError, erp_forms::form(QStringLiteral("journal"), Json(), choices, today));
    }

    void aFormKeepsItsIdentifierAndRebuildsItsBody()
    {
        const ErpForm form = erp_forms::form(QStringLiteral("attendance"), Json(), {}, QStringLiteral("2025-03-18"));
        ErpActionForm action(form, m_api);
        m_cloud->enqueue("POST", QStringLiteral("/api/erp/attendance/"),
                         ScriptedReply::json(Json{{"hours", Json::array({"Hours worked must be between 0 and 24."})}}, 400));
        // A refusal by the platform is an outcome with the value false, not a failed one, so the
        // form can stay open for another try.
        QVERIFY(!*outcomeOf(action.save({{"staff", "s1"}, {"hours", "30"}})).value);
        QCOMPARE(*action.write()->error(), QStringLiteral("Hours: Hours worked must be between 0 and 24."));
        // Read after the refused attempt; both recorded bodies must carry this same identifier.
        const QString id = action.write()->clientId();
        m_cloud->enqueue("POST", QStringLiteral("/api/erp/attendance/"),
                         ScriptedReply::json(Json{{"id", json::toStd(id)}, {"hours", "8"}}, 201));
        QVERIFY(*outcomeOf(action.save({{"staff", "s1"}, {"hours", "8"}})).value);
        const QList<RecordedRequest> posts = m_cloud->requestsTo(QStringLiteral("/api/erp/attendance/"));
        QCOMPARE(posts.size(), 2);
        QCOMPARE(json::textAt(posts[0].json(), "id"), id);
        QCOMPARE(json::textAt(posts[1].json(), "id"), id);
        // The second body holds 8 and not the refused 30, so a retry is built from the values
        // passed to it and does not replay the first body.
        QCOMPARE(json::textAt(posts[1].json(), "hours"), QStringLiteral("8"));
        QVERIFY(action.sent());
    }
};

// Runs on a core application: the network code gets its event loop without needing a display. The
// moc file must be included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(ErpWorkspaceTest)
#include "tst_erp_workspace.moc"
