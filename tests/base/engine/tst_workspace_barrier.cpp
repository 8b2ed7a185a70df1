/*
 * Checks that WorkspaceBarrier runs replacements one at a time and that wait returns when none is
 * running or its limit has passed. Gate supplies an action that stays suspended until the test
 * opens it, so the test decides when a replacement ends and whether it fails.
 */
#include <QTest>

#include <qcoro/qcorosignal.h>

#include "base/util/describe.h"
#include "base/engine/workspace_barrier.h"
#include "support/http_test_task.h"
#include "support/manual_clock.h"

using namespace std::chrono_literals;

namespace {

// An action that runs until the test opens its gate.
class Gate : public QObject {
    Q_OBJECT
public:
    // The name is taken by value because it is needed after the suspension; log is a reference and
    // must outlive the task. The action has to be waiting already when open is called, since an
    // earlier signal would be missed.
    QCoro::Task<> pass(QString name, QStringList &log)
    {
        log.append(name + QStringLiteral(" started"));
        co_await qCoro(this, &Gate::opened);
        log.append(name + QStringLiteral(" ended"));
        if (m_fail)
            throw AppError(QStringLiteral("upload refused"));
    }
    void open(bool fail = false)
    {
        // Set before the signal, because the resumed action reads it.
        m_fail = fail;
        Q_EMIT opened();
    }

Q_SIGNALS:
    void opened();

private:
    bool m_fail = false;
};

}  // namespace

class WorkspaceBarrierTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void replacementsRunOneAfterTheOther()
    {
        WorkspaceBarrier barrier;
        Gate first;
        Gate second;
        QStringList log;
        QCoro::Task<> a = barrier.run([&] { return first.pass(QStringLiteral("first"), log); });
        QCoro::Task<> b = barrier.run([&] { return second.pass(QStringLiteral("second"), log); });
        // The first action starts within run itself, while the second has not even been called.
        QCOMPARE(log, QStringList{QStringLiteral("first started")});
        first.open(true);  // a failed replacement frees the barrier too
        QTRY_COMPARE(log, (QStringList{QStringLiteral("first started"), QStringLiteral("first ended"),
                                   QStringLiteral("second started")}));
        QVERIFY(barrier.isBusy());
        second.open();
        QTRY_VERIFY(!barrier.isBusy());
        // The failure goes to the caller of the first run only; the second is unaffected.
        QCOMPARE(describe(QCoro::waitFor(captureOutcome(std::move(a))).failure), QStringLiteral("upload refused"));
        QVERIFY(QCoro::waitFor(captureOutcome(std::move(b))).succeeded());
    }

    void waitReturnsOnlyWhenNoReplacementRuns()
    {
        WorkspaceBarrier barrier;
        QVERIFY(outcomeOf(barrier.wait()).succeeded());  // free: at once

        Gate gate;
        QStringList log;
        QCoro::Task<> running = barrier.run([&] { return gate.pass(QStringLiteral("upload"), log); });
        bool waited = false;
        auto waiting = [](WorkspaceBarrier &target, bool &done) -> QCoro::Task<> {
            co_await target.wait();
            done = true;
        };
        QCoro::Task<> waiter = waiting(barrier, waited);
        QCoreApplication::processEvents();  // anything already due has run
        QVERIFY(!waited);
        gate.open();
        QTRY_VERIFY(waited);
        QCoro::waitFor(std::move(waiter));
        QCoro::waitFor(std::move(running));
    }

    void waitGivesUpAfterItsLimit()
    {
        ManualClock clock;
        const ManualClock::Installed installed(clock);
        WorkspaceBarrier barrier;
        Gate gate;
        QStringList log;
        QCoro::Task<> running = barrier.run([&] { return gate.pass(QStringLiteral("upload"), log); });
        // 899 s + 1 s reaches the limit of 900 s exactly.
        QCoro::Task<TaskOutcome<std::monostate>> waiter = captureOutcome(barrier.wait(900s));
        clock.advance(899s);
        clock.advance(1s);
        const auto outcome = QCoro::waitFor(std::move(waiter));
        QVERIFY(!outcome.succeeded());
        // Giving up ends only the wait. The replacement keeps the barrier busy until its gate
        // opens.
        QVERIFY(barrier.isBusy());
        gate.open();
        QCoro::waitFor(std::move(running));
    }
};

QTEST_GUILESS_MAIN(WorkspaceBarrierTest)
#include "tst_workspace_barrier.moc"
