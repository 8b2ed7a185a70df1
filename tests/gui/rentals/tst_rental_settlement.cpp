/*
 * Both tests act on widgets as a user would, then check the outcome in the widgets and, for the
 * settled hire, through direct cloud reads as well. A new fixture with an open shift and a new
 * shell over its session are built before each test. The settlement test starts from a card on the
 * rentals desk, finds its contract id through the reference in the card's title, and uses that id
 * to follow the contract through the dialog, the till and the posted sale. The containers test
 * takes its till from the fixture and works on the desk embedded in that page.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/returnables_till_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/kit/apply_theme.h"
#include "gui/records/business_action_form.h"
#include "gui/rentals/rental_desk_page.h"
#include "gui/rentals/rental_settle_dialog.h"
#include "gui/rentals/returnable_desk_page.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"
#include "rental_page_probe.h"

using namespace rental_probe;

// The rentals and containers desks in the running shell: a returned hire settled at the till
// with part of its security, back at the desk with the agreement closed; and the containers
// desk opened from the till, taking cash security through the till's open shift.
class RentalSettlementTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    // Holds a pointer to the fixture's session, so it is declared after m_till and is therefore
    // destroyed before it.
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_till->session(); }
    // Null while the shell has no workspace; qobject_cast passes null through, so callers can poll
    // with it.
    QWidget *currentPage() { return m_shell->workspace() ? m_shell->workspace()->currentPage() : nullptr; }
    Json contract(const QString &id)
    {
        return m_till->cloud("GET", QStringLiteral("/api/industry/rentals/contracts/%1/").arg(id)).json;
    }

private Q_SLOTS:
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    void init()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_till->failure()));
        QVERIFY(m_till->openShift());
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 800);
        m_shell->show();
    }
    void cleanup()
    {
        // An empty answerer drops the one a test installed, which would otherwise go on answering
        // forms in the next test.
        business_action_form_seam::setAnswerer({});
        // The shell and the session are torn down only after a checkout in progress has ended.
        QTRY_VERIFY(!session().checkoutBusy());
        m_shell.reset();
        m_till.reset();
    }

    void returnedHireIsSettledAtTheTillWithItsSecurity()
    {
        m_shell->openPage(QStringLiteral("Rentals & hire"));
        auto *desk = qobject_cast<RentalDeskPage *>(currentPage());
        QVERIFY(desk);
        DeskCard *returned = nullptr;
        // The loading check comes first, so cards are not read while the list is still being
        // filled. The scan runs again on each try and keeps the last card that has the settle
        // button and whose second label starts with the wanted text.
        QTRY_VERIFY(!desk->desk().loading() && ([&] {
            for (DeskCard *entry : cards(desk->listView())) {
                if (button(entry, QStringLiteral("Settle fees at checkout"))
                    && entry->findChildren<QLabel *>().at(1)->text().startsWith(QStringLiteral("Main Street")))
                    returned = entry;
            }
            return returned != nullptr;
        }()));
        // The part before the first separator: a title "A-1 · Someone" would give "A-1". The
        // contract id is then looked up by this reference.
        const QString reference = returned->title()->text().section(QStringLiteral(" · "), 0, 0);
        QString id;
        for (const Json &hire : m_till->cloudList(QStringLiteral("/api/industry/rentals/contracts/"))) {
            if (json::textAt(hire, "reference") == reference)
                id = json::textAt(hire, "id");
        }
        QCOMPARE(json::textAt(contract(id), "deposit_balance"), QStringLiteral("50000.00"));

        button(returned, QStringLiteral("Settle fees at checkout"))->click();
        RentalSettleDialog *settle = waitFor<RentalSettleDialog>(m_shell.get());
        QVERIFY(settle);
        // Fees of 68500 (hire, two late days, damage), 50000 held: the smaller applies.
        QCOMPARE(settle->securityField()->text(), QStringLiteral("50000"));
        // The same 50000 in exponent form (5 × 10^4). The till line and the posted payment must
        // still read 50000.00, so the field's text has to be taken as a number and not passed on
        // as typed.
        settle->securityField()->setText(QStringLiteral("5e4"));
        settle->checkoutButton()->click();

        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        CheckoutPage *till = nullptr;
        // The page is fetched and assigned inside the wait, so the pointer is set by the try that
        // succeeds.
        QTRY_VERIFY((till = qobject_cast<CheckoutPage *>(currentPage())));
        QTRY_VERIFY(till->till().handOver());
        QStringList lines;
        for (QLabel *label : till->cartPanel()->findChildren<QLabel *>())
            lines << label->text();
        // 68500 of fees less 50000 of security leaves 18500 to collect.
        QVERIFY2(lines.contains(QStringLiteral("Security applied: KES 50000.00 · Collect now: KES 18500.00")),
                 qPrintable(lines.join(u'|')));
        till_probe::clickComplete(till);

        // Nothing is clicked to go back: completing the sale has to return the shell to the desk
        // by itself.
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->currentPageKey(), QStringLiteral("Rentals & hire"), 10000);
        const Json closed = contract(id);
        QCOMPARE(json::textAt(closed, "status"), QStringLiteral("closed"));
        QCOMPARE(json::textAt(closed, "deposit_balance"), QStringLiteral("0.00"));
        const Json sale = m_till->postedSales().last();
        QCOMPARE(json::textAt(sale, "rental_contract"), id);
        // Compared as text, so the order of the keys counts as well as their values. Only the
        // first payment is checked here.
        QCOMPARE(json::toText(json::at(sale, "payments").at(0)), QStringLiteral(R"({"method":"deposit","amount":"50000.00"})"));
        // Back at the desk, whose active list no longer holds the settled hire.
        auto *again = qobject_cast<RentalDeskPage *>(currentPage());
        QVERIFY(again);
        // Waits for at least one card, because on an empty list the check that the hire is gone
        // would pass without proving anything.
        QTRY_VERIFY(!again->desk().loading() && !cards(again->listView()).isEmpty());
        QVERIFY(!card(again->listView(), reference));
    }

    void containersDeskOpensFromTheTillAndUsesItsShift()
    {
        CheckoutPage *till = m_till->openTill();
        QTest::mouseClick(till->cartPanel()->returnablesButton(), Qt::LeftButton);
        QVERIFY(till->showsReturnables());
        ReturnableDeskPage *desk = till->returnablesPage()->desk();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && !cards(desk->listView()).isEmpty());
        QCOMPARE(desk->desk().inputs().shift, session().shift());

        // The sample's reserved loan of four water bottles takes its 1200 of security in cash.
        DeskCard *reserved = nullptr;
        for (DeskCard *entry : cards(desk->listView())) {
            if (button(entry, QStringLiteral("Issue containers")))
                reserved = entry;
        }
        QVERIFY(reserved);
        // Stands in for the form the button opens: whatever fields and title it is given, it
        // returns the same cash receipt of 1200, which is 300 for each of the four bottles.
        business_action_form_seam::setAnswerer([](const QList<ActionField> &, const QString &) -> std::optional<Json> {
            return Json{{"amount", "1200"}, {"method", "cash"}, {"reference", ""}};
        });
        button(reserved, QStringLiteral("Receive security"))->click();
        // The cards are searched again on each try instead of using the earlier pointer, so the
        // check does not depend on that card outliving a refresh of the list.
        QTRY_VERIFY(!desk->desk().busy() && ([&] {
            for (DeskCard *entry : cards(desk->listView())) {
                if (entry->findChildren<QLabel *>().at(2)->text().endsWith(QStringLiteral("Security held 1200.00")))
                    return true;
            }
            return false;
        }()));
        QVERIFY(!desk->listView()->errorLabel()->isVisible());

        QTest::mouseClick(till->returnablesPage()->backButton(), Qt::LeftButton);
        QVERIFY(!till->showsReturnables());
        // The desk goes away after the till leaves the containers view, possibly a little later,
        // hence the wait. The desk pointer taken above must not be used from here on.
        QTRY_VERIFY(!till->returnablesPage()->desk());
    }
};

QTEST_MAIN(RentalSettlementTest)
#include "tst_rental_settlement.moc"
