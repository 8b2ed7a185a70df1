#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <ctime>

#include "base/management/dashboard_figures.h"
#include "gui/app_entry.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/management/commission_edit_dialog.h"
#include "gui/management/dashboard_page.h"
#include "gui/management/erp_action_form_dialog.h"
#include "gui/management/erp_desk.h"
#include "gui/management/finance_dashboard_body.h"
#include "gui/management/finance_metric.h"
#include "gui/management/profit_report_page.h"
#include "gui/management/staff_commissions_page.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/session_fixture.h"

// The management pages in the running application against the stand-in platform: the
// administrator's start page shows the business's own figures, every page is reached from the
// navigation, a payout refused once and corrected is recorded once under one identifier, a
// dialog closed after a send reloads its desk, and the ledger is activated from its page.
class ManagementPagesTest : public QObject {
    Q_OBJECT
private:
    // Declared before the shell, so it is destroyed after it: the shell works on this fixture's
    // session.
    SessionFixture m_fixture;
    std::unique_ptr<Shell> m_shell;

    StandinPlatform &platform() { return m_fixture.platform(); }
    // Gives null both when there is no workspace yet and when the page shown is of another type,
    // so callers can poll it while a page is opening.
    template <typename Page>
    Page *current()
    {
        return m_shell->workspace() ? qobject_cast<Page *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    // Opens a page and waits up to ten seconds for it to become current. Gives null on a timeout,
    // so callers check the result.
    template <typename Page>
    Page *open(const QString &key)
    {
        m_shell->openPage(key);
        Page *page = nullptr;
        // On failure the macro leaves the enclosing function with a plain return, which a function
        // returning a pointer does not allow; the lambda gives it a void one to leave.
        [&] { QTRY_VERIFY_WITH_TIMEOUT((page = current<Page>()) != nullptr, 10000); }();
        return page;
    }
    // Keeps the platform's order of requests, so the last element is the latest POST. Reads of the
    // same path are left out.
    Json posts(const QString &path)
    {
        Json out = Json::array();
        for (const Json &entry : platform().requests(path)) {
            if (json::textAt(entry, "method") == QLatin1String("POST"))
                out.push_back(entry);
        }
        return out;
    }
    // Gives the first card whose title contains the text, or null; widgets of other types are
    // passed over.
    static DeskCard *cardTitled(const DeskListView *view, const QString &part)
    {
        for (QWidget *widget : view->cards()) {
            auto *card = qobject_cast<DeskCard *>(widget);
            if (card && card->title()->text().contains(part))
                return card;
        }
        return nullptr;
    }
    // Searches the whole tree below the parent by accessible name, which need not be the text on
    // the button.
    static QPushButton *buttonNamed(QWidget *parent, const QString &name)
    {
        for (QPushButton *button : parent->findChildren<QPushButton *>()) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    // The time zone is set first, so that local dates do not depend on the machine. Pages are
    // registered and the business is opened before the shell is built, since the first test
    // expects its start page without opening one.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        registerApplicationPages(pageRegistry());
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        m_shell = std::make_unique<Shell>(&m_fixture.session());
        m_shell->resize(1280, 860);
        m_shell->show();
    }
    // The hooks capture local variables of a test by reference, so they must be gone before
    // another test opens a dialog.
    void cleanup()
    {
        commission_edit_seam::setOnOpen({});
        erp_form_seam::setOnOpen({});
    }

    void theStartPageShowsTheBusinessFigures()
    {
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Dashboard"));
        DashboardPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = current<DashboardPage>()) != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(page->model().shown().has_value() && !page->model().loading(), 10000);
        QTRY_VERIFY(page->body() != nullptr);
        // The figures the platform computes for today, as the cards write them.
        const QString token = json::textAt(platform().signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword),
                                           "access");
        // Asks the platform directly under a sign-in of its own, so the expected figures do not
        // pass through the shell or its page.
        const auto reply = platform().request(
            "GET", QStringLiteral("/api/dashboard/"), Json(),
            StandinPlatform::authHeaders(token, platform().businessId(token, StandinPlatform::sampleShopName)));
        QCOMPARE(reply.status, 200);
        const QList<DashboardFigures::Metric> expected = DashboardFigures(reply.json).headlineCards();
        const QList<FinanceMetric *> cards = page->body()->findChildren<FinanceMetric *>();
        // The body may hold more metrics than the headline cards. Each expected one is looked up
        // as "title=value", so a right value under the wrong title does not count.
        QVERIFY(cards.size() >= expected.size());
        QStringList shown;
        for (FinanceMetric *card : cards)
            shown << card->title() + u'=' + card->value();
        for (const DashboardFigures::Metric &metric : expected)
            QVERIFY2(shown.contains(metric.title + u'=' + metric.value), qPrintable(shown.join(QStringLiteral(" | "))));
        // The total must differ from that of an empty reply; otherwise the cards could match while
        // showing no business at all.
        QVERIFY(DashboardFigures(reply.json).money(QStringLiteral("total")) != DashboardFigures(Json::object()).money(QStringLiteral("total")));

        // "View reports" moves to the profit report through the shell.
        QTest::mouseClick(page->viewReportsButton(), Qt::LeftButton);
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Reports"));
        QTRY_VERIFY(current<ProfitReportPage>() != nullptr);
    }

    // Chosen from the navigation, a page with a search field takes the keyboard there: the
    // studio and the products list were opened with the focus left on the navigation entry.
    void aChosenPageTakesTheKeyboardInItsSearchField_data()
    {
        QTest::addColumn<QString>("key");
        QTest::newRow("catalogue studio") << QStringLiteral("Catalogue studio");
        QTest::newRow("products") << QStringLiteral("products");
    }
    void aChosenPageTakesTheKeyboardInItsSearchField()
    {
        QFETCH(QString, key);
        // Qt reports a focus widget only while one of the application's windows is active, so the
        // last check would fail without this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_shell.get()));
        m_shell->openPage(key);
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->currentPageKey() == key && m_shell->workspace()->currentPage(), 10000);
        QWidget *page = m_shell->workspace()->currentPage();
        // The page names its search field as focus proxy, so focus given to the page lands in the
        // field. The cast is null if there is no proxy or it is another kind of widget.
        auto *search = qobject_cast<QLineEdit *>(page->focusProxy());
        QVERIFY(search != nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), search);
    }

    void everyPageIsInTheNavigation()
    {
        const QStringList pages = m_shell->pageList();
        for (const char *key : {"Dashboard", "Reports", "Staff commissions", "ERP workspace"})
            QVERIFY2(pages.contains(QLatin1String(key)), qPrintable(pages.join(u',')));
        QVERIFY(open<StaffCommissionsPage>(QStringLiteral("Staff commissions")));
        QVERIFY(open<ERPDesk>(QStringLiteral("ERP workspace")));
        QVERIFY(open<ProfitReportPage>(QStringLiteral("Reports")));
    }

    // Sends one payout twice from the same dialog, first without the reference that M-Pesa needs
    // and then with it, and compares the two requests as the platform received them.
    void aCorrectedPayoutIsRecordedOnceUnderOneIdentifier()
    {
        StaffCommissionsPage *page = open<StaffCommissionsPage>(QStringLiteral("Staff commissions"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->desk().busy() && !page->desk().summary().empty(), 10000);
        QString staffName;
        DeskCard *card = nullptr;
        // There is no break, so the last staff member with something unpaid is taken.
        for (const Json &row : page->desk().summary()) {
            if (StaffCommissions::hasUnpaid(row))
                staffName = json::textAt(row, "staff_name");
        }
        QVERIFY(!staffName.isEmpty());
        card = cardTitled(page->listView(), staffName);
        QVERIFY(card);
        // Counted beforehand, so the check below depends only on what this test sends.
        const qsizetype before = posts(QStringLiteral("/api/industry/commissions/payouts/")).size();

        // A guarded pointer turns null when the dialog is deleted, so it can still be asked after
        // closing.
        QPointer<CommissionEditDialog> seen;
        commission_edit_seam::setOnOpen([&](CommissionEditDialog *dialog) { seen = dialog; });
        QPushButton *record = buttonNamed(card, QStringLiteral("Record payout"));
        QVERIFY(record && record->isEnabled());
        QTest::mouseClick(record, Qt::LeftButton);
        // The amount is filled in from the loaded row, so it can be compared only once loading has
        // ended.
        QTRY_VERIFY(seen && !seen->edit().loading());
        QCOMPARE(seen->amountInput()->text(), json::textAt(seen->edit().inputs().row.value(), "unpaid"));
        // M-Pesa without a reference: the platform refuses, the dialog stays with the inputs.
        seen->methodChoice()->setCurrentIndex(seen->methodChoice()->findData(QStringLiteral("mpesa")));
        // Each value is put into the widget and the edit alike, because a change made from code
        // does not raise every signal that typing does: QLineEdit::setText() emits no textEdited.
        seen->edit().method = QStringLiteral("mpesa");
        seen->amountInput()->setText(QStringLiteral("1.00"));
        seen->edit().amount = QStringLiteral("1.00");
        // Keeps a branch already chosen, so that the missing reference is what remains to be
        // refused.
        if (!seen->edit().payoutBranch)
            seen->edit().payoutBranch = json::textAt(seen->edit().branches().at(0), "id");
        seen->press();
        QTRY_VERIFY(!seen->errorLabel()->text().isEmpty());
        QVERIFY(seen->isVisible());
        QCOMPARE(seen->amountInput()->text(), QStringLiteral("1.00"));
        // Corrected and sent again: the same identifier, recorded once.
        seen->referenceInput()->setText(QStringLiteral("QX-77"));
        seen->edit().reference = QStringLiteral("QX-77");
        seen->press();
        // Covers a dialog that is deleted on closing as well as one that is only hidden; the null
        // test has to come first.
        QTRY_VERIFY_WITH_TIMEOUT(seen.isNull() || !seen->isVisible(), 10000);
        const Json sent = posts(QStringLiteral("/api/industry/commissions/payouts/"));
        // Both attempts reached the platform: the refused one is next to last, the accepted one
        // last.
        QCOMPARE(qsizetype(sent.size()), before + 2);
        const Json &first = sent.at(sent.size() - 2).at("body");
        const Json &second = sent.back().at("body");
        QVERIFY(first.at("id") == second.at("id"));
        QCOMPARE(json::textAt(second, "reference"), QStringLiteral("QX-77"));
        QVERIFY(!second.contains("shift"));
        // The desk reloads and shows the payout.
        QTRY_VERIFY_WITH_TIMEOUT(cardTitled(page->listView(), staffName + QStringLiteral(" · 1.00")) != nullptr, 10000);
    }

    // Tells the two ways of cancelling apart by counting requests for the summary: none may follow
    // an untouched dialog, at least one must follow a refused send.
    void aDialogClosedAfterASendReloadsTheDesk()
    {
        StaffCommissionsPage *page = open<StaffCommissionsPage>(QStringLiteral("Staff commissions"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->desk().busy(), 10000);
        const qsizetype loads = platform().requests(QStringLiteral("/api/industry/commissions/summary/")).size();
        QPointer<CommissionEditDialog> seen;
        commission_edit_seam::setOnOpen([&](CommissionEditDialog *dialog) { seen = dialog; });

        // Cancelled before anything went out: no reload.
        QTest::mouseClick(page->setRateButton(), Qt::LeftButton);
        QTRY_VERIFY(seen && !seen->edit().loading());
        QTest::mouseClick(seen->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(seen.isNull() || !seen->isVisible());
        // That something does not happen cannot be polled for, so a reload gets 200 ms to show up
        // before the count is compared.
        QTest::qWait(200);
        QCOMPARE(platform().requests(QStringLiteral("/api/industry/commissions/summary/")).size(), std::size_t(loads));

        // A rate the platform refuses, then "Cancel": the desk reloads.
        seen.clear();
        QTest::mouseClick(page->setRateButton(), Qt::LeftButton);
        // The pointer was cleared before the click, so this waits for the new dialog and cannot
        // pass on the first one.
        QTRY_VERIFY(seen && !seen->edit().loading());
        seen->edit().staff = json::textAt(page->desk().summary().at(0), "staff");
        QVERIFY(!seen->edit().services().empty());
        seen->edit().service = json::textAt(seen->edit().services().at(0), "id");
        seen->edit().amount = QStringLiteral("250");  // over 100 percent
        seen->press();
        QTRY_VERIFY(!seen->errorLabel()->text().isEmpty());
        QTest::mouseClick(seen->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(seen.isNull() || !seen->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(platform().requests(QStringLiteral("/api/industry/commissions/summary/")).size()
                                     > std::size_t(loads),
                                 10000);
    }

    // Last: the ledger stays active afterwards.
    void theLedgerIsActivatedFromItsPage()
    {
        ERPDesk *page = open<ERPDesk>(QStringLiteral("ERP workspace"));
        QVERIFY(page);
        QTRY_VERIFY_WITH_TIMEOUT(!page->workspace().busy(), 10000);
        // The button is offered only while the ledger is inactive, so this test needs a platform
        // where no earlier one has activated it.
        QVERIFY(page->activateButton()->isVisible());
        QPointer<ErpActionFormDialog> seen;
        // Confirms the form as soon as it opens, with the inputs it came with.
        erp_form_seam::setOnOpen([&](ErpActionFormDialog *dialog) {
            seen = dialog;
            dialog->press();
        });
        QTest::mouseClick(page->activateButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(page->workspace().enabled(), 10000);
        // The workspace can be enabled while it is still loading, so the tabs are checked only
        // after it has settled.
        QTRY_VERIFY(!page->workspace().busy());
        QVERIFY(page->tabChip(QStringLiteral("Overview"))->isVisible());
        QVERIFY(!page->activateButton()->isVisible());
        QTest::mouseClick(page->tabChip(QStringLiteral("Supplier bills")), Qt::LeftButton);
        // Compared without waiting: the click itself must switch the tab, before any reply
        // arrives.
        QCOMPARE(page->workspace().tab(), QStringLiteral("Supplier bills"));
        QVERIFY(buttonNamed(page->tabContent(), QStringLiteral("Add supplier invoice")));
    }
};

QTEST_MAIN(ManagementPagesTest)
#include "tst_management_pages.moc"
