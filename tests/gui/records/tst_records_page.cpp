/*
 * Opens a records page for one record kind at a time, works its list and dialogs as a user would,
 * and then checks the outcome mostly with direct calls to the platform that go round the page. The
 * tests share one RecordsWorld, started once, so whatever a test saves is still there for the
 * tests after it. Expected stock is therefore worked out from a quantity read beforehand. Qt Test
 * runs the slots in the order they are declared, and the cashier test signs in another user
 * without signing back, so it has to stay last. Static answerers stand in for the product and date
 * pickers.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "base/records/records_browser.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/records/date_pickers.h"
#include "gui/records/record_search_bar.h"
#include "gui/records/records_page.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"
#include "support/http_test_task.h"
#include "support/gui/records_dialogs.h"
#include "support/gui/records_world.h"

using namespace records_dialogs;

namespace {

// Values come back as text, so prices and quantities are compared as strings: "999.50" and "999.5"
// are different results here.
QString text(const Json &record, const char *key)
{
    return json::textAt(record, key);
}

}  // namespace

// The records browser against the stand-in platform's sample shop, signed in as the
// administrator: lists, search, the record dialog and the stock forms.
class RecordsPageTest : public QObject {
    Q_OBJECT
private:
    // Started once in initTestCase() and kept for the whole run. cleanup() does not undo saved
    // records, only faults and picker answers.
    RecordsWorld m_world;

    StandinPlatform &platform() { return m_world.platform(); }
    Session &session() { return m_world.session(); }
    // Asks the platform directly, so a test can check what was stored without relying on the
    // page's own lists.
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return m_world.call(method, path, body);
    }
    Json records(const QString &kind) { return m_world.list(kind); }

    // The page on screen, its first load still running.
    std::unique_ptr<RecordsPage> openPage(const QString &kind)
    {
        // The caller owns the page. It is destroyed when the test function ends, also when a
        // failed check returns early.
        auto page = std::make_unique<RecordsPage>(kind, &session());
        page->resize(1000, 700);
        page->show();
        return page;
    }

    // On a timeout QTRY_VERIFY returns from this helper only: the failure is recorded, but the
    // calling test carries on from its next line.
    static void settle(RecordsPage &page)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page.browser().loading(), 15000);
    }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions.
    void initTestCase()
    {
        QVERIFY2(m_world.start(), qPrintable(m_world.failure()));
    }

    // Runs after each test, failed ones included. Both answerers are set through static calls and
    // outlive the test that set them, and a fault left in place would hit the next test's
    // requests.
    void cleanup()
    {
        SearchableRecordPicker::setAnswerer({});
        date_pickers_seam::setDateAnswer({});
        platform().clearFaults();
    }

    // Needs the session to hold products already, since the first half checks what is shown while
    // the fetch is still out.
    void productsShowAtOnceAndNarrowWhileTyping()
    {
        // Counted before the page opens, because the page's load can change the session's
        // catalogue.
        const std::size_t cached = session().products().size();
        QVERIFY(cached > 0);
        auto page = openPage(QStringLiteral("products"));
        // The cached catalogue is on screen before the fetch returns.
        QVERIFY(page->browser().loading());
        // These checks run straight after the page is shown, with no event loop turn between, so a
        // reply cannot have been handled yet. Adding a wait above them would defeat the test.
        QVERIFY(page->browser().hasRecords());
        QCOMPARE(page->list()->model()->rowCount(), int(cached));
        QVERIFY(page->addButton()->isVisible());
        QVERIFY(!page->refreshButton()->isEnabled());
        settle(*page);
        QVERIFY(page->refreshButton()->isEnabled());
        // The load has to leave the session's catalogue and the browser's records at the same
        // size.
        QCOMPARE(session().products().size(), page->browser().records().size());

        QTest::keyClicks(page->searchBar()->field(), QStringLiteral("cola 2l"));
        // Read with no wait, so the filter must act within the key presses. The lower bound keeps
        // the loop below from passing on no rows, and the upper bound proves that something was
        // filtered out.
        const int rows = page->list()->model()->rowCount();
        QVERIFY(rows > 0 && rows < int(cached));
        for (int row = 0; row < rows; ++row) {
            const QString title = page->list()->model()->index(row, 0).data().toString().toLower();
            // The two words are looked for separately in the lower-cased title, so a title with
            // other words between them still passes.
            QVERIFY2(title.contains(QLatin1String("cola")) && title.contains(QLatin1String("2l")), qPrintable(title));
        }
        // Typed after the text already in the field, which makes the query "cola 2l zzz".
        QTest::keyClicks(page->searchBar()->field(), QStringLiteral(" zzz"));
        QVERIFY(page->emptyLabel()->isVisible());
        QCOMPARE(page->emptyLabel()->text(), QStringLiteral("No matching records"));
        page->searchBar()->clear();
        QCOMPARE(page->list()->model()->rowCount(), int(cached));
    }

    // Follows one product from the list through the details dialog and the edit form, then back to
    // the platform and the list row.
    void editChangesAPriceThroughTheRecordDialog()
    {
        auto page = openPage(QStringLiteral("products"));
        settle(*page);
        // Read before the click, so the id belongs to the product in row 0, the same row that is
        // opened next and checked at the end.
        const Json product = page->browser().visibleRows().at(0).json();
        const QString id = text(product, "id");
        // Emits the view's signal directly, so the test does not depend on where the row is drawn.
        // The details dialog is looked up on the next line without waiting and must open at once.
        page->list()->clicked(page->list()->model()->index(0, 0));
        SheetDialog *details = shown<SheetDialog>(page.get(), QStringLiteral("record-dialog"));
        QVERIFY(details);
        QCOMPARE(details->windowTitle(), QStringLiteral("Products"));
        button(details, QStringLiteral("Edit"))->click();
        SheetDialog *form = nullptr;
        // The assignment sits inside the polled condition, so the form is searched for again on
        // each try and the last result is kept for the lines below.
        QTRY_VERIFY((form = shown<SheetDialog>(page.get(), QStringLiteral("record-form"))));
        QCOMPARE(form->windowTitle(), QStringLiteral("Edit Products"));
        type(field(form, QStringLiteral("Selling price")), QStringLiteral("999.50"));
        button(form, QStringLiteral("Save"))->click();
        // The form closing is the sign that the save went through; the platform is asked only
        // after that.
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-form")), 10000);
        QCOMPARE(text(call("GET", QStringLiteral("/api/products/%1/").arg(id)).json, "selling_price"), QStringLiteral("999.50"));
        // The list and the Session's catalogue follow.
        QTRY_VERIFY_WITH_TIMEOUT(!page->browser().loading(), 10000);
        // Still row 0, so this relies on a price change not moving the product in the list.
        QTRY_VERIFY_WITH_TIMEOUT(page->list()->model()->index(0, 0).data(RecordSelectionModelSubtitle).toString().contains(
                                     QLatin1String("999.50")),
                                 10000);
    }

    // Receives two products in one purchase: one tracked by serial number, with a serial for each
    // unit, and one tracked by batch, with a batch number and an expiry date.
    void receivingAPhoneByImeiAndAMilkBatch()
    {
        const Json phone = product([](const Json &p) { return p.value("serial_tracking", false) && !p.value("archived", false); });
        const Json milk = product([](const Json &p) { return p.value("batch_tracking", false) && !p.value("archived", false); });
        const Json mainStreet = branchNamed(QStringLiteral("Main Street"));
        // Read before the dialog is used, so the final check is on the increase: with "12" in
        // stock, receiving 3 must give "15".
        const QString phoneStock = quantityOf(text(phone, "id"), text(mainStreet, "id"));
        const QString milkStock = quantityOf(text(milk, "id"), text(mainStreet, "id"));
        // The order matters: the first picker opened, in row 0, gets the phone and the second, in
        // row 1, gets the milk.
        answerPicker({text(phone, "id"), text(milk, "id")});
        // Ignores the three dates it is passed and answers 30 June 2026 each time, the date
        // expected on the button and in the saved line.
        date_pickers_seam::setDateAnswer([](QDate, QDate, QDate) { return std::optional<QDate>(QDate(2026, 6, 30)); });

        auto page = openPage(QStringLiteral("stock"));
        settle(*page);
        QVERIFY(page->actionButton(QStringLiteral("Add opening stock")));
        QVERIFY(page->actionButton(QStringLiteral("Adjust stock")));
        page->actionButton(QStringLiteral("Receive new stock"))->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog"))), 10000);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Receive new stock"));
        choose(dialog, QStringLiteral("choice-Branch receiving stock"), QStringLiteral("Main Street"));
        choose(dialog, QStringLiteral("choice-Supplier (optional)"), QStringLiteral("Mombasa Wholesalers"));
        rowWidget<SearchableRecordPicker>(dialog, 0, QStringLiteral("row-product"))->button()->click();
        type(rowField(dialog, 0, QStringLiteral("Quantity")), QStringLiteral("3"));
        // One serial on each line, three in all, to match the quantity of 3 entered above.
        rowWidget<QPlainTextEdit>(dialog, 0, QStringLiteral("row-serials"))
            ->setPlainText(QStringLiteral("356938035643809\n356938035643817\n356938035643825"));
        // The new card becomes row 1, which the lookups below address by that number.
        button(dialog, QStringLiteral("Add another product"))->click();
        rowWidget<SearchableRecordPicker>(dialog, 1, QStringLiteral("row-product"))->button()->click();
        type(rowField(dialog, 1, QStringLiteral("Quantity")), QStringLiteral("24"));
        type(rowField(dialog, 1, QStringLiteral("Batch number (required)")), QStringLiteral("HD-2407-01"));
        rowWidget<QPushButton>(dialog, 1, QStringLiteral("row-expiry"))->click();
        QTRY_COMPARE(rowWidget<QPushButton>(dialog, 1, QStringLiteral("row-expiry"))->text(), QStringLiteral("Expiry: 2026-06-30"));
        button(dialog, QStringLiteral("Receive stock"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog")), 10000);
        QCOMPARE(quantityOf(text(phone, "id"), text(mainStreet, "id")), plus(phoneStock, 3));
        QCOMPARE(quantityOf(text(milk, "id"), text(mainStreet, "id")), plus(milkStock, 24));
        // Takes the last entry of the first 100, so it relies on the newest purchase being listed
        // last.
        const Json purchase = call("GET", QStringLiteral("/api/purchases/?page_size=100")).json.at("results").back();
        QCOMPARE(text(purchase, "status"), QStringLiteral("received"));
        QCOMPARE(text(purchase, "supplier_name"), QStringLiteral("Mombasa Wholesalers"));
        QCOMPARE(text(purchase.at("lines").at(1), "expires_on"), QStringLiteral("2026-06-30"));
    }

    // Covers a purchase that is stored while its reply never arrives. The form must offer the same
    // request again, and the platform must not add the stock twice.
    void purchaseWhoseReplyWasLostIsRetriedUnchangedAndCountedOnce()
    {
        // Picks goods with neither serials nor batches, so a quantity is enough to complete the
        // row.
        const Json sugar = product([](const Json &p) {
            return !p.value("serial_tracking", false) && !p.value("batch_tracking", false) && !p.value("archived", false)
                   && text(p, "item_kind") == QLatin1String("goods");
        });
        const Json airport = branchNamed(QStringLiteral("Airport Road"));
        const QString before = quantityOf(text(sugar, "id"), text(airport, "id"));
        answerPicker({text(sugar, "id")});
        // The platform carries out the POST and then drops the connection, so the page cannot tell
        // whether the purchase was saved.
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/purchases/"), QStringLiteral("commit_then_drop")));

        auto page = openPage(QStringLiteral("stock"));
        settle(*page);
        page->actionButton(QStringLiteral("Receive new stock"))->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog"))), 10000);
        choose(dialog, QStringLiteral("choice-Branch receiving stock"), QStringLiteral("Airport Road"));
        rowWidget<SearchableRecordPicker>(dialog, 0, QStringLiteral("row-product"))->button()->click();
        type(rowField(dialog, 0, QStringLiteral("Quantity")), QStringLiteral("5"));
        button(dialog, QStringLiteral("Receive stock"))->click();
        // The dialog stays open and its main button changes to a retry. The longer limit leaves
        // time for the lost reply to be noticed.
        QTRY_VERIFY_WITH_TIMEOUT(button(dialog, QStringLiteral("Retry same request")), 20000);
        auto *error = dialog->findChild<QLabel *>(QStringLiteral("operation-error"));
        QVERIFY2(error->text().endsWith(QLatin1String("Check the records before starting another entry.")), qPrintable(error->text()));
        // The fields are locked, so the retry cannot differ from the request that may already have
        // been carried out.
        QVERIFY(!rowField(dialog, 0, QStringLiteral("Quantity"))->isEnabled());
        // The platform did the first one.
        QCOMPARE(quantityOf(text(sugar, "id"), text(airport, "id")), plus(before, 5));

        // The fault goes first so that the retry gets its reply, and the log is emptied so that
        // the count at the end covers the retry alone.
        platform().clearFaults();
        platform().clearRequests();
        button(dialog, QStringLiteral("Retry same request"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog")), 10000);
        // Still only 5 more than at the start: from "40" the result is "45" after both sends, not
        // "50".
        QCOMPARE(quantityOf(text(sugar, "id"), text(airport, "id")), plus(before, 5));
        const Json retries = platform().requests(QStringLiteral("/api/purchases/"));
        QCOMPARE(retries.size(), std::size_t(1));
    }

    // The entered number replaces the stock and is not added to it, so the result does not depend
    // on the quantity held before.
    void adjustingSetsTheCountedQuantity()
    {
        // Needs at least four stock records in the sample shop.
        const Json stock = records(QStringLiteral("stock")).at(3);
        answerPicker({text(stock, "id")});
        auto page = openPage(QStringLiteral("stock"));
        settle(*page);
        page->actionButton(QStringLiteral("Adjust stock"))->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((dialog = shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog"))), 10000);
        dialog->findChild<SearchableRecordPicker *>(QStringLiteral("adjust-stock"))->button()->click();
        // The blanks and the trailing zero are deliberate input: " 7.50 " has to be accepted and
        // read back from the platform as "7.5".
        type(field(dialog, QStringLiteral("Actual quantity remaining after your count")), QStringLiteral(" 7.50 "));
        type(field(dialog, QStringLiteral("Reason (for example damaged items or stock count)")), QStringLiteral("Weekly count"));
        button(dialog, QStringLiteral("Save"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("operation-dialog")), 10000);
        QCOMPARE(text(call("GET", QStringLiteral("/api/stock/%1/").arg(text(stock, "id"))).json, "quantity"), QStringLiteral("7.5"));
        // Lets a load that follows the save finish before the page is destroyed.
        QTRY_VERIFY_WITH_TIMEOUT(!page->browser().loading(), 10000);
    }

    // Covers the record form after a lost reply. Unlike the purchase dialog it does not repeat the
    // old request: saving again creates a second supplier, so it has to ask first.
    void createWithoutAnswerAsksBeforeSavingAgain()
    {
        auto page = openPage(QStringLiteral("suppliers"));
        settle(*page);
        // The rows shown before either save, the base for the count at the end.
        const int before = page->list()->model()->rowCount();
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/suppliers/"), QStringLiteral("commit_then_drop")));
        page->addButton()->click();
        SheetDialog *form = nullptr;
        QTRY_VERIFY((form = shown<SheetDialog>(page.get(), QStringLiteral("record-form"))));
        QCOMPARE(form->windowTitle(), QStringLiteral("Add Suppliers"));
        type(field(form, QStringLiteral("Name")), QStringLiteral("Coast Traders"));
        QPushButton *save = button(form, QStringLiteral("Save"));
        save->click();
        // No second create while the first is out.
        QCOMPARE(save->text(), QStringLiteral("Saving…"));
        QVERIFY(!save->isEnabled());
        // Closing is refused while the save is out, so the form is still there to report how it
        // ended.
        form->reject();
        QVERIFY(form->isVisible());
        auto *error = form->findChild<QLabel *>(QStringLiteral("form-error"));
        QTRY_VERIFY_WITH_TIMEOUT(error->text().endsWith(QLatin1String("Refresh the list and check it before saving again.")), 20000);
        QVERIFY(save->isEnabled());
        // Cleared only after the first save has failed. From here the log shows just what the
        // later clicks send.
        platform().clearFaults();
        platform().clearRequests();

        save->click();
        SheetDialog *question = nullptr;
        QTRY_VERIFY((question = shown<SheetDialog>(form, QStringLiteral("save-again-question"))));
        // Declining the question must send nothing, which the empty request log proves.
        button(question, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!shown<SheetDialog>(form, QStringLiteral("save-again-question")));
        QCOMPARE(platform().requests(QStringLiteral("/api/suppliers/")).size(), std::size_t(0));

        // Counts on the platform's list, fetched anew on each call, so it sees suppliers that the
        // page has not loaded yet.
        const auto named = [this] {
            int count = 0;
            for (const Json &supplier : records(QStringLiteral("suppliers")))
                count += text(supplier, "name") == QLatin1String("Coast Traders") ? 1 : 0;
            return count;
        };
        // The save whose reply was lost did create a supplier, so at least one exists. With one
        // saved, confirming must give two, and the page's list must grow by two, because it had
        // not shown the first one either.
        const int saved = named();
        QVERIFY(saved >= 1);
        save->click();
        QTRY_VERIFY((question = shown<SheetDialog>(form, QStringLiteral("save-again-question"))));
        button(question, QStringLiteral("Save again"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(!shown<SheetDialog>(page.get(), QStringLiteral("record-form")), 10000);
        QCOMPARE(named(), saved + 1);
        QTRY_COMPARE_WITH_TIMEOUT(page->list()->model()->rowCount(), before + saved + 1, 10000);
    }

    // A form belongs to the business it was opened for. Saving after a switch must be refused on
    // the client, before a request is sent.
    void formOpenedForAnotherBusinessRefusesToSave()
    {
        auto page = openPage(QStringLiteral("branches"));
        settle(*page);
        page->addButton()->click();
        SheetDialog *form = nullptr;
        QTRY_VERIFY((form = shown<SheetDialog>(page.get(), QStringLiteral("record-form"))));
        type(field(form, QStringLiteral("Branch name")), QStringLiteral("Harbour View"));
        // Kept so that the session, which the later tests share, can be put back on this business
        // at the end.
        const Json shop = m_world.fixture().business(StandinPlatform::sampleShopName);
        SessionFixture::selectBusiness(session(), m_world.fixture().business(StandinPlatform::cafeName));
        // Emptied after the switch, so the zero below speaks only for the Save click.
        platform().clearRequests();
        button(form, QStringLiteral("Save"))->click();
        QTRY_COMPARE(form->findChild<QLabel *>(QStringLiteral("form-error"))->text(),
                     QStringLiteral("Business changed. Close this form and reopen it."));
        QCOMPARE(platform().requests(QStringLiteral("/api/branches/")).size(), std::size_t(0));
        SessionFixture::selectBusiness(session(), shop);
        button(form, QStringLiteral("Cancel"))->click();
    }

    // Signs the shared session in as the cashier and leaves it so. A test added after this one
    // would run with the cashier's rights.
    void employeeSeesNoAddAndNoStockActions()
    {
        SessionFixture &fixture = m_world.fixture();
        QVERIFY2(fixture.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), qPrintable(fixture.failure()));
        QVERIFY2(fixture.openBusiness(StandinPlatform::sampleShopName), qPrintable(fixture.failure()));
        for (const char *kind : {"products", "stock", "sales", "customers", "shifts"}) {
            auto page = openPage(QString::fromLatin1(kind));
            settle(*page);
            QVERIFY2(!page->addButton()->isVisible(), kind);
            // An empty error line shows that the page loaded, so the missing buttons are not just
            // the result of a failed load.
            QVERIFY2(page->browser().errorLine().isEmpty(), qPrintable(page->browser().errorLine()));
            // A null pointer here means that the page does not offer the action.
            QVERIFY(!page->actionButton(QStringLiteral("Receive new stock")));
            QVERIFY(!page->actionButton(QStringLiteral("Adjust stock")));
        }
    }

private:
    // Returns the first product that the predicate accepts, from a freshly fetched list, or a null
    // Json when none fits. The predicates read flags with a default of false, so a product without
    // the field counts as not tracked or not archived.
    template <typename Keep>
    Json product(Keep keep)
    {
        for (const Json &candidate : records(QStringLiteral("products"))) {
            if (keep(candidate))
                return candidate;
        }
        return Json();
    }

    // The branches reply is itself the list, while the stock and purchase replies keep theirs
    // under "results".
    Json branchNamed(const QString &name)
    {
        for (const Json &branch : call("GET", QStringLiteral("/api/branches/")).json) {
            if (text(branch, "name") == name)
                return branch;
        }
        return Json();
    }

    // A product without a stock row at the branch counts as "0", so plus() also works for a first
    // delivery.
    QString quantityOf(const QString &productId, const QString &branchId)
    {
        const Json rows = call("GET", QStringLiteral("/api/stock/?product=%1&branch=%2").arg(productId, branchId)).json.at("results");
        return rows.empty() ? QStringLiteral("0") : text(rows.at(0), "quantity");
    }

    // Formats with no decimals, to match how whole quantities read: "21" and 3 give "24". Use it
    // with whole quantities only, since 7.5 and 5 would be rounded to a whole number.
    static QString plus(const QString &quantity, int more)
    {
        return QString::number(quantity.toDouble() + more, 'f', 0);
    }

    // The product pickers answer these ids, one per opening, in order.
    static void answerPicker(QStringList ids)
    {
        // Held by a shared pointer because the answerer outlives this function and must take ids
        // from one queue, even when the callable is copied.
        auto queue = std::make_shared<QStringList>(std::move(ids));
        SearchableRecordPicker::setAnswerer([queue](const QString &, const CompactList &) -> std::optional<QString> {
            // Once the ids are used up, a further opening gets no choice instead of a repeated
            // one.
            if (queue->isEmpty())
                return std::nullopt;
            return queue->takeFirst();
        });
    }

    // A failed check returns from this helper only and names the box and the entry in its message.
    static void choose(QWidget *dialog, const QString &name, const QString &entry)
    {
        QVERIFY2(RecordsWorld::choose(dialog, name, entry), qPrintable(name + QStringLiteral(": ") + entry));
    }

    // Widget names such as "row-product" repeat in each item card, so the search starts from the
    // card with the given row number, counted from 0. The result is null when the card or the
    // widget is not found.
    template <typename T>
    static T *rowWidget(QWidget *dialog, int row, const QString &name)
    {
        QWidget *card = shown<QWidget>(dialog, QStringLiteral("item-row-%1").arg(row));
        return card ? card->findChild<T *>(name) : nullptr;
    }

    static QLineEdit *rowField(QWidget *dialog, int row, const QString &name)
    {
        QWidget *card = shown<QWidget>(dialog, QStringLiteral("item-row-%1").arg(row));
        return card ? field(card, name) : nullptr;
    }

    // Must stay equal to the role under which the list's model gives a row's subtitle, or the
    // price check reads other data.
    static constexpr int RecordSelectionModelSubtitle = Qt::UserRole + 2;
};

// The class with Q_OBJECT is declared in a .cpp, so its moc output has to be included at the end.
QTEST_MAIN(RecordsPageTest)
#include "tst_records_page.moc"
