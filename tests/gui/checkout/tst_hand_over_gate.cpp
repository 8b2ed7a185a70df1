#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QUuid>

#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/checkout/till_catalogue_view.h"
#include "gui/kit/apply_theme.h"
#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The shell's checkout hand-over gate: which records a desk may hand to the till, the copy the
// shell keeps while the record is billed, and the way back to the desk afterwards.
class HandOverGateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    // Declared after m_till so that it is destroyed first: the shell is built on a pointer to the
    // session that the fixture provides.
    std::unique_ptr<Shell> m_shell;

    // Valid only while m_till is set, so use it after init() has built the fixture, and don't keep
    // the reference past a reset of m_till.
    Session &session() { return m_till->session(); }

    // A record of the kind, billing one unit of a stocked product in the given branch.
    Json record(const QString &kind, const QString &id, const QString &branch)
    {
        const Json goods = m_till->stockedGoods();
        Json map = {{"id", json::toStd(id)}, {"reference", "REF-" + json::toStd(id)}, {"customer", nullptr},
                    {"customer_name", "Amina Wafula"}, {"branch", json::toStd(branch)}, {"branch_name", "Main Street"},
                    {"lines", Json::array({{{"product", json::at(goods, "id")}, {"description", "Charge"},
                                            {"quantity", "1"}, {"unit_price", json::at(goods, "selling_price")},
                                            {"tax_rate", json::at(goods, "tax_rate")},
                                            {"tax_inclusive", json::at(goods, "tax_inclusive")}}})}};
        // A record without a kind gets no "_kind" key at all; the tests use that form for the
        // service desk's jobs.
        if (!kind.isEmpty())
            map["_kind"] = json::toStd(kind);
        if (kind == QLatin1String("rental"))
            map["deposit_to_apply"] = "0";
        return map;
    }
    // A quote of the platform's "Monthly gym" offer, handed over as the memberships desk hands
    // it: the platform refuses a sale that names a membership it cannot pay.
    // The stand-in's business keeps Nairobi time: late in a UTC evening its day is already tomorrow.
    static QDate businessToday()
    {
        // Nairobi is three hours ahead of UTC, so 22:30 UTC on the 30th is already 01:30 on the
        // 31st there. A plain UTC date would start the membership a day early between 21:00 and
        // midnight UTC.
        return QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone("Africa/Nairobi")).date();
    }
    // Enrols the first listed customer in the first active offer under a fresh id, then turns the
    // platform's reply into a hand-over record. The id therefore belongs to an enrollment the
    // platform knows, unlike the made-up ids given to record().
    Json membershipQuote()
    {
        const Json offers = m_till->cloudList(QStringLiteral("/api/industry/memberships/offers/?active=true"));
        const Json customers = m_till->cloudList(QStringLiteral("/api/customers/"));
        const Json body = {{"id", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                           {"offer", json::at(offers.at(0), "id")}, {"customer", json::at(customers.at(0), "id")},
                           {"starts_on", json::toStd(businessToday().toString(Qt::ISODate))}};
        Json quote = m_till->cloud("POST", QStringLiteral("/api/industry/memberships/enrollments/"), body).json;
        quote["_kind"] = "membership";
        // The charge line is wrapped in an array to give the same "lines" shape that record()
        // builds.
        quote["lines"] = Json::array({json::at(quote, "charge_line")});
        return quote;
    }
    // Null both when there is no workspace and when another page is on show, so a null result also
    // serves as the check that the till has been left.
    CheckoutPage *tillOnShow()
    {
        return m_shell->workspace() ? qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    // The platform settles the hire agreement a sale names, so a hire is billed only once it
    // is back: the sample's returned agreement in the till's branch.
    QString returnedHire()
    {
        const Json hires = m_till->cloud("GET", QStringLiteral("/api/industry/rentals/contracts/?active=true")).json;
        for (const Json &hire : json::at(hires, "results")) {
            if (json::textAt(hire, "status") == QLatin1String("returned")
                && json::textAt(hire, "branch") == *session().branch())
                return json::textAt(hire, "id");
        }
        // An empty id means no hire matched; billingReturnsToTheDesk() checks for it before
        // handing anything over.
        return QString();
    }
    QString mainBranch()
    {
        return json::textAt(session().branches()[0], "id");
    }

private Q_SLOTS:
    // The shell shows the pages the application registers.
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    // One stand-in and one opened business for the whole program, reset between functions.
    void init()
    {
        if (m_till && !m_till->reset()) {
            qWarning("The shared till could not be reset (%s); starting afresh.", qPrintable(m_till->failure()));
            m_till.reset();
        }
        // Reached on the first function, after a failed reset, and after a failed test, since
        // cleanup() then discards the fixture.
        if (!m_till) {
            m_till = std::make_unique<TillFixture>();
            QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
        }
        // Repeated before each function and ahead of the shell, so the shell starts on a session
        // whose desks are already switched on.
        QVERIFY(m_till->useModules({QStringLiteral("job_cards"), QStringLiteral("hospitality"),
                                    QStringLiteral("rentals"), QStringLiteral("memberships"),
                                    QStringLiteral("accommodation"), QStringLiteral("quotations")}));
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 720);
        m_shell->show();
    }
    void cleanup()
    {
        // Waits for a checkout still in progress, so that the shell and its pages are not
        // destroyed underneath it.
        QTRY_VERIFY(!session().checkoutBusy());
        m_shell.reset();
        // A failed check returns from its function at once and can skip that function's own
        // tidying, such as clearing a platform fault, so the fixture is not reused.
        if (QTest::currentTestFailed())
            m_till.reset();  // the next function starts afresh
    }
    void cleanupTestCase() { m_till.reset(); }

    void refusalLeavesTheDeskAsItWas_data()
    {
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("otherBranch");
        QTest::addColumn<QString>("message");
        // The end of each message follows the kind: a job without a kind, "hire" for a rental,
        // "order" for dining. The branch is "Main Street" in all rows because record() writes that
        // name whichever branch id it is given.
        QTest::newRow("no shift open") << "Service desk" << "" << false << false
                                       << "Open a shift in Main Street before billing this job.";
        QTest::newRow("shift in another branch") << "Rentals & hire" << "rental" << true << true
                                                 << "Open a shift in Main Street before settling this hire.";
        QTest::newRow("no shift, table order") << "Tables & kitchen" << "dining" << false << false
                                               << "Open a shift in Main Street before billing this order.";
    }
    void refusalLeavesTheDeskAsItWas()
    {
        QFETCH(QString, desk);
        QFETCH(QString, kind);
        QFETCH(bool, shift);
        QFETCH(bool, otherBranch);
        QFETCH(QString, message);
        if (shift)
            QVERIFY(m_till->openShift());
        // The other-branch row needs a business with at least two branches; the remaining rows use
        // the session's current branch.
        const QString documentBranch =
            otherBranch ? json::textAt(session().branches()[1], "id") : *session().branch();
        m_shell->openPage(desk);
        QCOMPARE(m_shell->currentPageKey(), desk);
        m_shell->handOver(record(kind, QStringLiteral("r-1"), documentBranch));
        // Compares the whole list, so a second message would fail the test as much as different
        // wording.
        QCOMPARE(till_probe::messages(m_shell.get()), QStringList{message});
        QCOMPARE(m_shell->currentPageKey(), desk);
        QVERIFY(!m_shell->heldHandOver());
    }

    void acceptedRecordOpensATillOnAStampedCopy()
    {
        QVERIFY(m_till->openShift());
        m_shell->openPage(QStringLiteral("Service desk"));
        const Json map = record(QString(), QStringLiteral("job-1"), *session().branch());
        m_shell->handOver(map);
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        // Falls back to an empty Json when nothing is held, so the comparisons below fail cleanly
        // instead of reading an empty optional.
        const Json held = m_shell->heldHandOver().value_or(Json());
        QCOMPARE(json::textAt(held, "_session_user"), session().userId());
        QCOMPARE(json::textAt(held, "_business"), json::textAt(*session().selected(), "id"));
        // The stamp is on the shell's copy only; the record the desk passed in stays unmarked.
        QVERIFY(!map.contains("_session_user"));
        CheckoutPage *page = tillOnShow();
        QVERIFY(page);
        QVERIFY(page->till().handOver());
        QCOMPARE(page->till().handOver()->billingLine(), QStringLiteral("Billing REF-job-1 · Amina Wafula"));
        QCOMPARE(page->till().cart().size(), 1);

        // leaving the till keeps the record: the till shows it again
        m_shell->openPage(QStringLiteral("products"));
        QVERIFY(!tillOnShow());
        m_shell->openPage(QStringLiteral("Checkout"));
        QVERIFY(tillOnShow() && tillOnShow()->till().handOver());
        QCOMPARE(tillOnShow()->till().handOver()->id(), QStringLiteral("job-1"));
    }

    void billingReturnsToTheDesk_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QString>("linkKey");
        // The last column is the field of the posted sale that must carry the record's id:
        // "work_order" for a job card, "rental_contract" for a hire.
        QTest::newRow("job card") << "" << "Service desk" << "work_order";
        QTest::newRow("table order") << "dining" << "Tables & kitchen" << "dining_order";
        QTest::newRow("hire") << "rental" << "Rentals & hire" << "rental_contract";
        QTest::newRow("membership") << "membership" << "Memberships" << "membership_enrollment";
        QTest::newRow("room stay") << "accommodation" << "Rooms & accommodation" << "accommodation_stay";
        QTest::newRow("quotation") << "quotation" << "Quotations" << "quotation";
    }
    void billingReturnsToTheDesk()
    {
        QFETCH(QString, kind);
        QFETCH(QString, desk);
        QFETCH(QString, linkKey);
        QVERIFY(m_till->openShift());
        // Only a hire needs an id the platform already holds. The membership row ignores this
        // value, as membershipQuote() makes its own id.
        const QString id = kind == QLatin1String("rental") ? returnedHire() : QStringLiteral("doc-9");
        QVERIFY(!id.isEmpty());
        // Starts away from the desk, so ending up there can only come from the desk named in
        // handOver(), not from the page that was open before.
        m_shell->openPage(QStringLiteral("Dashboard"));
        const Json map = kind == QLatin1String("membership") ? membershipQuote() : record(kind, id, *session().branch());
        m_shell->handOver(map, desk);
        CheckoutPage *page = tillOnShow();
        QVERIFY(page);
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_shell->currentPageKey(), desk);
        QVERIFY(!m_shell->heldHandOver());
        QCOMPARE(m_till->receipts.size(), 1);
        // For the table order row this reads "dining_order" from the first posted sale and expects
        // "doc-9". The expected id is taken from the map because a membership's id is generated.
        QCOMPARE(json::textAt(m_till->postedSales().first(), linkKey.toUtf8().constData()), json::textAt(map, "id"));
        m_shell->openPage(QStringLiteral("Checkout"));
        QVERIFY(tillOnShow() && !tillOnShow()->till().handOver());
    }

    void laterRecordReplacesTheEarlierOne()
    {
        QVERIFY(m_till->openShift());
        // The first record names its desk, the second leaves it to the page that is open.
        // Returning to "Tables & kitchen" thus shows that the desk to go back to was replaced
        // together with the record.
        m_shell->handOver(record(QStringLiteral("rental"), QStringLiteral("hire-A"), *session().branch()),
                          QStringLiteral("Rentals & hire"));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        m_shell->handOver(record(QStringLiteral("dining"), QStringLiteral("order-B"), *session().branch()));
        CheckoutPage *page = tillOnShow();
        QCOMPARE(page->till().handOver()->id(), QStringLiteral("order-B"));
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Tables & kitchen"));
    }

    void failedRefreshAfterTheSaleStillReturnsToTheDesk()
    {
        // The sale is recorded, then the Session's reload of the stock fails: the record is billed
        // all the same, so the shell drops it (the till must not offer it again) and shows why the
        // lists are stale.
        QVERIFY(m_till->openShift());
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        m_shell->handOver(record(QStringLiteral("dining"), QStringLiteral("order-C"), *session().branch()));
        CheckoutPage *page = tillOnShow();
        QVERIFY(page);
        // Set only once the till is on show, so opening the shift and the page still load normally
        // and the failure falls on the reload after the sale.
        QVERIFY(m_till->platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/stock/"), QStringLiteral("status"),
                                            {{"status", 500}, {"count", 0}}));
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Tables & kitchen"));
        QVERIFY(!m_shell->heldHandOver());
        // Searches the joined messages for the fixed opening words, since the reason that follows
        // them is not pinned down here.
        QTRY_VERIFY(till_probe::messages(m_shell.get()).join(QLatin1Char('|')).contains(QStringLiteral("Sale saved. Refresh failed: ")));
        // Cleared before the till is opened again, so that page loads from a platform that
        // answers.
        QVERIFY(m_till->platform().clearFaults());
        m_shell->openPage(QStringLiteral("Checkout"));
        QVERIFY(tillOnShow() && !tillOnShow()->till().handOver());
    }

    void anotherBusinessDropsTheRecord()
    {
        QVERIFY(m_till->openShift());
        m_shell->handOver(record(QString(), QStringLiteral("job-2"), *session().branch()), QStringLiteral("Service desk"));
        QVERIFY(m_shell->heldHandOver());
        // Copied while the business is still selected, because the same one is chosen again below.
        const Json business = *session().selected();
        session().clearBusiness(false);
        // Checked before any business is selected again: clearing alone must drop the record.
        // Going back to the very same business must not revive it, even though the stamped
        // business would match.
        QVERIFY(!m_shell->heldHandOver());
        SessionFixture::selectBusiness(session(), business);
        session().notify();
        m_shell->openPage(QStringLiteral("Checkout"));
        QVERIFY(tillOnShow() && !tillOnShow()->till().handOver());
    }
};

// Supplies main() with a QApplication and runs the private slots. The .moc include after it is
// needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(HandOverGateTest)
#include "tst_hand_over_gate.moc"
