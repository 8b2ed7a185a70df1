/*
 * Builds the containers desk page directly, without the shell, over one signed-in session that all
 * the tests share. The usual path is open(), which waits for the first cards, then answer(), which
 * queues the values for coming forms, then a click and a wait until the page is idle and the card
 * shows the new state. Because the platform lives through the whole run, loans made by one test
 * stay there, while cleanup() undoes the page, the answerer, the faults and the list settings.
 */
#include <QLineEdit>
#include <QTest>

#include "base/rentals/returnable_desk_rules.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "base/session/session.h"
#include "gui/records/business_action_form.h"
#include "gui/rentals/returnable_desk_page.h"
#include "support/receipt_fakes.h"
#include "support/session_fixture.h"
#include "support/request_watch.h"
#include "rental_page_probe.h"

using namespace rental_probe;

// The returnable containers desk against the stand-in platform: the custody search, the views,
// a loan from reservation through security, issue and return to its refund, and the statement.
class ReturnableDeskPageTest : public QObject {
    Q_OBJECT
private:
    SessionFixture m_fixture;
    // Registered by address in initTestCase(), so it has to outlive each page that prints through
    // it.
    receipt_fakes::FakePrintService m_printer;
    // The page works with the fixture's session and api pointers; being declared after the
    // fixture, it is destroyed first.
    std::unique_ptr<ReturnableDeskPage> m_page;
    QStringList m_forms;  // the titles of the forms shown, in order

    StandinPlatform &platform() { return m_fixture.platform(); }
    Session &session() { return m_fixture.session(); }

    // Replaces the current page, so pointers from an earlier call are no longer valid. The role is
    // handed to the page as an input and does not change who is signed in.
    ReturnableDeskPage *open(const QString &role = QStringLiteral("administrator"))
    {
        ReturnableDesk::Inputs inputs;
        inputs.session = &session();
        inputs.api = session().api();
        inputs.role = role;
        inputs.describe = describeFunction();
        m_page = std::make_unique<ReturnableDeskPage>(inputs);
        followWorkspaceTheme(m_page.get());
        m_page->resize(1100, 800);
        m_page->show();
        // On failure QTRY_VERIFY runs a bare return, which would not compile in a function that
        // returns a pointer, so it sits in a lambda. A timeout thus ends only the lambda: the
        // failure is recorded, but the page is still returned.
        [&] { QTRY_VERIFY(!m_page->desk().busy() && !cards(m_page->listView()).isEmpty()); }();
        return m_page.get();
    }
    bool idle() const { return m_page && !m_page->desk().busy(); }
    // Answers the next business action forms with these values, in order.
    void answer(QList<Json> values)
    {
        // Shared ownership keeps the queue alive after this method returns, and copies of the
        // lambda all take from the same list.
        auto queue = std::make_shared<QList<Json>>(std::move(values));
        // The title is recorded before the queue is checked, so m_forms also counts a form that
        // finds no answer left and gets nullopt.
        business_action_form_seam::setAnswerer([this, queue](const QList<ActionField> &, const QString &title) -> std::optional<Json> {
            m_forms << title;
            if (queue->isEmpty())
                return std::nullopt;
            return queue->takeFirst();
        });
    }
    // Looks the card up afresh on each call, since a card pointer may not survive the reload that
    // follows a write.
    DeskCard *loanCard(const QString &customer) { return card(m_page->listView(), customer); }

private Q_SLOTS:
    // The order matters: signing in needs the started platform, and opening the business needs the
    // signed-in session.
    void initTestCase()
    {
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        platform::registry().registerPrintService(&m_printer);
    }
    void cleanup()
    {
        m_page.reset();
        m_forms.clear();
        business_action_form_seam::setAnswerer({});
        // Faults and list settings belong to the shared platform. Without these two lines the page
        // size of 2 and the absolute links set by foreignNextAddressIsRefused() would carry over
        // into later tests.
        QVERIFY(platform().clearFaults());
        QVERIFY(platform().changeListSettings(Json{{"next_links", "relative"}, {"page_size", 100}, {"next_base", ""}}));
    }

    void searchGoesAsAFormQuery()
    {
        ReturnableDeskPage *page = open();
        // open() has already loaded the loans once; clearing afterwards makes the first recorded
        // request the one sent by the search.
        QVERIFY(platform().clearRequests());
        page->searchField()->setText(QStringLiteral("  gas cylinder "));
        QTest::keyClick(page->searchField(), Qt::Key_Return);
        QTRY_VERIFY(idle() && !platform().requests(QStringLiteral("/api/industry/returnables/loans/")).empty());
        const Json sent = platform().requests(QStringLiteral("/api/industry/returnables/loans/"));
        // The outer spaces are trimmed and the inner one becomes a plus sign: "  gas cylinder " is
        // sent as gas+cylinder.
        QCOMPARE(json::textAt(sent.at(0), "path"), QStringLiteral("/api/industry/returnables/loans/?q=gas+cylinder"));
        QTRY_VERIFY(!cards(page->listView()).isEmpty());
        for (DeskCard *entry : cards(page->listView()))
            QVERIFY2(entry->title()->text().contains(QStringLiteral("gas cylinder")), qPrintable(entry->title()->text()));
    }

    void viewsAndRolesDecideTheButtons()
    {
        // The session is still the admin's; only the role input differs, so this checks the page's
        // own rules for showing buttons.
        ReturnableDeskPage *page = open(QStringLiteral("employee"));
        QVERIFY(page->headerButton(QStringLiteral("Reserve containers"))->isVisible());
        button(page, QStringLiteral("Container pools"))->click();
        QTRY_VERIFY(!page->searchField()->isVisible());
        QTRY_VERIFY(idle() && card(page->listView(), QStringLiteral("20 L water bottle")));
        QVERIFY(!page->headerButton(QStringLiteral("Register container pool"))->isVisible());
        // An employee sees the pool itself but gets no action on it.
        QVERIFY(buttonNames(card(page->listView(), QStringLiteral("20 L water bottle"))).isEmpty());
        m_page.reset();

        page = open();
        button(page, QStringLiteral("Container pools"))->click();
        QTRY_VERIFY(idle() && card(page->listView(), QStringLiteral("6 kg gas cylinder")));
        QVERIFY(page->headerButton(QStringLiteral("Register container pool"))->isVisible());
        QCOMPARE(card(page->listView(), QStringLiteral("6 kg gas cylinder"))->findChildren<QLabel *>().at(1)->text(),
                 QStringLiteral("Available 20 · Quarantine 0 · Future security 2500.00 each · Inactive"));
    }

    void loanRunsFromReservationToRefund()
    {
        ReturnableDeskPage *page = open();
        // Reads the pools straight from the platform with a sign-in of its own, because the form's
        // answer needs a pool id. The business id is dereferenced, which relies on the business
        // opened in initTestCase().
        const Json pools = json::at(platform()
                                        .request("GET", QStringLiteral("/api/industry/returnables/pools/"), Json(),
                                                 StandinPlatform::authHeaders(json::textAt(platform().signIn("admin", "admin123"), "access"),
                                                                              *session().api()->businessId()))
                                        .json,
                                    "results");
        // Takes the first pool listed, so the test depends on the order of the sample's pools.
        const QString water = json::textAt(pools.at(0), "id");
        // Needs at least 13 customers. The name is what finds the loan's card in all later steps,
        // so this customer should have no other loan in the list.
        const QString customer = session().customers()[12].id();
        const QString name = session().customers()[12].text("name");

        answer({Json{{"pool", json::toStd(water)}, {"customer", json::toStd(customer)}, {"quantity", "2"}}});
        page->headerButton(QStringLiteral("Reserve containers"))->click();
        QTRY_VERIFY(idle() && loanCard(name));
        QCOMPARE(m_forms, QStringList{QStringLiteral("Reserve containers for customer")});

        // Queues the answer before the click, so that it is ready when the form asks. A missing
        // button ends only this lambda: the failure is recorded and the test body runs on to its
        // next wait.
        const auto act = [&](const QString &label, const Json &values) {
            answer({values});
            QPushButton *pressed = button(loanCard(name), label);
            QVERIFY2(pressed, qPrintable(label));
            pressed->click();
        };
        act(QStringLiteral("Receive security"), Json{{"amount", "600"}, {"method", "mpesa"}, {"reference", "QAB12CD34E"}});
        // Each wait looks for the state that the next action starts from, so the steps cannot be
        // reordered or run without the waits.
        QTRY_VERIFY(idle() && loanCard(name) && loanCard(name)->findChildren<QLabel *>().at(2)->text().endsWith(QStringLiteral("Security held 600.00")));
        act(QStringLiteral("Issue containers"), Json{{"reason", "Handed over"}});
        QTRY_VERIFY(idle() && loanCard(name) && button(loanCard(name), QStringLiteral("Receive containers")));
        // Both containers come back at once, so nothing is left to receive and the button must
        // disappear.
        act(QStringLiteral("Receive containers"), Json{{"quantity", "2"}, {"quarantine", true}, {"reason", "One cracked"}});
        QTRY_VERIFY(idle() && loanCard(name) && !button(loanCard(name), QStringLiteral("Receive containers")));
        // Refunds exactly the 600 received, after which the loan must read as closed.
        act(QStringLiteral("Refund released security"), Json{{"amount", "600"}, {"method", "mpesa"}, {"reference", "QAB12CD35F"}});
        QTRY_VERIFY(idle() && loanCard(name) && loanCard(name)->findChildren<QLabel *>().at(1)->text().endsWith(QStringLiteral("closed")));

        button(loanCard(name), QStringLiteral("Custody / security PDF"))->click();
        QTRY_COMPARE(m_printer.jobs.size(), 1);
        QVERIFY(m_printer.jobs.first().name.startsWith(QStringLiteral("TAVOLY_RC-")));
    }

    void fractionalQuantityPostsNothing()
    {
        ReturnableDeskPage *page = open();
        QVERIFY(platform().clearRequests());
        const RequestWatch posts(session().api()->client(), "POST", QStringLiteral("/api/industry/returnables/loans/"));
        // Only the quantity is under test; the pool and customer are dummies that must not reach
        // the platform.
        answer({Json{{"pool", "p"}, {"customer", "c"}, {"quantity", "1.5"}}});
        page->headerButton(QStringLiteral("Reserve containers"))->click();
        // The form's answer is turned into a request at once: none left.
        QTRY_COMPARE(m_forms.size(), 1);
        // Counted only after the form is known to have been shown, so zero means that its answer
        // was turned down and not that the form never opened.
        QCOMPARE(posts.sent(), 0);
    }

    void foreignNextAddressIsRefused()
    {
        // Set before the page opens, because the first list reply already carries the next
        // address, here one on another host.
        QVERIFY(platform().changeListSettings(Json{{"page_size", 2}, {"next_links", "absolute"}, {"next_base", "http://elsewhere.example"}}));
        ReturnableDeskPage *page = open();
        page->listView()->loadMoreButton()->click();
        QTRY_COMPARE(page->listView()->errorLabel()->text(), returnable_desk::InvalidPage);
        // The two cards of the first page stay: the refused step neither adds cards nor clears the
        // list.
        QCOMPARE(cards(page->listView()).size(), 2);
    }
};

QTEST_MAIN(ReturnableDeskPageTest)
#include "tst_returnable_desk_page.moc"
