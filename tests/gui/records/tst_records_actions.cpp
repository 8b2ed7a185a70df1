/*
 * Carries out whole shop tasks through the records pages and their dialogs, then checks the result
 * in the page's rows, in the requests the platform logged or in records read back from it. One
 * world supplies the platform, the session and the pages, and it is started once before the first
 * test. Records saved by one test are still there for the next, so row counts and some searches
 * depend on the order in which the tests are declared. A typical test opens a page, finds a
 * record, presses buttons by their text and waits for the dialog to close.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/records/records_page.h"
#include "gui/records/sheet_dialog.h"
#include "gui/records/staff_activity_page.h"
#include "gui/service/stock_serial_picker.h"
#include "support/http_test_task.h"
#include "support/gui/records_dialogs.h"
#include "support/gui/records_world.h"

using namespace records_dialogs;

namespace {

QString text(const Json &record, const char *key)
{
    return json::textAt(record, key);
}

}  // namespace

// Transfers, refunds, staff, expenses, shifts and the activity log against the stand-in
// platform's sample shop, signed in as the administrator.
class RecordsActionsTest : public QObject {
    Q_OBJECT
private:
    // Qt Test runs all the slots on one object, so this one world and its data serve the whole
    // run.
    RecordsWorld m_world;

    StandinPlatform &platform() { return m_world.platform(); }
    Session &session() { return m_world.session(); }
    // Leaving out the body passes a null Json, as the GET calls below do.
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return m_world.call(method, path, body);
    }
    Json list(const QString &kind) { return m_world.list(kind); }
    // The caller owns the page, so it goes away when the test's local pointer leaves scope, also
    // after a failed check returns early.
    std::unique_ptr<RecordsPage> openPage(const QString &kind) { return m_world.openPage(kind); }

    // Opens the record dialog of the first row whose record passes keep.
    template <typename Keep>
    SheetDialog *openRecord(RecordsPage &page, Keep keep)
    {
        // Only the visible rows are searched, so a record hidden by a filter is not found. The
        // rows belong to the page's browser: wait for a running reload to end before calling this,
        // or the old records are matched.
        const RecordSelection &rows = page.browser().visibleRows();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Json record = rows.at(i).json();
            if (keep(record)) {
                page.recordDialog(record);
                // The dialog is looked up at once, without waiting, so the result is null if
                // recordDialog has not shown it by then.
                return shown<SheetDialog>(&page, QStringLiteral("record-dialog"));
            }
        }
        // No record passed keep. Callers check for null before they use the dialog.
        return nullptr;
    }

    static void choose(QWidget *dialog, const QString &name, const QString &entry)
    {
        // A failure is reported as "name: entry", for example "choice-Role: Supervisor". QVERIFY2
        // returns from this helper only, so the calling test goes on to its next line.
        QVERIFY2(RecordsWorld::choose(dialog, name, entry), qPrintable(name + QStringLiteral(": ") + entry));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // If this check fails, Qt Test runs none of the tests, and the world's own failure text
        // says why.
        QVERIFY2(m_world.start(), qPrintable(m_world.failure()));
    }

    // Runs after each test, also a failed one, so a delay or a handler set in one test cannot
    // affect the next.
    void cleanup()
    {
        stock_serial_picker_seam::setHandler({});
        platform().clearFaults();
    }

    void transferIsSavedDispatchedAndReceived()
    {
        Json goods;
        for (const Json &product : list(QStringLiteral("products"))) {
            // The form below is filled in with a product and a quantity but no serial numbers, so
            // the product must be goods without serial tracking and not archived. A missing flag
            // counts as false.
            if (text(product, "item_kind") == QLatin1String("goods") && !product.value("archived", false)
                && !product.value("serial_tracking", false)) {
                goods = product;
                break;
            }
        }
        auto page = openPage(QStringLiteral("transfers"));
        // The sample shop starts with four transfers, and the draft saved below makes five. An
        // earlier test that added a transfer would break both counts.
        QCOMPARE(page->list()->model()->rowCount(), 4);
        page->addButton()->click();
        SheetDialog *form = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((form = shown<SheetDialog>(page.get(), QStringLiteral("transfer-form"))), 10000);
        QVERIFY(form->closesOnOutsideTap());
        // Nothing is filled in yet, so both branches are empty and the form must refuse. The
        // message is compared without waiting because it has to be there as soon as the click
        // returns.
        button(form, QStringLiteral("Save draft"))->click();
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("transfer-error"))->text(), QStringLiteral("Select two different branches."));
        choose(form, QStringLiteral("transfer-source"), QStringLiteral("Main Street"));
        choose(form, QStringLiteral("transfer-destination"), QStringLiteral("Airport Road"));
        choose(form, QStringLiteral("line-product"), text(goods, "display_name"));
        type(field(form, QStringLiteral("Quantity")), QStringLiteral("4"));
        button(form, QStringLiteral("Save draft"))->click();
        // The form closes only after a successful save, and the page's list may be reloaded later
        // still, so the row count gets a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("transfer-form")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page->list()->model()->rowCount(), 5, 10000);

        // Matching the product as well as the status keeps this from picking another draft. The
        // check for empty lines comes before at(0), which needs a first line to exist.
        const auto draft = [&goods](const Json &record) {
            return text(record, "status") == QLatin1String("draft") && !record.at("lines").empty()
                   && record.at("lines").at(0).at("product") == goods.at("id");
        };
        SheetDialog *details = openRecord(*page, draft);
        QVERIFY(details);
        QVERIFY(button(details, QStringLiteral("Cancel draft")));
        button(details, QStringLiteral("Dispatch stock"))->click();
        SheetDialog *confirm = nullptr;
        // The confirmation is looked up below the record dialog, while the transfer form was
        // looked up below the page.
        QTRY_VERIFY((confirm = shown<SheetDialog>(details, QStringLiteral("transfer-action"))));
        QCOMPARE(confirm->windowTitle(), QStringLiteral("Dispatch this stock?"));
        button(confirm, QStringLiteral("Confirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-dialog")), 10000);
        // The closed dialog does not mean that the rows are fresh. Until loading ends, the list
        // could still hold the transfer as a draft and the search for "in_transit" would find
        // nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!page->browser().loading(), 10000);

        details = openRecord(*page, [&goods](const Json &record) {
            return text(record, "status") == QLatin1String("in_transit") && record.at("lines").at(0).at("product") == goods.at("id");
        });
        QVERIFY(details);
        button(details, QStringLiteral("Receive at destination"))->click();
        QTRY_VERIFY((confirm = shown<SheetDialog>(details, QStringLiteral("transfer-action"))));
        button(confirm, QStringLiteral("Confirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-dialog")), 10000);
        bool received = false;
        // Reads the transfers through the world instead of the page's rows, so this proves what
        // was stored. One received transfer of this product is enough.
        for (const Json &transfer : list(QStringLiteral("transfers")))
            received = received || (text(transfer, "status") == QLatin1String("received") && transfer.at("lines").at(0).at("product") == goods.at("id"));
        QVERIFY(received);
    }

    void cancellingADraftNeedsAReason()
    {
        auto page = openPage(QStringLiteral("transfers"));
        // The test above leaves its own transfer as received, so the draft found here is another
        // one.
        SheetDialog *details = openRecord(*page, [](const Json &record) { return text(record, "status") == QLatin1String("draft"); });
        QVERIFY(details);
        button(details, QStringLiteral("Cancel draft"))->click();
        SheetDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = shown<SheetDialog>(details, QStringLiteral("transfer-action"))));
        // A tap outside must not close this dialog, unlike the transfer form, which reports that
        // it closes that way.
        confirm->tapOutside();
        QVERIFY(confirm->isVisible());
        button(confirm, QStringLiteral("Confirm"))->click();
        QCOMPARE(confirm->findChild<QLabel *>(QStringLiteral("transfer-action-error"))->text(), QStringLiteral("Enter a cancellation reason."));
        // Empties the request log so that the search below sees only what is sent from here on.
        platform().clearRequests();
        // The spaces around the reason are there on purpose: the body sent must hold "late"
        // without them.
        type(field(confirm, QStringLiteral("Reason (required)")), QStringLiteral(" late "));
        button(confirm, QStringLiteral("Confirm"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-dialog")), 10000);
        const Json sent = platform().requests();
        bool found = false;
        for (const Json &request : sent) {
            // Each request to a path ending in /cancel/ overwrites found, so the last one decides.
            // The body is compared as exact text, so an extra field would fail the test too.
            if (text(request, "path").endsWith(QLatin1String("/cancel/")))
                found = text(request, "body") == QLatin1String(R"({"reason":"late"})");
        }
        QVERIFY(found);
    }

    void refundShowsItsSettlement()
    {
        Json phoneSale;
        for (const Json &sale : list(QStringLiteral("sales"))) {
            for (const Json &line : sale.at("lines")) {
                // Looks for a sale that has a line with serial numbers. The loop does not stop at
                // the first match, so the last such sale is used.
                if (line.contains("serials") && !line.at("serials").empty())
                    phoneSale = sale;
            }
        }
        QVERIFY(!phoneSale.is_null());
        auto page = openPage(QStringLiteral("refunds"));
        page->addButton()->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog"))), 15000);
        choose(dialog, QStringLiteral("choice-Sale receipt"), text(phoneSale, "receipt"));
        QWidget *phoneLine = nullptr;
        // Line names count from 0, so this is the second line of the sale, the same one that is
        // read back as lines.at(1) below. The line with serials has to be in that place.
        QTRY_VERIFY_WITH_TIMEOUT((phoneLine = shown<QWidget>(dialog, QStringLiteral("sale-line-1"))), 10000);
        type(field(phoneLine, QStringLiteral("Quantity to return (0 to skip)")), QStringLiteral("1"));
        // A line with serials needs both the quantity and the returned unit: 1 is typed above, and
        // one unit is ticked here.
        QCheckBox *unit = phoneLine->findChild<QCheckBox *>();
        QVERIFY(unit && unit->text().startsWith(QLatin1String("Return unit: ")));
        unit->setChecked(true);
        type(field(dialog, QStringLiteral("Reason for refund (required)")), QStringLiteral("Screen faulty"));
        button(dialog, QStringLiteral("Save"))->click();
        SheetDialog *summary = nullptr;
        // The settlement opens on top of the refund dialog, which stays open until the summary has
        // been acknowledged.
        QTRY_VERIFY_WITH_TIMEOUT((summary = shown<SheetDialog>(dialog, QStringLiteral("refund-settlement"))), 10000);
        QCOMPARE(summary->windowTitle(), QStringLiteral("Refund recorded"));
        QVERIFY(summary->findChild<QLabel *>(QStringLiteral("settlement-text"))->text().startsWith(QLatin1String("Prepaid balance restored: 0.00")));
        // The summary has to be acknowledged: a tap outside leaves it open, and "Understood"
        // closes it together with the refund dialog.
        summary->tapOutside();
        QVERIFY(summary->isVisible());
        button(summary, QStringLiteral("Understood"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog")), 10000);
        // Expects a single refund in the whole list, so no test that runs earlier may record one.
        QTRY_COMPARE_WITH_TIMEOUT(page->list()->model()->rowCount(), 1, 10000);
        const Json sale = call("GET", QStringLiteral("/api/sales/%1/").arg(text(phoneSale, "id"))).json;
        // The stored sale must show the effect: with the unit returned, nothing on this line can
        // be refunded again, and the unit itself is quarantined instead of going back on sale.
        QCOMPARE(text(sale.at("lines").at(1), "refundable_quantity"), QStringLiteral("0"));
        const QString unitId = text(sale.at("lines").at(1).at("serials").at(0), "id");
        QCOMPARE(text(call("GET", QStringLiteral("/api/serial_units/%1/").arg(unitId)).json, "status"), QStringLiteral("quarantined"));
    }

    void supervisorIsAddedAndAnEmployeeLosesAccess()
    {
        auto page = openPage(QStringLiteral("staff"));
        // Counts the rows first and later expects one more, so the test does not depend on how
        // many staff the sample shop has.
        const int before = page->list()->model()->rowCount();
        page->addButton()->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog"))), 10000);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Add staff member"));
        type(field(dialog, QStringLiteral("Username")), QStringLiteral("wanjiku"));
        type(field(dialog, QStringLiteral("Initial password")), QStringLiteral("night shift 7"));
        choose(dialog, QStringLiteral("choice-Role"), QStringLiteral("Supervisor"));
        button(dialog, QStringLiteral("Save"))->click();
        // A supervisor needs a branch, and the form says so before it closes. Ticking the first
        // check box then satisfies the rule.
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("operation-error"))->text(), QStringLiteral("Choose at least one assigned branch."));
        dialog->findChildren<QCheckBox *>().first()->setChecked(true);
        button(dialog, QStringLiteral("Save"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog")), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(page->list()->model()->rowCount(), before + 1, 10000);
        // Signing in with the new name and password proves that the account works, not only that a
        // row was added.
        QVERIFY(!platform().signIn(QStringLiteral("wanjiku"), QStringLiteral("night shift 7")).is_null());

        // A taken username: the platform's refusal shows and the inputs come back at once.
        page->addButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog"))), 10000);
        type(field(dialog, QStringLiteral("Username")), QStringLiteral("wanjiku"));
        type(field(dialog, QStringLiteral("Initial password")), QStringLiteral("x"));
        // No branch is ticked this time. An administrator gets past the branch check, so the
        // request reaches the platform and the taken name is what gets refused.
        choose(dialog, QStringLiteral("choice-Role"), QStringLiteral("Administrator"));
        button(dialog, QStringLiteral("Save"))->click();
        // The refusal comes back from the platform, so the test waits for a text to appear before
        // it compares the wording.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChild<QLabel *>(QStringLiteral("operation-error"))->text().isEmpty(), 10000);
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("operation-error"))->text(),
                 QStringLiteral("Username: A user with that username already exists."));
        QVERIFY(field(dialog, QStringLiteral("Username"))->isEnabled());
        button(dialog, QStringLiteral("Cancel"))->click();

        SheetDialog *details = openRecord(*page, [](const Json &record) {
            return text(record, "user_name") == QLatin1String("cashier");
        });
        QVERIFY(details);
        button(details, QStringLiteral("Remove employee access"))->click();
        SheetDialog *question = nullptr;
        QTRY_VERIFY((question = shown<SheetDialog>(details, QStringLiteral("remove-access-question"))));
        question->tapOutside();
        // Waits until the first question is gone; otherwise the lookup after the second press
        // could find the old dialog again.
        QTRY_VERIFY(!shown<SheetDialog>(details, QStringLiteral("remove-access-question")));
        QVERIFY(details->isVisible());
        button(details, QStringLiteral("Remove employee access"))->click();
        QTRY_VERIFY((question = shown<SheetDialog>(details, QStringLiteral("remove-access-question"))));
        button(question, QStringLiteral("Remove access"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-dialog")), 10000);
        // The cashier still works at the cafe, but no longer lists this business.
        const QString access = text(platform().signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        QVERIFY(!access.isEmpty());
        // businessId gives an empty string for a business that this sign-in does not list, so the
        // two checks tell the shop and the cafe apart.
        QVERIFY(platform().businessId(access, StandinPlatform::sampleShopName).isEmpty());
        QVERIFY(!platform().businessId(access, StandinPlatform::cafeName).isEmpty());
    }

    void draftExpenseIsApprovedOncePerDoublePress()
    {
        auto page = openPage(QStringLiteral("expenses"));
        QVERIFY(page->findChildren<QLabel *>().size() > 0);
        SheetDialog *details = openRecord(*page, [](const Json &record) { return text(record, "status") == QLatin1String("draft"); });
        QVERIFY(details);
        QVERIFY(button(details, QStringLiteral("Edit")));
        // Holds back answers to POSTs below /api/expenses/ for 300 ms, so the second click falls
        // while the first approval is still pending.
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/expenses/"), QStringLiteral("delay"),
                                    Json{{"match", "prefix"}, {"ms", 300}}));
        platform().clearRequests();
        QPushButton *approve = button(details, QStringLiteral("Approve and include in profit"));
        approve->click();
        approve->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-dialog")), 10000);
        int approvals = 0;
        for (const Json &request : platform().requests())
            approvals += text(request, "path").endsWith(QLatin1String("/approve/")) ? 1 : 0;
        // Two clicks must send exactly one request ending in /approve/. The log was emptied just
        // before them, so no earlier approval is counted.
        QCOMPARE(approvals, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!page->browser().loading(), 10000);
        // The expense is no longer a draft, so it is found by its category this time. The missing
        // buttons show that an approved expense can be neither approved again nor edited.
        details = openRecord(*page, [](const Json &record) { return text(record, "category") == QLatin1String("Generator fuel"); });
        QVERIFY(details);
        QVERIFY(!button(details, QStringLiteral("Approve and include in profit")));
        QVERIFY(!button(details, QStringLiteral("Edit")));
        button(details, QStringLiteral("Close"))->click();
    }

    void shiftOpenedAtTheTillIsClosed()
    {
        const Json branch = call("GET", QStringLiteral("/api/branches/")).json.at(0);
        // Opens the shift by a direct API call, before the page is created, so that the page
        // already lists it when it loads.
        const auto opened = call("POST", QStringLiteral("/api/shifts/"), Json{{"branch", branch.at("id")}, {"opening_cash", "1000.00"}});
        QCOMPARE(opened.status, 201);
        auto page = openPage(QStringLiteral("shifts"));
        // An open shift has a null closed_at; the default also treats a record without that key as
        // open.
        SheetDialog *details = openRecord(*page, [](const Json &record) { return record.value("closed_at", Json()).is_null(); });
        QVERIFY(details);
        button(details, QStringLiteral("Close shift"))->click();
        SheetDialog *cash = nullptr;
        // The cash dialog belongs to the page and not to the record dialog, which must already be
        // closed when this one shows.
        QTRY_VERIFY((cash = shown<SheetDialog>(page.get(), QStringLiteral("counted-cash-dialog"))));
        QVERIFY(!shown<SheetDialog>(page.get(), QStringLiteral("record-dialog")));
        type(field(cash, QStringLiteral("Counted closing cash")), QStringLiteral("1000"));
        button(cash, QStringLiteral("Close shift"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("counted-cash-dialog")), 10000);
        // Reads back the same shift by its id, so closing some other open shift would not pass.
        QVERIFY(!call("GET", QStringLiteral("/api/shifts/%1/").arg(text(opened.json, "id"))).json.at("closed_at").is_null());
    }

    void staffActivityListsTheDay()
    {
        // This page is built directly on the session's API and is not a RecordsPage, so openPage
        // is not used.
        StaffActivityPage page(session().api());
        page.resize(900, 700);
        page.show();
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), 15000);
        QVERIFY(page.activity().entries().size() > 180);
        // findText gives -1 for a missing entry and 0 for the first, so "> 0" asks for an entry
        // that exists and is not at the top of the list.
        QVERIFY(page.staffChoice()->findText(QStringLiteral("System")) > 0);
        QVERIFY(page.actionChoice()->findText(QStringLiteral("Stock transfer received")) > 0);
        // "Screen faulty" is the reason typed in the refund test, so this test needs that one to
        // have run before it and finds nothing if it is run alone. The lower-case search shows
        // that case is ignored.
        QTest::keyClicks(page.searchField(), QStringLiteral("screen faulty"));
        QCOMPARE(page.countLabel()->text(), QStringLiteral("1 matching activities"));
        // The field is not cleared, so the search becomes "screen faultyzzz", which matches no
        // entry.
        QTest::keyClicks(page.searchField(), QStringLiteral("zzz"));
        QVERIFY(page.emptyLabel()->isVisible());
        QCOMPARE(page.emptyLabel()->text(), QStringLiteral("No activity matches these filters."));
    }
};

QTEST_MAIN(RecordsActionsTest)
#include "tst_records_actions.moc"
