/*
 * Drives the document import, restocking and pricing pages much as a user would and checks both
 * what the widgets show and what was posted to the platform. One session, opened in
 * initTestCase(), serves the whole run, and cleanup() resets faults, list settings and form
 * answers but not saved data. Order therefore matters: pricingPagesByRole() counts the rules
 * before administratorApprovesAndStops() adds one. Pages load asynchronously, so tests wait for a
 * model to settle before reading it, and forms are answered through business_action_form_seam
 * instead of a dialog.
 */
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <ctime>

#include "base/net/api.h"
#include "base/session/session_provider.h"
#include "base/util/describe.h"
#include "gui/app_entry.h"
#include "gui/catalogue/document_import_page.h"
#include "gui/catalogue/pricing_desk_page.h"
#include "gui/catalogue/restocking_page.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/virtual_card_list.h"
#include "gui/records/business_action_form.h"
#include "gui/records/records_page_services.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/desk_probe.h"
#include "support/session_fixture.h"

namespace {

// Collects the text of the labels at any depth, so a test can look for a phrase without knowing
// which label holds it.
QStringList lines(QWidget *card)
{
    QStringList texts;
    for (QLabel *label : card->findChildren<QLabel *>())
        texts << label->text();
    return texts;
}

}  // namespace

// The import page, "Restocking" and "Approved prices" against the stand-in platform.
class ImportPricingPagesTest : public QObject {
    Q_OBJECT
private:
    SessionFixture m_fixture;

    // The session and api are borrowed from the fixture, so a page must not outlive it. Only the
    // role differs between calls: the signed-in account stays the same, and the role text alone
    // decides what a page offers.
    PageContext context(const QString &role)
    {
        PageContext made;
        made.session = &m_fixture.session();
        made.api = m_fixture.session().api();
        made.role = role;
        made.describe = describeFunction();
        return made;
    }
    // Reads the request log from its end, skipping other methods on the same path, and returns the
    // body of the latest POST, or a null Json if there was none.
    Json lastPost(const QString &path)
    {
        const Json log = m_fixture.platform().requests(path);
        for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
            if (json::textAt(*entry, "method") == QLatin1String("POST"))
                return json::at(*entry, "body");
        }
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // tzset() makes the C library read the new TZ value. Zone and locale are set before the
        // session starts, so dates and numbers do not depend on the machine.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Each step needs the one before it: a running platform, then a signed-in user, then an
        // open business. The session is installed for the pages only once all three have worked.
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        session_provider::install(&m_fixture.session());
    }
    // The provider is given a pointer to the fixture's session, so it is cleared before the
    // fixture is destroyed with this object.
    void cleanupTestCase() { session_provider::install(nullptr); }
    // Runs after each test, failed ones included, so a fault, a foreign next link or a form
    // answerer cannot leak into the next test. The answerer may also hold references to locals of
    // the finished test.
    void cleanup()
    {
        business_action_form_seam::setAnswerer({});
        m_fixture.platform().clearFaults();
        m_fixture.platform().changeListSettings(Json{{"next_links", "relative"}, {"next_base", ""}});
    }

    // The pages are reached from the navigation, the import page from the products list.
    void shellReachesThePages()
    {
        registerApplicationPages(pageRegistry());
        Shell shell(&m_fixture.session());
        shell.resize(1280, 720);
        shell.show();
        const QString folder = qEnvironmentVariable("TAVOLY_IMPORT_SHOTS");
        // Saves a picture of the widget only when the environment variable names a folder;
        // otherwise it does nothing and the test runs without the extra waits.
        const auto shoot = [&](QWidget *widget, const QString &name) {
            if (!folder.isEmpty()) {
                QDir().mkpath(folder);
                QTest::qWait(200);
                widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
            }
        };
        shell.openPage(QStringLiteral("Restocking"));
        auto *restocking = qobject_cast<RestockingPage *>(shell.workspace()->currentPage());
        QVERIFY(restocking);
        QTRY_VERIFY(restocking->model().listShown());
        shoot(&shell, QStringLiteral("restocking"));
        shell.openPage(QStringLiteral("Approved prices"));
        auto *pricing = qobject_cast<PricingDeskPage *>(shell.workspace()->currentPage());
        QVERIFY(pricing);
        // Not being busy is not enough, since a list that has not begun loading is not busy
        // either; records must have arrived too.
        QTRY_VERIFY(!pricing->desk().list().busy() && !pricing->desk().list().records().empty());
        shoot(&shell, QStringLiteral("approved-prices"));

        shell.openPage(QStringLiteral("products"));
        QPushButton *importButton = nullptr;
        // The assignment inside the condition repeats the search on each try, so the button may
        // appear after the products page has opened. The dialog's page is found the same way
        // below.
        QTRY_VERIFY((importButton = desk_probe::button(shell.workspace()->currentPage(),
                                                       QStringLiteral("Import stock sheet / invoice"))));
        QTest::mouseClick(importButton, Qt::LeftButton);
        DocumentImportPage *page = nullptr;
        QTRY_VERIFY((page = shell.window()->findChild<DocumentImportPage *>()) && page->isVisible());
        QTRY_VERIFY(!page->model().loading());
        shoot(page->window(), QStringLiteral("import"));
        auto *dialog = qobject_cast<QDialog *>(page->window());
        QVERIFY(dialog);
        dialog->reject();
        // A page that was merely hidden would still be found, so this checks that closing the
        // dialog removes it.
        QTRY_VERIFY(!shell.window()->findChild<DocumentImportPage *>());
    }

    void pagesAreRegistered()
    {
        // A registry of its own keeps this test independent of the shared one filled by
        // shellReachesThePages().
        PageRegistry registry;
        registerApplicationPages(registry);
        std::unique_ptr<QWidget> restocking(
            registry.build(shell_pages::PageClass::Restocking, QStringLiteral("Restocking"), context("administrator")));
        QVERIFY(qobject_cast<RestockingPage *>(restocking.get()));
        std::unique_ptr<QWidget> pricing(
            registry.build(shell_pages::PageClass::Pricing, QStringLiteral("Approved prices"), context("employee")));
        QVERIFY(qobject_cast<PricingDeskPage *>(pricing.get()));
        QVERIFY(bool(recordsPageServices().openDocumentImport));
    }

    // A 150-line stock sheet received as a supplier invoice into one branch.
    void receivesStockSheet()
    {
        QFile sheet(QStringLiteral(TAVOLY_SOURCE_DIR "/tests/support/samples/stock_sheet_150.csv"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        const QByteArray bytes = sheet.readAll();
        Session &session = m_fixture.session();
        // The members are filled by position. The last one, pickFile, is left empty here and set
        // next.
        DocumentImport::Inputs inputs{session.api(), &session.local(), session.scope(), session.products(), session.branches(),
                                      describeFunction(), {}};
        // Stands in for the file dialog. The captured bytes live in the closure and not in the
        // coroutine, so the stored function has to stay alive until its task ends.
        inputs.pickFile = [bytes]() -> QCoro::Task<std::optional<PickedFile>> {
            co_return PickedFile{QStringLiteral("stock_sheet_150.csv"), bytes.size(), bytes};
        };
        DocumentImportPage page(std::move(inputs));
        page.resize(1100, 800);
        page.show();
        QTRY_VERIFY(!page.model().loading());
        QTest::mouseClick(page.fileButton(), Qt::LeftButton);
        // Waits for the cards and then for the end of the work, because the checks below read the
        // products matched to the rows.
        QTRY_COMPARE(page.rowCards().size(), 150);
        QTRY_VERIFY(!page.model().working());
        QCOMPARE(page.model().rows().front().product().has_value(), true);  // SA-000001 is sold already
        // The last row matches no product, so the sheet covers both known and new goods.
        QVERIFY(!page.model().rows().back().product());

        // The purpose is chosen first, since the supplier choice has to be visible for receiving
        // an invoice.
        QVERIFY(desk_probe::choose(page.purposeChoice(), QStringLiteral("Receive supplier invoice")));
        QVERIFY(page.supplierChoice()->isVisibleTo(&page));
        QVERIFY(desk_probe::choose(page.branchChoice(), QStringLiteral("Main Street")));
        QVERIFY(desk_probe::choose(page.supplierChoice(), QStringLiteral("Nairobi Wholesale")));
        // The spaces around the number are deliberate: the posted invoice is compared with
        // "NW-2041" without them.
        QTest::keyClicks(page.invoiceField(), QStringLiteral(" NW-2041 "));
        // With every field filled in, confirming still waits for the reviewed box.
        QVERIFY(!page.confirmButton()->isEnabled());
        page.reviewedBox()->setChecked(true);
        QVERIFY(page.confirmButton()->isEnabled());
        QTest::mouseClick(page.confirmButton(), Qt::LeftButton);
        QTRY_VERIFY(!page.model().working());
        QCOMPARE(page.warningLabel()->text(),
                 QStringLiteral("Saved 150 product rows. Stock recorded once. Native changes synchronise when connected."));
        // The rows are cleared after saving, so the same sheet is not left on the page to be
        // confirmed again.
        QCOMPARE(page.rowCards().size(), 0);
        const Json body = lastPost(QString::fromLatin1(DocumentImport::CommitPath));
        QCOMPARE(json::textAt(body, "invoice"), QStringLiteral("NW-2041"));
        QCOMPARE(json::textAt(body, "mode"), QStringLiteral("receive"));
        QCOMPARE(json::at(body, "rows").size(), std::size_t(150));
    }

    // A row matched to a product that is no longer listed keeps and shows its reference.
    void unlistedProductShowsItsReference()
    {
        Session &session = m_fixture.session();
        DocumentImportPage page({session.api(), &session.local(), session.scope(), session.products(), session.branches(),
                                 describeFunction(), {}});
        page.show();
        QTRY_VERIFY(!page.model().loading());
        // The parsed text gives one row, which is then replaced by a row already linked to a
        // product id. Adding an empty row makes the two cards expected below.
        page.model().setText(QStringLiteral("name,sku\nGone tea,GONE-1"));
        page.model().parseTable();
        page.model().replaceRows(Json::parse(R"([{"name": "Gone tea", "sku": "GONE-1", "product": "no-longer-listed"}])"));
        page.model().addRow();  // redraws the cards
        QTRY_COMPARE(page.rowCards().size(), 2);
        const DocumentImportPage::RowCard &card = page.rowCards().front();
        QTRY_VERIFY(card.reference->isVisibleTo(&page));
        QCOMPARE(card.reference->text(), QStringLiteral("Linked product no longer listed: no-longer-listed"));
        // The picker cannot select an unlisted product, but the row still carries its id, so the
        // link is not lost when the row is turned into Json.
        QVERIFY(!card.picker->value());
        QCOMPARE(json::textAt(page.model().rows().front().json(), "product"), QStringLiteral("no-longer-listed"));
    }

    void restockingListsAndCopies()
    {
        RestockingPage page(context("administrator"));
        page.resize(1000, 760);
        page.show();
        QTRY_VERIFY(page.model().listShown());
        // The count for all branches is taken first: the summary must begin with it, and the
        // branch filter must then show fewer.
        const int all = page.cardList()->rowCount();
        QVERIFY(all > 0);
        QVERIFY(page.summaryLabel()->text().startsWith(QStringLiteral("%1 product/branch recommendations").arg(all)));
        QVERIFY(desk_probe::choose(page.branchChoice(), QStringLiteral("Airport Road")));
        const int narrowed = page.cardList()->rowCount();
        QVERIFY(narrowed < all);
        auto *first = qobject_cast<DeskCard *>(page.cardList()->cardAt(0));
        QVERIFY(first);
        QVERIFY(first->title()->text().endsWith(QStringLiteral(" · Airport Road")));
        page.copy();
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied.startsWith(QStringLiteral("TAVOLY POS restocking list\nTarget: 2 × reorder level\n")));
        // The branch name with its separator must occur once per card shown, so the copied text
        // follows the filter and not the full list.
        QCOMPARE(int(copied.count(QStringLiteral("Airport Road · "))), narrowed);
        QVERIFY(!copied.contains(QStringLiteral("Main Street · ")));

        // A failed refresh hides the list and stops copying until a load succeeds.
        QVERIFY(m_fixture.platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/branches/"), QStringLiteral("status"),
                                              Json{{"status", 500}, {"count", 0}}));
        // Makes the refresh ask the platform again, so that it meets the fault and is not answered
        // from earlier reads.
        m_fixture.session().api()->invalidateLocalReads();
        QTest::mouseClick(page.refreshButton(), Qt::LeftButton);
        QTRY_VERIFY(!page.model().loading());
        QVERIFY(!page.model().error().isEmpty());
        QVERIFY(!page.copyButton()->isEnabled());
        QVERIFY(!page.cardList()->isVisible());
        QVERIFY(page.errorLabel()->isVisible());
    }

    void pricingPagesByRole()
    {
        PricingDeskPage cashier(context("employee"));
        cashier.show();
        QTRY_VERIFY(!cashier.desk().list().busy());
        // An employee may read the rules but gets neither the approve button nor any button on the
        // cards.
        QVERIFY(!cashier.approveButton()->isVisibleTo(&cashier));
        for (DeskCard *card : desk_probe::cards(cashier.listView()))
            QVERIFY(card->findChildren<QPushButton *>().isEmpty());
        // The first page holds 25 rules, and one further load adds the remaining 7 to make 32.
        QCOMPARE(desk_probe::cards(cashier.listView()).size(), 25);
        QVERIFY(cashier.listView()->loadMoreButton()->isVisibleTo(&cashier));
        Q_EMIT cashier.listView()->loadMoreRequested();
        // The signal has to mark the list busy before it returns; otherwise this wait would end at
        // once and the old 25 cards would be counted.
        QTRY_VERIFY(!cashier.desk().list().busy());
        QCOMPARE(desk_probe::cards(cashier.listView()).size(), 32);
        // The rule without dates shows dashes.
        QVERIFY(desk_probe::withText(cashier.listView(), QStringLiteral("— to — · Enabled")));
    }

    void foreignNextKeepsTheList()
    {
        // Set before the page is built, because the address of the next page comes with the first
        // response. It now points to another host, which the page must refuse to follow.
        QVERIFY(m_fixture.platform().changeListSettings(
            Json{{"next_links", "absolute"}, {"next_base", "http://elsewhere.example:8080"}}));
        PricingDeskPage page(context("administrator"));
        page.show();
        QTRY_VERIFY(!page.desk().list().busy());
        const int shown = int(desk_probe::cards(page.listView()).size());
        QVERIFY(shown > 0);
        Q_EMIT page.listView()->loadMoreRequested();
        QTRY_VERIFY(!page.desk().list().busy());
        QCOMPARE(page.desk().list().error().value_or(QString()), QStringLiteral("Invalid pagination address"));
        // The refused load reports an error but leaves the cards already shown in place.
        QCOMPARE(int(desk_probe::cards(page.listView()).size()), shown);
    }

    void administratorApprovesAndStops()
    {
        PricingDeskPage page(context("administrator"));
        page.show();
        QTRY_VERIFY(!page.desk().list().busy());
        QVERIFY(page.approveButton()->isVisibleTo(&page));

        QList<ActionField> offered;
        QString product;
        // Answers the form in place of a user and keeps the offered fields for the checks after
        // create() has finished.
        business_action_form_seam::setAnswerer([&](const QList<ActionField> &fields, const QString &) {
            offered = fields;
            Json values{{"name", "Weekend promo"}, {"branch", nullptr}, {"product", nullptr}, {"customer", ""},
                        {"minimum_quantity", "1"}, {"unit_price", "1"}, {"starts_at", nullptr}, {"ends_at", nullptr}};
            // Branch and product ids are taken from what the form offers, since they are not known
            // in advance. If no product is offered, the product stays null and the price stays 1.
            for (const ActionField &field : fields) {
                if (field.key == QLatin1String("branch"))
                    values["branch"] = field.options.at(0).at("id");
                if (field.key == QLatin1String("product") && field.records && !field.records->empty()) {
                    values["product"] = json::fromQString((*field.records)[0].id());
                    values["unit_price"] = "100000";
                }
            }
            return std::optional<Json>(values);
        });
        // Runs the event loop until the coroutine ends, so the POST is in the log before it is
        // read.
        QCoro::waitFor(page.create());
        QCOMPARE(offered.size(), 8);
        // Products and customers come through searchable pickers: goods only, and "All customers"
        // as the customer field's choice of none, chosen at first.
        QVERIFY(offered.at(2).records && !offered.at(2).records->empty());
        for (const CompactRecord product : *offered.at(2).records)
            QCOMPARE(product.text("item_kind"), QStringLiteral("goods"));
        QCOMPARE(offered.at(3).recordKind, QStringLiteral("customers"));
        QCOMPARE(offered.at(3).noRecord, QStringLiteral("All customers"));
        QVERIFY(offered.at(3).initial == Json(""));
        const Json body = lastPost(QString::fromLatin1(PricingDesk::RulesPath));
        // The form answered with an empty customer, meaning all customers, and the page must post
        // that as null.
        QVERIFY(json::at(body, "customer").is_null());
        QVERIFY(json::at(body, "starts_at").is_null());
        // The answers contained no id, so the page itself must have added one to the posted rule.
        QVERIFY(!json::textAt(body, "id").isEmpty());
        QTRY_VERIFY(!page.desk().list().busy());
        DeskCard *created = desk_probe::card(page.listView(), QStringLiteral("Weekend promo"));
        QVERIFY(created);

        business_action_form_seam::setAnswerer(
            [](const QList<ActionField> &, const QString &) { return std::optional<Json>(Json{{"reason", "Ended early"}}); });
        // An own copy of the rule, which stays valid when the list reloads. The next check makes
        // sure that the first record is the new rule.
        const Json rule = page.desk().list().records().at(0);
        QCOMPARE(json::textAt(rule, "name"), QStringLiteral("Weekend promo"));
        QCoro::waitFor(page.state(rule));
        const Json state = lastPost(PricingDesk::statePath(rule));
        // The rule was active, so changing its state posts active as false.
        QVERIFY(json::at(state, "active") == Json(false));
        QTRY_VERIFY(!page.desk().list().busy());
        DeskCard *stopped = desk_probe::card(page.listView(), QStringLiteral("Weekend promo"));
        QVERIFY(stopped);
        // The labels are joined into one text, so the check does not depend on which line of the
        // card shows the state.
        QVERIFY(lines(stopped).join(u'\n').contains(QStringLiteral("· Disabled")));
    }
};

QTEST_MAIN(ImportPricingPagesTest)
#include "tst_import_pricing_pages.moc"
