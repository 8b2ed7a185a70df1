#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ctime>

#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/memberships/membership_desk_page.h"
#include "gui/memberships/membership_form.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/record_picker_choice.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// A membership sold from the "Memberships" page of the running shell, as a cashier does it:
// quote a term, "Pay & activate" refused without a shift in the branch, accepted with one; the
// till bills the term, the shell returns to the desk, the term is active and the member is
// checked in.
class MembershipCheckoutTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_till->session(); }
    MembershipDeskPage *desk() const
    {
        return m_shell->workspace() ? qobject_cast<MembershipDeskPage *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    Json term(const QString &id) const
    {
        for (const Json &record : desk()->desk().list().records()) {
            if (json::textAt(record, "id") == id)
                return record;
        }
        return Json();
    }
    // The card of a term, known by its reference line.
    QWidget *cardOf(const Json &record) const
    {
        const QString reference = json::textAt(record, "reference") + QStringLiteral(" · Fee");
        for (QWidget *card : desk()->listView()->cards()) {
            for (const QLabel *label : card->findChildren<QLabel *>()) {
                if (label->text().startsWith(reference))
                    return card;
            }
        }
        return nullptr;
    }
    static QPushButton *button(QWidget *card, const QString &name)
    {
        for (QPushButton *candidate : card->findChildren<QPushButton *>()) {
            if (candidate->accessibleName() == name)
                return candidate;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        registerApplicationPages(pageRegistry());
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 720);
        m_shell->show();
    }
    void cleanupTestCase()
    {
        QTRY_VERIFY(!session().checkoutBusy());
        m_shell.reset();
        m_till.reset();
    }

    void quotePayAtTheTillAndCheckIn()
    {
        m_shell->openPage(QStringLiteral("Memberships"));
        QVERIFY(desk());
        QTRY_VERIFY(!desk()->desk().list().busy());

        // Quote "Monthly gym" for a customer, starting today.
        desk()->enroll();
        QTRY_VERIFY(openMembershipForm());
        DeskWriteDialog *form = openMembershipForm();
        QComboBox *offer = form->findChild<QComboBox *>();
        offer->setCurrentIndex(offer->findText(QStringLiteral("Monthly gym"), Qt::MatchStartsWith));
        auto *customerChoice = form->findChild<SearchableRecordPicker *>();
        QVERIFY(customerChoice && chooseInPicker(customerChoice, customerChoice->records()[7].id()));
        const QString customer = customerChoice->shownText();
        form->press();
        QTRY_VERIFY(!openMembershipForm());
        // The desk reloads once the session refresh after the dialog is done.
        const auto quoted = [this, &customer] {
            for (const Json &record : desk()->desk().list().records()) {
                if (json::textAt(record, "status") == QLatin1String("pending")
                    && json::textAt(record, "customer_name") == customer)
                    return record;
            }
            return Json();
        };
        QTRY_VERIFY(!quoted().is_null());
        const Json quote = quoted();
        const QString id = json::textAt(quote, "id");

        // No shift yet: the shell refuses and the desk stays.
        QPushButton *pay = button(cardOf(quote), QStringLiteral("Pay & activate"));
        QVERIFY(pay);
        pay->click();
        QCOMPARE(till_probe::messages(m_shell.get()).last(),
                 QStringLiteral("Open a shift in Main Street before taking membership payment."));
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Memberships"));

        // With a shift in Main Street the till bills the term and the shell comes back.
        QVERIFY(m_till->openShift());
        QTRY_VERIFY(desk() && !desk()->desk().list().busy());
        button(cardOf(term(id)), QStringLiteral("Pay & activate"))->click();
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        auto *till = qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage());
        QVERIFY(till);
        till_probe::clickComplete(till);
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Memberships"));
        QCOMPARE(json::textAt(m_till->postedSales().last(), "membership_enrollment"), id);
        QTRY_VERIFY(desk() && !desk()->desk().list().busy() && !term(id).is_null());
        QCOMPARE(json::textAt(term(id), "status"), QStringLiteral("active"));
        QCOMPARE(json::textAt(term(id), "effective_status"), QStringLiteral("active"));

        // Check the member in.
        QPushButton *checkIn = button(cardOf(term(id)), QStringLiteral("Check in"));
        QVERIFY(checkIn);
        checkIn->click();
        QTRY_VERIFY(openMembershipForm());
        QCOMPARE(openMembershipForm()->windowTitle(), QStringLiteral("Record member check-in"));
        openMembershipForm()->press();
        QTRY_VERIFY(!openMembershipForm());
        QTRY_VERIFY(desk() && !desk()->desk().list().busy() && !json::textAt(term(id), "open_visit").isEmpty());
        QVERIFY(!button(cardOf(term(id)), QStringLiteral("Check in")));
    }
};

QTEST_MAIN(MembershipCheckoutTest)
#include "tst_membership_checkout.moc"
