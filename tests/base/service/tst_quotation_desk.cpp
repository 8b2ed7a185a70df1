/*
 * Loads quotation pages through the desk from a scripted local server and compares records, errors
 * and the recorded queries; actions, card text and bodies are derived from a hand-made record
 * without loading. init() also scripts the workspace, which the desk reads when it loads. The
 * first load replaces the records, load(true) follows the next address of the last page, and a
 * refused address leaves the records as they were.
 */
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "base/service/quotation_desk.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

// The quotations desk: its query text, pages that follow and the foreign next address, the
// card actions by status, expiry and role, the acceptance body and the hand-over copy.
namespace {

// The amounts agree with each other: 3 at 250.00 make 750.00, 16 percent tax on top adds 120.00,
// and the total is 870.00.
Json quotation(const char *status, bool expired, const char *id = "q-1")
{
    return {{"id", id},
            {"reference", "QT-0007"},
            {"customer_name", "Amina"},
            {"branch", "b-1"},
            {"branch_name", "Main Street"},
            {"customer", "c-1"},
            {"status", status},
            {"expired", expired},
            {"expires_on", "2026-03-09"},
            {"lines", Json::array({{{"product", "p-1"},
                                    {"description", "Cable"},
                                    {"quantity", "3"},
                                    {"unit_price", "250.00"},
                                    {"tax_rate", "16.00"},
                                    {"tax_inclusive", false}}})},
            {"totals", {{"total", "870.00"}, {"tax", "120.00"}}},
            {"revision", 2}};
}

// A null next marks the last page, so leaving the argument out gives a list with nothing more to
// load. The count is fixed and does not follow the results.
Json page(const Json &results, const Json &next = Json())
{
    return {{"count", 10}, {"next", next}, {"results", results}};
}

}  // namespace

class QuotationDeskTest : public QObject {
    Q_OBJECT

    TestHttpServer m_cloud;
    std::shared_ptr<Api> m_api;

    // Takes the Api that init() made for the running test. The role is settled here, so a test for
    // another role needs another desk.
    std::unique_ptr<QuotationDesk> desk(const QString &role = QStringLiteral("administrator"))
    {
        return std::make_unique<QuotationDesk>(DeskModel::Inputs{m_api, nullptr, role, {}});
    }
    // Collects the id of each loaded record in list order, so one comparison shows appending,
    // replacing and order together.
    static QStringList references(const QuotationDesk &desk)
    {
        QStringList out;
        for (const Json &record : desk.records())
            out << json::textAt(record, "id");
        return out;
    }

private Q_SLOTS:
    void init()
    {
        m_cloud.clearRequests();
        m_api = std::make_shared<Api>(m_cloud.baseUrl());
        m_api->authenticate(QStringLiteral("access"));
        m_api->select(QStringLiteral("business"));
        m_cloud.on("GET", QStringLiteral("/api/industry/workspace/"),
                   ScriptedReply::json(
                       {{"modules", {"quotations"}}, {"branch_modules", {{"b-1", {"quotations"}}}}}));
    }

    // The active column also chooses the call: true loads with the opening filter, false switches
    // the filter off.
    void queryTextIsFormEncoded_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("query");
        QTest::newRow("opening") << "" << true << "q=&active=true";
        QTest::newRow("spaces only") << "   " << true << "q=&active=true";
        // The search is trimmed, then & becomes %26, + becomes %2B and a space becomes a plus
        // sign. A plus left as it is would be read back as a space. Without the filter the active
        // parameter is missing, not false.
        QTest::newRow("marks a query must not take")
            << " R&D+7 SAMPLE 0001 " << false << "q=R%26D%2B7+SAMPLE+0001";
    }
    void queryTextIsFormEncoded()
    {
        QFETCH(QString, search);
        QFETCH(bool, active);
        QFETCH(QString, query);
        m_cloud.on("GET", QStringLiteral("/api/industry/quotations/"),
                   ScriptedReply::json(page(Json::array())));
        const auto model = desk();
        model->setSearch(search);
        // setActiveOnly(false) starts a load of its own, so a further load() here would send a
        // second request.
        if (active)
            outcomeOf(model->load());
        else
            outcomeOf(model->setActiveOnly(false));
        QCOMPARE(m_cloud.requestsTo(QStringLiteral("/api/industry/quotations/")).last().query, query);
        // One load reads the workspace once, and the count also shows that the filter change
        // caused no extra load.
        QCOMPARE(m_cloud.count("GET", QStringLiteral("/api/industry/workspace/")), 1);
    }

    // The first page points to the second by a relative address, which is followed. The second
    // points to another host, which must be refused before its records can join the list.
    void loadMoreAppendsAndRefusesAForeignAddress()
    {
        m_cloud.on("GET", QStringLiteral("/api/industry/quotations/?q=&active=true"),
                   ScriptedReply::json(page(Json::array({quotation("open", false, "q-1")}),
                                            "/api/industry/quotations/?q=&active=true&page=2")));
        m_cloud.on("GET", QStringLiteral("/api/industry/quotations/?q=&active=true&page=2"),
                   ScriptedReply::json(
                       page(Json::array({quotation("open", false, "q-2")}), "http://other.example/api/x/")));
        const auto model = desk();
        outcomeOf(model->load());
        outcomeOf(model->load(true));
        QCOMPARE(references(*model), (QStringList{"q-1", "q-2"}));
        // The foreign address still counts as more to load; it is judged only when it is followed.
        QVERIFY(model->hasMore());
        outcomeOf(model->load(true));
        QCOMPARE(*model->error(), QStringLiteral("Invalid pagination address"));
        // The failed step costs nothing already loaded: both records stay beside the error.
        QCOMPARE(references(*model), (QStringList{"q-1", "q-2"}));
        // a refresh replaces the pages and clears the error
        outcomeOf(model->load());
        QCOMPARE(references(*model), QStringList{"q-1"});
        QVERIFY(!model->error());
    }

    // The expected text names the actions in the order in which the test below collects them.
    // Expiry and role each take something away from what the status permits.
    void cardActionsFollowStatusExpiryAndRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<QString>("actions");
        QTest::newRow("open") << "administrator"
                              << "open" << false << "pdf|accept|cancel";
        // An expired quotation can no longer be accepted, but it can still be cancelled.
        QTest::newRow("open, expired") << "administrator"
                                       << "open" << true << "pdf|cancel";
        QTest::newRow("accepted") << "supervisor"
                                  << "accepted" << false << "pdf|convert|cancel";
        QTest::newRow("accepted, expired") << "administrator"
                                           << "accepted" << true << "pdf|cancel";
        // An employee may accept, and in the row below convert, but is not offered cancel in
        // either status.
        QTest::newRow("employee, open") << "employee"
                                        << "open" << false << "pdf|accept";
        QTest::newRow("employee, accepted") << "employee"
                                            << "accepted" << false << "pdf|convert";
        // A converted quotation leaves only the document, even for an administrator.
        QTest::newRow("converted") << "administrator"
                                   << "converted" << false << "pdf";
        QTest::newRow("cancelled") << "administrator"
                                   << "cancelled" << false << "pdf";
    }
    void cardActionsFollowStatusExpiryAndRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, status);
        QFETCH(bool, expired);
        QFETCH(QString, actions);
        const QuotationDesk::CardActions shown =
            desk(role)->actions(quotation(status.toUtf8().constData(), expired));
        // The pdf entry is put in by the test, not read from CardActions, so a row can fail only
        // over the three flags that follow.
        QStringList names{"pdf"};
        if (shown.accept)
            names << "accept";
        if (shown.convert)
            names << "convert";
        if (shown.cancel)
            names << "cancel";
        QCOMPARE(names.join(u'|'), actions);
    }

    void cardShowsTheValuesAsSent()
    {
        const auto model = desk();
        const Json record = quotation("open", true);
        QCOMPARE(model->cardTitle(record), QStringLiteral("QT-0007 · Amina"));
        // Expired is its own entry beside the status, so an open quotation shows both. Amounts
        // keep their two decimals because they are shown as the texts received.
        QCOMPARE(model->cardLines(record),
                 (QStringList{"Main Street · open · Expired · Valid through 2026-03-09", "3 × Cable @ 250.00",
                              "Total 870.00 · Tax 120.00"}));
    }

    void stateBodyAndHandOver()
    {
        const Json record = quotation("accepted", false);
        // The status in the body is the wanted one, cancelled, not the record's accepted. The
        // revision 2 is copied from the record.
        QCOMPARE(
            json::toText(QuotationDesk::stateBody(QStringLiteral("op-1"), record, QStringLiteral("cancelled"),
                                                  QStringLiteral("Customer went elsewhere"))),
            QStringLiteral(
                R"({"operation_id":"op-1","revision":2,"status":"cancelled","reason":"Customer went elsewhere"})"));
        // The slash belongs to the id, so it is escaped and the path keeps its number of segments.
        QCOMPARE(QuotationDesk::statePath(quotation("open", false, "q/1")),
                 QStringLiteral("/api/industry/quotations/q%2F1/state/"));
        Json map = QuotationDesk::handOverMap(record);
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("quotation"));
        // Once the marker is gone the map must read exactly like the record, so the hand-over adds
        // one key and neither changes nor reorders the rest.
        map.erase("_kind");
        QCOMPARE(json::toText(map), json::toText(record));
        QCOMPARE(QuotationDesk::documentName(record), QStringLiteral("TAVOLY_QT-0007"));
    }
};

// The desk's tasks finish through the event loop, and this main provides one without needing a
// display.
QTEST_GUILESS_MAIN(QuotationDeskTest)
#include "tst_quotation_desk.moc"
