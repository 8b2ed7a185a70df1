#include <QTest>

#include <memory>

#include "base/hospitality/dining_desk.h"
#include "base/hospitality/dining_order_form.h"
#include "base/hospitality/remainder_form.h"
#include "base/hospitality/table_form.h"
#include "base/net/api.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

// The tables and kitchen desk against the stand-in platform: what a load shows, status changes,
// the waiters of the branch chosen last, and the forms whose retries resend the very request
// that may already have been done.
class DiningDeskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;
    // Id of the first branch of the opened business, read once in initTestCase() for the tests
    // that need a real branch.
    QString m_branch;

    Session &session() { return m_fixture->session(); }
    StandinPlatform &platform() { return m_fixture->platform(); }
    std::shared_ptr<Api> api() { return session().api(); }

    // Asks the platform directly and not through the desk, so a check on the result does not rest
    // on what the desk believes.
    Json ordersOf(const QString &status)
    {
        return *outcomeOf(api()->list(QStringLiteral("/api/industry/dining/orders/?status=") + status)).value;
    }
    // Goes through the statuses one request at a time and stops at the first match, so an order is
    // still found after a test has moved it on to another status. Gives a null Json when no listed
    // status has the reference.
    Json orderByReference(const QString &reference)
    {
        for (const char *status : {"kitchen", "preparing", "ready", "served", "billed", "cancelled"}) {
            for (const Json &order : ordersOf(QString::fromLatin1(status))) {
                if (json::textAt(order, "reference") == reference)
                    return order;
            }
        }
        return Json();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_fixture = std::make_unique<SessionFixture>();
        // The order of these steps matters: signing in needs the running platform, opening the
        // business needs the sign-in, and the branches are read from the opened session.
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        QVERIFY2(m_fixture->signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture->failure()));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Lakeside Cafe")), qPrintable(m_fixture->failure()));
        m_branch = json::textAt(session().branches().at(0), "id");
    }
    void init()
    {
        QVERIFY(platform().clearFaults());
        // The retry tests compare the first and last posted bodies, or count them, so requests
        // left over from an earlier test would spoil the result.
        QVERIFY(platform().clearRequests());
    }

    void loadShowsTheChosenStatus()
    {
        DiningDesk desk(api(), &session(), QStringLiteral("administrator"), {});
        QVERIFY(outcomeOf(desk.load()).succeeded());
        QVERIFY(!desk.loading());
        // Qt Test runs the slots in the order they are declared. The table made by
        // newTableIsMadeOnceAfterALostReply comes after this count of ten, and placing that test
        // earlier would change it.
        QCOMPARE(desk.tables().size(), std::size_t(10));
        QVERIFY(desk.access().any(QStringLiteral("hospitality")));
        // With no status chosen the list leaves the billed orders out; the part below has to
        // choose "billed" to see them.
        for (const Json &order : desk.orders())
            QVERIFY(json::textAt(order, "status") != QLatin1String("billed"));

        QVERIFY(outcomeOf(desk.chooseStatus(QStringLiteral("billed"))).succeeded());
        QVERIFY(!desk.orders().empty());
        for (const Json &order : desk.orders())
            QCOMPARE(json::textAt(order, "status"), QStringLiteral("billed"));
        // The last recorded address shows that the filter is sent to the platform and not just
        // applied to orders already loaded.
        QCOMPARE(platform().requests(QStringLiteral("/api/industry/dining/orders/")).back().value("path", std::string()),
                 std::string("/api/industry/dining/orders/?status=billed"));
    }

    void failedLoadKeepsWhatWasShown()
    {
        DiningDesk desk(api(), &session(), QStringLiteral("administrator"), {});
        QVERIFY(outcomeOf(desk.load()).succeeded());
        const std::size_t shown = desk.orders().size();
        // Just the tables request is made to fail, so one failing part of a load is enough to
        // produce the error text.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/dining/tables/"),
                                    QStringLiteral("html502"), {{"count", 0}}));
        // The load itself still completes: the failure ends up in error() and is not thrown to the
        // caller. The caller has to look there to notice it.
        QVERIFY(outcomeOf(desk.load()).succeeded());
        QCOMPARE(desk.orders().size(), shown);
        QVERIFY2(desk.error().contains(QStringLiteral("Error 502")), qPrintable(desk.error()));
        QVERIFY(platform().clearFaults());
        // A later good load must also remove the old error text, or the desk would go on showing a
        // failure that is over.
        QVERIFY(outcomeOf(desk.load()).succeeded());
        QVERIFY(desk.error().isEmpty());
    }

    void statusChangeIsRefusedOnAStaleOrder()
    {
        DiningDesk desk(api(), &session(), QStringLiteral("administrator"), {});
        Json order = orderByReference(QStringLiteral("DO-0003"));
        QCOMPARE(json::textAt(order, "status"), QStringLiteral("preparing"));
        Json stale = order;
        // One less than the current revision stands for an order that was read before somebody
        // else's change.
        stale["revision"] = order.at("revision").get<int>() - 1;
        QVERIFY(outcomeOf(desk.changeStatus(stale, QStringLiteral("ready"), QString())).succeeded());
        QVERIFY2(desk.error().contains(QStringLiteral("changed by someone else")), qPrintable(desk.error()));
        // The same order with its true revision is accepted, which also shows that the refused
        // attempt did not alter it.
        QVERIFY(outcomeOf(desk.changeStatus(order, QStringLiteral("ready"), QString())).succeeded());
        QVERIFY(desk.error().isEmpty());
        QCOMPARE(json::textAt(orderByReference(QStringLiteral("DO-0003")), "status"), QStringLiteral("ready"));
    }

    void waitersAreThoseOfTheBranchChosenLast()
    {
        DiningOrderForm form(api(), &session(), {});
        QVERIFY(outcomeOf(form.load()).succeeded());
        QCOMPARE(form.branches().size(), std::size_t(1));
        // The first branch's waiters come late; a second branch is chosen meanwhile.
        QVERIFY(platform().setFault(QStringLiteral("GET"), QStringLiteral("/api/industry/dining/waiters/"),
                                    QStringLiteral("delay"), {{"match", "prefix"}, {"ms", 600}, {"count", 1}}));
        // A QCoro task starts running at once, so the delayed request is already on its way when
        // the second branch is chosen. The task is kept in order to be awaited below.
        QCoro::Task<> first = form.chooseBranch(m_branch);
        QVERIFY(outcomeOf(form.chooseBranch(QStringLiteral("another-branch"))).succeeded());
        QVERIFY(form.waiters().empty());
        // Waits until the late reply for the first branch has been dealt with. It must change
        // neither the branch nor its waiters, and the loading mark must be off as well.
        QVERIFY(outcomeOf(std::move(first)).succeeded());
        QCOMPARE(form.branch().value_or(QString()), QStringLiteral("another-branch"));
        QVERIFY(form.waiters().empty());
        QVERIFY(!form.waitersLoading());

        // Two waiters: none is chosen for the user.
        QVERIFY(outcomeOf(form.chooseBranch(m_branch)).succeeded());
        QCOMPARE(form.waiters().size(), std::size_t(2));
        QVERIFY(!form.waiter());
    }

    void newOrderRetrySendsTheSameOrderOnce()
    {
        DiningOrderForm form(api(), &session(), {});
        QVERIFY(outcomeOf(form.load()).succeeded());
        QVERIFY(outcomeOf(form.chooseBranch(m_branch)).succeeded());
        // A refused save gives false. The default of true makes the check fail as well when the
        // call threw and there is no value at all.
        QVERIFY(!outcomeOf(form.save()).value.value_or(true));
        QCOMPARE(form.error(), QStringLiteral("Choose branch, waiter and a table for dine-in."));
        // A refusal by the form's own checks freezes nothing, so the choices made next still reach
        // the following save.
        QVERIFY(!form.frozenBody());

        form.chooseWaiter(json::textAt(form.waiters().at(0), "id"));
        // Takeaway needs no table, so the next refusal is about the menu item; the body sent later
        // carries a null table.
        form.chooseMode(QStringLiteral("takeaway"));
        QVERIFY(!outcomeOf(form.save()).value.value_or(true));
        QCOMPARE(form.error(), QStringLiteral("Choose every menu item."));
        QString chapati;
        for (const CompactRecord product : form.products()) {
            if (product.text("name") == QLatin1String("Chapati"))
                chapati = product.id();
        }
        form.chooseProduct(0, chapati);
        // Choosing the product also fills in the line's price, which the test never types.
        QCOMPARE(form.lines().at(0).unitPrice, QStringLiteral("50.00"));
        form.setQuantity(0, QStringLiteral("3"));

        // The platform records the order but the reply is lost: the body is kept and locked.
        const std::size_t before = ordersOf(QStringLiteral("kitchen")).size();
        // A count of 0 keeps the fault in place until clearFaults(), whereas the tests that use a
        // count of 1 let the following request through.
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/dining/orders/"),
                                    QStringLiteral("commit_then_drop"), {{"count", 0}}));
        QVERIFY(!outcomeOf(form.save()).value.value_or(true));
        QVERIFY(form.locked());
        QCOMPARE(form.mainButtonText(), QStringLiteral("Retry same order"));
        QVERIFY2(form.error().endsWith(QStringLiteral("\nRetry preserves the submitted order. Close and reopen to change its details.")),
                 qPrintable(form.error()));
        form.setQuantity(0, QStringLiteral("9"));  // a locked form would not show this edit

        QVERIFY(platform().clearFaults());
        QVERIFY(outcomeOf(form.save()).value.value_or(false));
        const QStringList bodies = platform().postedBodies(QStringLiteral("/api/industry/dining/orders/"));
        // The number of posts is left open. What counts is that the last body equals the first,
        // with quantity 3 and not the 9 typed afterwards.
        QVERIFY(bodies.size() >= 2);
        QCOMPARE(bodies.last(), bodies.first());
        QVERIFY(bodies.first().contains(QStringLiteral("\"table\":null")));
        QVERIFY(bodies.first().contains(QStringLiteral("\"quantity\":\"3\"")));
        // The order was already recorded when the first reply was lost, so one more order in the
        // kitchen means the retry did not make a second.
        QCOMPARE(ordersOf(QStringLiteral("kitchen")).size(), before + 1);
    }

    void writeOffRetryKeepsItsOperation()
    {
        const Json served = orderByReference(QStringLiteral("DO-0006"));
        // With false the form is the stock write-off, as its button text and the discard address
        // below show.
        RemainderForm form(api(), served, false);
        QCOMPARE(form.write()->buttonText(), QStringLiteral("Confirm stock write-off"));
        // A reason of blanks counts as empty. The form refuses it without sending anything: the
        // two bodies counted at the end are those of the failed attempt and its retry.
        QVERIFY(!outcomeOf(form.confirm(QStringLiteral("   "))).value.value_or(true));
        QCOMPARE(form.write()->error().value_or(QString()), QStringLiteral("Enter a reason."));
        QVERIFY(!form.write()->locked());

        const QString path = QStringLiteral("/api/industry/dining/orders/%1/discard/").arg(json::textAt(served, "id"));
        // A 503 leaves it open whether the write-off was done, so the form locks instead of
        // returning to editing. The count of 1 lets the retry through.
        QVERIFY(platform().setFault(QStringLiteral("POST"), path, QStringLiteral("status"), {{"status", 503}, {"count", 1}}));
        QVERIFY(!outcomeOf(form.confirm(QStringLiteral(" Dropped tray "))).value.value_or(true));
        QVERIFY(form.write()->locked());
        QCOMPARE(form.write()->buttonText(), QStringLiteral("Retry same request"));
        QVERIFY(form.write()->error().value_or(QString()).endsWith(QStringLiteral("\nRetry preserves this write-off request.")));
        // The reason given here is ignored because the form is locked: both bodies say "Dropped
        // tray", trimmed, and carry the same operation id.
        QVERIFY(outcomeOf(form.confirm(QStringLiteral("another reason"))).value.value_or(false));

        const QStringList bodies = platform().postedBodies(path);
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.at(1), bodies.at(0));
        QVERIFY(bodies.at(0).contains(form.operationId()));
        QVERIFY(bodies.at(0).contains(QStringLiteral("\"reason\":\"Dropped tray\"")));
        // Writing off what was left unpaid moves the served order on to billed.
        QCOMPARE(json::textAt(orderByReference(QStringLiteral("DO-0006")), "status"), QStringLiteral("billed"));
    }

    void newTableIsMadeOnceAfterALostReply()
    {
        TableForm form(api());
        const auto count = [&] { return outcomeOf(api()->list(QStringLiteral("/api/industry/dining/tables/"))).value->size(); };
        const std::size_t before = count();
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/industry/dining/tables/"),
                                    QStringLiteral("commit_then_drop"), {{"count", 0}}));
        QVERIFY(!outcomeOf(form.save(m_branch, QStringLiteral("Terrace 1"), QStringLiteral("4"))).value.value_or(true));
        QCOMPARE(form.write()->buttonText(), QStringLiteral("Retry same request"));
        QVERIFY(platform().clearFaults());
        // The new name and the empty seats would make a different table, but the locked form sends
        // its first body again, including the table id it chose at the start.
        QVERIFY(outcomeOf(form.save(m_branch, QStringLiteral("changed"), QString())).value.value_or(false));
        QCOMPARE(count(), before + 1);
        const QStringList bodies = platform().postedBodies(QStringLiteral("/api/industry/dining/tables/"));
        QCOMPARE(bodies.last(), bodies.first());
        QVERIFY(bodies.first().contains(form.tableId()));
    }
};

QTEST_GUILESS_MAIN(DiningDeskTest)
#include "tst_dining_desk.moc"
