/*
 * Covers two objects that share one Api and one scripted server: the desk that lists serial units
 * with their exceptions, and the form that starts serial tracking for a product. The desk reads
 * units page by page and fetches the exceptions anew with each page. The form must first be given
 * a product, which loads the stock per branch, then serial lines, and only then can it be enabled.
 * Titles, paths and bodies come from static helpers tested on plain records.
 */
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "base/service/serial_desk.h"
#include "base/service/serial_initialize_form.h"
#include "base/session/session.h"
#include "base/util/describe.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// The stock serials desk without widgets: unit pages and the exceptions read with each, the unit
// actions by role and status, the whole quantity of an exception, the request bodies, and the
// initialise form's candidates, serial lines and frozen request.
namespace {

// Revision 3 and serial SN-1 are fixed because the request body, title and file name checks expect
// them.
Json unit(const char *id, const char *status)
{
    return {{"id", id},         {"serial", "SN-1"}, {"product_name", "Phone"}, {"branch_name", "Main Street"},
            {"status", status}, {"revision", 3}};
}

// With no next argument the page carries null there, which means that no page follows.
Json page(const Json &results, const Json &next = Json())
{
    return {{"count", 9}, {"next", next}, {"results", results}};
}

}  // namespace

class SerialDeskTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    // Takes the ids in list order from a Json array, so units, exceptions and candidates can be
    // compared the same way.
    static QStringList ids(const Json &records)
    {
        QStringList out;
        for (const Json &record : records)
            out << json::textAt(record, "id");
        return out;
    }

private Q_SLOTS:
    // Gives each test, and each row of a data test, its own signed-in Api and an empty record of
    // requests.
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
    }

    // A unit has at most one state action, quarantine or release according to its status, with
    // history and write off as separate flags around it.
    void unitActionsFollowRoleAndStatus_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("actions");
        QTest::newRow("available") << "supervisor"
                                   << "available"
                                   << "history|quarantine|write off";
        QTest::newRow("quarantined") << "administrator"
                                     << "quarantined"
                                     << "history|release|write off";
        // A sold unit keeps its history but cannot be moved or written off, even by an
        // administrator.
        QTest::newRow("sold") << "administrator"
                              << "sold"
                              << "history";
        QTest::newRow("written off") << "administrator"
                                     << "written_off"
                                     << "history";
        // For an employee even the history is withheld, although the same status gives a
        // supervisor all three entries.
        QTest::newRow("employee") << "employee"
                                  << "available"
                                  << "";
    }
    void unitActionsFollowRoleAndStatus()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(QString, actions);
        const SerialDesk::UnitActions shown =
            SerialDesk::open(m_api, role, {})->actions(unit("u-1", status.toUtf8().constData()));
        QStringList names;
        if (shown.history)
            names << "history";
        if (!shown.stateAction.isEmpty())
            names << shown.stateAction;
        // This is only the label used in the rows; the request itself names the action write_off.
        if (shown.writeOff)
            names << "write off";
        QCOMPARE(names.join(u'|'), actions);
    }

    // Units from the second page join the first, while exceptions are a fresh list each time. A
    // following address on another host must end in an error without losing units.
    void pagesAppendUnitsAndReplaceExceptions()
    {
        m_cloud.on("GET", QStringLiteral("/api/industry/serials/units/?search=R%26D%2B7+SAMPLE"),
                   ScriptedReply::json(
                       page(Json::array({unit("u-1", "available")}), "/api/industry/serials/units/?page=2")));
        m_cloud.on("GET", QStringLiteral("/api/industry/serials/units/?page=2"),
                   ScriptedReply::json(
                       page(Json::array({unit("u-2", "sold")}), "https://elsewhere.example/units/?page=3")));
        // The queued reply answers the first read and the standing one below answers later reads,
        // which lets the list shrink from two exceptions to one between pages.
        m_cloud.enqueue("GET", QStringLiteral("/api/industry/serials/exceptions/"),
                        ScriptedReply::json(Json::array({{{"id", "e-1"}}, {{"id", "e-2"}}})));
        m_cloud.on("GET", QStringLiteral("/api/industry/serials/exceptions/"),
                   ScriptedReply::json(Json::array({{{"id", "e-2"}}})));
        const auto desk = SerialDesk::open(m_api, QStringLiteral("administrator"), {});
        desk->setSearch(QStringLiteral(" R&D+7 SAMPLE "));
        outcomeOf(desk->load());
        QCOMPARE(ids(desk->exceptions()), (QStringList{"e-1", "e-2"}));
        outcomeOf(desk->load(true));
        QCOMPARE(ids(desk->units()), (QStringList{"u-1", "u-2"}));
        // Had the exceptions been appended like the units, this would read e-1, e-2, e-2.
        QCOMPARE(ids(desk->exceptions()), QStringList{"e-2"});
        outcomeOf(desk->load(true));
        // The refused address changes only the error; the two units checked next are still there.
        QCOMPARE(*desk->error(), QStringLiteral("Invalid pagination address."));
        QCOMPARE(ids(desk->units()), (QStringList{"u-1", "u-2"}));

        // an employee reads no exceptions
        const auto employee = SerialDesk::open(m_api, QStringLiteral("employee"), {});
        // The administrator's reads of the exceptions were recorded too, so they are cleared
        // before the count of 0 can speak for the employee alone.
        m_cloud.clearRequests();
        outcomeOf(employee->load());
        QVERIFY(employee->exceptions().empty());
        QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/industry/serials/exceptions/")), 0);
    }

    // The quantity is given as JSON source so that the text "2" and the number 2 are separate
    // cases. A value such as 2.000 is whole despite its decimals.
    void exceptionQuantityMustBeWhole_data()
    {
        QTest::addColumn<QByteArray>("quantity");  // JSON
        QTest::addColumn<int>("whole");  // -1: refused
        QTest::addColumn<QString>("refusal");
        QTest::newRow("two") << QByteArray(R"("2")") << 2 << "";
        QTest::newRow("two as a number") << QByteArray("2") << 2 << "";
        QTest::newRow("two point zero") << QByteArray(R"("2.000")") << 2 << "";
        QTest::newRow("two and a half") << QByteArray(R"("2.5")") << -1 << SerialDesk::FractionalText;
        // An empty refusal means that the call must be refused but the wording is left open.
        QTest::newRow("not a number") << QByteArray(R"("two")") << -1 << "";
    }
    void exceptionQuantityMustBeWhole()
    {
        QFETCH(QByteArray, quantity);
        QFETCH(int, whole);
        QFETCH(QString, refusal);
        const Json exception = {{"quantity", json::parse(quantity)}};
        // wholeQuantity() refuses by throwing, so rows with a result are judged in the try part
        // and refused rows in the catch part.
        try {
            QCOMPARE(SerialDesk::wholeQuantity(exception), whole);
        } catch (...) {
            // A throw is right only for rows marked -1; a row that expects 2 fails here.
            QCOMPARE(whole, -1);
            if (!refusal.isEmpty())
                QCOMPARE(describe(std::current_exception()), refusal);
        }
    }

    void requestBodies()
    {
        QCOMPARE(
            json::toText(SerialDesk::stateBody(QStringLiteral("op"), unit("u/1", "available"),
                                               QStringLiteral("write_off"), QStringLiteral("Cracked"))),
            QStringLiteral(R"({"operation_id":"op","revision":3,"action":"write_off","reason":"Cracked"})"));
        QCOMPARE(SerialDesk::statePath(unit("u/1", "available")),
                 QStringLiteral("/api/industry/serials/units/u%2F1/state/"));
        // The underscore of the action name turns into a space for the reader, and the serial
        // number follows.
        QCOMPARE(SerialDesk::stateTitle(QStringLiteral("write_off"), unit("u", "available")),
                 QStringLiteral("write off · SN-1"));
        // One operation id covers the whole list of serials, which keeps the order given.
        QCOMPARE(json::toText(SerialDesk::assignmentBody(QStringLiteral("op"), {"u-9", "u-10"},
                                                         QStringLiteral("Box labels"))),
                 QStringLiteral(R"({"operation_id":"op","serials":["u-9","u-10"],"reason":"Box labels"})"));
        QCOMPARE(SerialDesk::historyName(unit("u", "sold")), QStringLiteral("TAVOLY_Serial_SN-1"));
    }

    void initialiseFormSendsTrimmedLinesAndRetriesTheSame()
    {
        // Only p-1 qualifies: p-2 is a service, p-3 is already tracked by serial and p-4 is
        // archived.
        const CompactList candidates = SerialInitializeForm::candidatesOf(CompactList::fromJson(
            Json::array({{{"id", "p-1"},
                          {"name", "Kettle"},
                          {"display_name", "Kettle 2L"},
                          {"sku", "K-2"},
                          {"item_kind", "goods"}},
                         {{"id", "p-2"}, {"name", "Repair"}, {"item_kind", "service"}},
                         {{"id", "p-3"}, {"name", "Phone"}, {"serial_tracking", true}},
                         {{"id", "p-4"}, {"name", "Old"}, {"archived", true}}}), Session::productColumns()));
        QCOMPARE(ids(candidates.toJson()), QStringList{"p-1"});
        // The display name is preferred to the plain name Kettle, and the stock code follows in
        // brackets.
        QCOMPARE(SerialInitializeForm::candidateLabel(candidates[0]), QStringLiteral("Kettle 2L (K-2)"));

        m_cloud.on(
            "GET", QStringLiteral("/api/industry/serials/items/p-1/initialize/"),
            ScriptedReply::json(
                {{"balances",
                  Json::array({{{"branch", "b-1"}, {"branch_name", "Main"}, {"quantity", "2"}},
                               {{"branch", "b-2"}, {"branch_name", "Airport"}, {"quantity", "1"}}})}}));
        // The first post is refused with a field error and the second accepted. Reading the
        // balances uses the same address with GET, which matters when the requests are counted
        // below.
        m_cloud.enqueue(
            "POST", QStringLiteral("/api/industry/serials/items/p-1/initialize/"),
            ScriptedReply::json({{"units", {"Airport: 0 serials entered for 1 units in stock."}}}, 400));
        m_cloud.enqueue("POST", QStringLiteral("/api/industry/serials/items/p-1/initialize/"),
                        ScriptedReply::json({{"created", 2}}));
        const auto form = SerialInitializeForm::open(m_api, candidates, {});
        // Without a chosen product there is nothing to enable; choose() also brings the stock per
        // branch.
        QVERIFY(!form->canEnable());
        outcomeOf(form->choose(QStringLiteral("p-1")));
        QCOMPARE(int(form->balances().size()), 2);
        // Each line is one serial: outer spaces are cut and blank lines dropped, so this text
        // yields SN-A and SN-B.
        form->setSerials(QStringLiteral("b-1"), QStringLiteral("  SN-A  \n\n   \nSN-B\n"));
        // Branch b-2 holds one unit but has no serial entered. The form sends the request all the
        // same, and the refusal comes from the server.
        QVERIFY(!*outcomeOf(form->enable()).value);
        // The field name units from the reply is put in front of its message with a capital
        // letter, then the retry line follows.
        QCOMPARE(*form->error(), QStringLiteral("Units: Airport: 0 serials entered for 1 units in stock.\n")
                                     + QString::fromUtf8(SerialInitializeForm::RetryLine));
        // Even an answered refusal locks the form, so the next enable() repeats the request and
        // does not build a new one.
        QVERIFY(form->locked());
        // SN-C comes too late: with the form locked it must not appear in the second post.
        form->setSerials(QStringLiteral("b-2"), QStringLiteral("SN-C"));
        QVERIFY(*outcomeOf(form->enable()).value);
        const QList<RecordedRequest> posts =
            m_cloud.requestsTo(QStringLiteral("/api/industry/serials/items/p-1/initialize/"));
        QCOMPARE(posts.size(), 3);  // the balances, then the same request twice
        QCOMPARE(posts[2].body, posts[1].body);
        // Each serial becomes an entry of its own with its branch, so b-1 appears twice and b-2
        // not at all. The operation id is the one the form keeps for the retry.
        QCOMPARE(posts[1].body,
                 QStringLiteral(R"({"operation_id":"%1","units":[{"branch":"b-1","serial":"SN-A"},)"
                                R"({"branch":"b-1","serial":"SN-B"}]})")
                     .arg(form->write()->clientId())
                     .toUtf8());
    }
};

QTEST_GUILESS_MAIN(SerialDeskTest)
#include "tst_serial_desk.moc"
