/*
 * Drives the sync page, and the queue reader on its own, against a scripted cloud whose session
 * keeps its queue in a local store. A typical test queues sales, builds the page from a
 * PageContext, shows it and spins the event loop until the loading text has gone; cards, labels
 * and button are compared after that. Widgets are found by object name, so those names are part of
 * what is tested. Tests that must look at a half-finished state delay a server reply or put a
 * large write in front of the store's reads.
 */
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "gui/kit/message_bar.h"
#include "gui/shell/page_registry.h"
#include "base/session/session.h"
#include "base/store/sync_diagnostics.h"
#include "gui/sync/sync_page.h"
#include "gui/sync/sync_pages.h"
#include "base/store/sync_queue_reader.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"
#include "base/platform/platform_registry.h"
#include "support/http_test_task.h"
#include "support/scripted_cloud_session.h"
#include "support/session_fixture.h"
#include "support/test_http_server.h"

using namespace std::chrono_literals;

namespace {

// The scripted cloud with sales of no lines: the page shows rows, not their contents.
struct ScriptedCloud : ScriptedCloudSession {
    using ScriptedCloudSession::ScriptedCloudSession;

    // Without an error the sale waits as not yet sent; with one it is stored as refused, and its
    // card shows that text. Check the result: a sale that was not stored would otherwise surface
    // later as a puzzling card mismatch.
    bool queue(const QString &id, const std::optional<QString> &error = std::nullopt)
    {
        return enqueue(Json{{"id", json::toStd(id)}, {"lines", Json::array()}}, error);
    }
};

// The context holds a bare pointer to the session, so the session must outlive a page built from
// it. The tests get this by declaring the cloud before the page, as locals are destroyed in
// reverse order.
PageContext contextOf(Session &session)
{
    PageContext context;
    context.session = &session;
    context.api = session.api();
    context.describe = describeFunction();
    return context;
}

// Gives the same empty string for a label that is missing, hidden or blank, so comparing with
// QString() means "the user sees nothing here". isVisibleTo asks about visibility relative to the
// page, which does not depend on the page's own window being shown.
QString textOf(const QWidget &page, const char *name)
{
    const auto *label = page.findChild<QLabel *>(QString::fromLatin1(name));
    return label && label->isVisibleTo(&page) ? label->text() : QString();
}

// The result is null if the page has no button of that name, and the callers use it unchecked.
QPushButton *syncButton(const QWidget &page)
{
    return page.findChild<QPushButton *>(QStringLiteral("sync-button"));
}

// Each card as its title and text.
QStringList cardsOf(const QWidget &page)
{
    // The order is that of the object tree, not of positions on screen, and hidden cards count
    // too. Both labels have to exist in a card, because they are read without a null check.
    QStringList cards;
    for (const QFrame *card : page.findChildren<QFrame *>(QStringLiteral("sync-card"))) {
        cards.append(card->findChild<QLabel *>(QStringLiteral("sync-card-title"))->text() + QStringLiteral(" | ")
                     + card->findChild<QLabel *>(QStringLiteral("sync-card-text"))->text());
    }
    return cards;
}

// A large write that the store's worker takes a while over: the reads issued behind it cannot
// have ended by the time the test looks, however fast the disk.
QCoro::Task<> keepStoreBusy(Session &session)
{
    // The value is one JSON string of 33,554,432 characters. The task is returned unfinished: the
    // caller starts it before the reads it wants held up, keeps it, and later hands it to
    // outcomeOf to see it through.
    return session.local().cache(session.scope(), QStringLiteral("bulk"), Json(std::string(32 * 1024 * 1024, 'x')));
}

// Says that no read is in progress, not that the read went well: a failed one ends the loading
// text too. It relies on textOf giving an empty string for a hidden label.
bool loaded(const QWidget &page)
{
    return textOf(page, "sync-loading").isEmpty();
}

}  // namespace

class SyncPageTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cardTextListsTheLinesThatApply_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");

        QTest::newRow("outbox sale not yet sent") << "{'id':'s-1','payload':{},'error':null}" << "Pending acknowledgement";
        // A stored error takes the place of the "Pending acknowledgement" line; the two do not
        // appear together.
        QTest::newRow("outbox sale refused") << "{'id':'s-2','payload':{},'error':'Duplicate sale.'}"
                                             << "Sync error: Duplicate sale.";
        // In the C++ literal, \\n reaches the JSON parser as an escaped line break, so one
        // diagnostic value gives two lines of text. The error is itself JSON held in a string, and
        // the card shows it as it stands without picking out the detail.
        QTest::newRow("engine row with every line")
            << "{'id':'c1','description':'POST /api/sales/','occurred_at':'2024-05-01T09:00:00Z',"
               "'diagnostic':'before stock k1: product p1, branch b1, quantity 5.000\\ncreated sale s1: receipt R-9, total 120.00',"
               "'error':'{\\\"detail\\\":\\\"Refused.\\\"}'}"
            << "POST /api/sales/\nRecorded: 2024-05-01T09:00:00Z\nbefore stock k1: product p1, branch b1, quantity 5.000\n"
               "created sale s1: receipt R-9, total 120.00\nSync error: {\"detail\":\"Refused.\"}";
        // A null time leaves out the "Recorded:" line, and the absent diagnostic adds no blank
        // line, so two lines remain.
        QTest::newRow("engine row without time or records")
            << "{'id':'c4','description':'PUT /api/customers/x/','occurred_at':null,'error':null}"
            << "PUT /api/customers/x/\nPending acknowledgement";
    }
    void cardTextListsTheLinesThatApply()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        // The rows are written with single quotes to stay readable, and become JSON here. An
        // apostrophe inside a value would be turned into a quote as well and break the parse, so
        // the rows must not contain one.
        item.replace(QLatin1Char('\''), QLatin1Char('"'));
        QCOMPARE(queuedItemText(json::parse(item.toUtf8())), text);
    }

    void emptyQueueShowsTheFixedTextsAndNoCard()
    {
        ScriptedCloud cloud;
        // Set before the page exists, so the page has to take the status from the session when it
        // is built and cannot rely on a later change signal.
        cloud.session->setConnection(true, QStringLiteral("Online — all sales synchronised"));
        SyncPage page(contextOf(*cloud.session));
        page.show();
        QTRY_VERIFY(loaded(page));

        QCOMPARE(textOf(page, "sync-heading"), QStringLiteral("TAVOLY unified sync 0.8.5"));
        QCOMPARE(textOf(page, "sync-status"), QStringLiteral("Online — all sales synchronised"));
        QCOMPARE(textOf(page, "sync-address"),
                 QStringLiteral("Server: ") + cloud.server.baseUrl() + QStringLiteral("\nBusiness ID: b-7"));
        QCOMPARE(textOf(page, "sync-workspace-note"),
                 QStringLiteral("Local workspace ready does not confirm cloud synchronisation. Use the check below "
                                "to upload retained operations and download current data."));
        QCOMPARE(textOf(page, "sync-read-failure"), QString());
        QCOMPARE(syncButton(page)->text(), QStringLiteral("Sync with cloud"));
        QCOMPARE(syncButton(page)->accessibleName(), syncButton(page)->text());
        QVERIFY(syncButton(page)->isEnabled());
        QCOMPARE(textOf(page, "sync-closing-note"),
                 QStringLiteral("Queued transactions retain their original identifiers. A rejected transaction "
                                "requires review; it is never silently discarded."));
        QCOMPARE(cardsOf(page), QStringList());

        // The test sends no notify() of its own here: the page must follow the change through the
        // session, and show "none" in place of the missing id.
        cloud.session->clearBusiness(false);
        QTRY_COMPARE(textOf(page, "sync-address"),
                     QStringLiteral("Server: ") + cloud.server.baseUrl() + QStringLiteral("\nBusiness ID: none"));
    }

    void showsEveryQueuedSaleInOrderWithItsError()
    {
        ScriptedCloud cloud;
        QVERIFY(cloud.queue(QStringLiteral("s-1")));
        QVERIFY(cloud.queue(QStringLiteral("s-2"), QStringLiteral("This sale was already recorded.")));
        QVERIFY(cloud.queue(QStringLiteral("s-3")));
        SyncPage page(contextOf(*cloud.session));
        page.show();
        QTRY_VERIFY(loaded(page));

        QCOMPARE(cardsOf(page), (QStringList{"s-1 | Pending acknowledgement",
                                             "s-2 | Sync error: This sale was already recorded.",
                                             "s-3 | Pending acknowledgement"}));
        const auto cards = page.findChildren<QFrame *>(QStringLiteral("sync-card"));
        QCOMPARE(cards.first()->accessibleName(), QStringLiteral("s-1"));
    }

    void changeOfTheSessionReloadsTheQueueAndKeepsTheOldListMeanwhile()
    {
        ScriptedCloud cloud;
        QVERIFY(cloud.queue(QStringLiteral("s-1")));
        SyncPage page(contextOf(*cloud.session));
        page.show();
        QTRY_VERIFY(loaded(page));
        QCOMPARE(cardsOf(page), QStringList{"s-1 | Pending acknowledgement"});

        // Queued before the large write starts. Afterwards this write would have to wait behind
        // it, and the test could not reach the moment when the old list is still on show.
        QVERIFY(cloud.queue(QStringLiteral("s-9")));
        QCoro::Task<> busy = keepStoreBusy(*cloud.session);
        cloud.session->setConnection(false, QStringLiteral("Pending synchronisation"));
        cloud.session->notify();

        // No event loop runs between notify() and these comparisons, so they see the page exactly
        // as the notification left it: new status, loading text, and the list from the previous
        // read.
        QCOMPARE(textOf(page, "sync-status"), QStringLiteral("Pending synchronisation"));
        QCOMPARE(textOf(page, "sync-loading"),
                 QStringLiteral("Loading saved transactions; a workspace refresh may be in progress."));
        QCOMPARE(cardsOf(page), QStringList{"s-1 | Pending acknowledgement"});
        QVERIFY(outcomeOf(std::move(busy)).succeeded());
        QTRY_COMPARE(cardsOf(page), (QStringList{"s-1 | Pending acknowledgement", "s-9 | Pending acknowledgement"}));
        QVERIFY(loaded(page));
    }

    void olderReadThatEndsLateIsDropped()
    {
        ScriptedCloud cloud;
        QVERIFY(cloud.queue(QStringLiteral("s-1")));
        // The reader is used without a page so that each finished state it reports can be
        // recorded; a page would show just the last one.
        SyncQueueReader reader(cloud.session.get());
        QList<int> shown;
        connect(&reader, &SyncQueueReader::changed, this, [&] {
            // Changes reported while a read is still going are skipped, which leaves one number
            // per finished state: how many sales were visible then.
            if (!reader.loading())
                shown.append(int(reader.items().size()));
        });

        // The store answers in the order it was asked: the first read sees one sale, the
        // second both, and only the second may show.
        QCoro::Task<> busy = keepStoreBusy(*cloud.session);
        reader.reload();
        QCoro::Task<> queued = cloud.session->local().enqueue(cloud.session->scope(), Json{{"id", "s-2"}});
        reader.reload();
        QVERIFY(outcomeOf(std::move(busy)).succeeded());
        QVERIFY(outcomeOf(std::move(queued)).succeeded());
        QTRY_VERIFY(!reader.loading());
        // The store answers in order: once a later statement is answered, no earlier read is
        // still on its way to the reader.
        QVERIFY(outcomeOf(cloud.session->local().pending(cloud.session->scope())).succeeded());

        // Had the first read got through, its single sale would have been recorded as well, for
        // instance as {1, 2}.
        QCOMPARE(shown, QList<int>{2});
        QCOMPARE(json::textAt(reader.items().last(), "id"), QStringLiteral("s-2"));
    }

    void failedReadShowsWhyAndNoCard()
    {
        // A store file of a later version is left as it is, and every read of it fails.
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("data/TAVOLY_POS"))));
        {
            // The inner scope ends the connection handle and the query before removeDatabase is
            // called; Qt warns that a connection is still in use if a handle to it remains.
            QSqlDatabase later = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
            later.setDatabaseName(dir.filePath(QStringLiteral("data/TAVOLY_POS/tavoly_pos.sqlite")));
            QVERIFY(later.open());
            QVERIFY(QSqlQuery(later).exec(QStringLiteral("PRAGMA user_version = 7")));
            later.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("later"));
        // The marked file has to be in place before this line, because the session is given the
        // folder that contains it.
        ScriptedCloud cloud(dir.filePath(QStringLiteral("data")));
        // The same read is made directly first, so the page's text is compared with the
        // description of the failure that really occurs rather than with a fixed wording.
        const auto expected = outcomeOf(cloud.session->queuedOperations());
        QVERIFY(!expected.succeeded());

        SyncPage page(contextOf(*cloud.session));
        page.show();
        QTRY_VERIFY(loaded(page));

        QCOMPARE(textOf(page, "sync-read-failure"),
                 QStringLiteral("Could not load the saved queue: ") + describe(expected.failure));
        QCOMPARE(cardsOf(page), QStringList());
        QVERIFY(syncButton(page)->isEnabled());
    }

    void buttonIsDisabledOnlyWhileAUserStartedRunGoes_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<bool>("enabledDuringRun");

        QTest::newRow("pressed") << "button" << false;
        QTest::newRow("pressed with a till page open") << "buttonTillOpen" << false;
        // A run that the user did not start leaves the button usable, although the session is
        // syncing in this row just as in the other two.
        QTest::newRow("background run") << "background" << true;
    }
    void buttonIsDisabledOnlyWhileAUserStartedRunGoes()
    {
        QFETCH(QString, start);
        QFETCH(bool, enabledDuringRun);

        ScriptedCloud cloud;
        Session &session = *cloud.session;
        // The 300 ms delay keeps the run open while the button is examined; with an immediate
        // reply the run could be over too soon.
        cloud.server.on("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-1"}}, 201).after(300ms));
        QVERIFY(cloud.queue(QStringLiteral("s-1")));
        SyncPage page(contextOf(session));
        page.show();
        QTRY_VERIFY(loaded(page));

        // Holds the background run's task so that its outcome can be checked further down. A run
        // started by the button hands nothing back to the test, which therefore watches syncing()
        // instead.
        std::optional<QCoro::Task<>> background;
        if (start == QLatin1String("background")) {
            background.emplace(session.sync(true));
        } else {
            if (start == QLatin1String("buttonTillOpen"))
                session.checkoutOpened();
            QTest::mouseClick(syncButton(page), Qt::LeftButton);
        }
        // Checked straight after the start with no waiting, so syncing() must already be true when
        // sync() or the click returns.
        QVERIFY(session.syncing());
        QCOMPARE(syncButton(page)->isEnabled(), enabledDuringRun);

        if (background)
            QVERIFY(outcomeOf(std::move(*background)).succeeded());
        QTRY_VERIFY(!session.syncing());
        QTRY_VERIFY(syncButton(page)->isEnabled());
        QTRY_VERIFY(loaded(page));
        // The server accepted s-1, so it has left the queue, and the page has read the queue again
        // without being asked.
        QCOMPARE(cardsOf(page), QStringList());
    }

    void failedRunShowsItsDescriptionInTheMessageBar()
    {
        ScriptedCloud cloud;
        cloud.server.on("POST", "/api/sales/", ScriptedReply::json(Json{{"id", "s-1"}}, 201));
        // The user-started run refreshes the business, and this cloud serves no lists.
        cloud.server.setFallback([](const RecordedRequest &) {
            return ScriptedReply::json(Json{{"detail", "Service is being updated."}}, 503);
        });
        QVERIFY(cloud.queue(QStringLiteral("s-1")));
        SyncPage page(contextOf(*cloud.session));
        page.resize(640, 480);
        page.show();
        QTRY_VERIFY(loaded(page));

        QTest::mouseClick(syncButton(page), Qt::LeftButton);

        // The bar shows the detail from the 503 body, not a general text about a failed run.
        QTRY_COMPARE(MessageBar::of(&page)->text(), QStringLiteral("Service is being updated."));
        QTRY_VERIFY(!cloud.session->syncing());
        QCOMPARE(textOf(page, "sync-status"), QStringLiteral("Offline — pending sales are safe on this device"));
        QTRY_VERIFY(loaded(page));
        // The sale was accepted before the refresh failed, so the list is empty even though the
        // run as a whole did not succeed.
        QCOMPARE(cardsOf(page), QStringList());
        QVERIFY(syncButton(page)->isEnabled());
    }

    void pageClosedDuringItsWorkIsLeftAlone()
    {
        ScriptedCloud cloud;
        // The delay makes sure the refusal arrives after the page has been deleted.
        cloud.server.on("POST", "/api/sales/", ScriptedReply::json(Json{{"detail", "Refused."}}, 500).after(100ms));
        QVERIFY(cloud.queue(QStringLiteral("s-1")));
        auto *page = new SyncPage(contextOf(*cloud.session));
        page->show();
        QTest::mouseClick(syncButton(*page), Qt::LeftButton);
        // The page goes while the run it started is open, and possibly its first read too, since
        // the test did not wait for loading to end. The session carries on alone.
        delete page;

        QTRY_VERIFY(!cloud.session->syncing());
        // A connection left over from the deleted page would be called here. The test passes by
        // getting through this and still being able to read the queue.
        cloud.session->notify();
        QVERIFY(outcomeOf(cloud.session->queuedOperations()).succeeded());
    }

    void shellBuildsTheSyncPage()
    {
        ScriptedCloud cloud;
        PageRegistry registry;
        registerSyncPages(registry);
        std::unique_ptr<QWidget> page(
            registry.build(shell_pages::PageClass::Sync, QStringLiteral("Sync"), contextOf(*cloud.session)));
        // The registry returns a plain QWidget, so the cast is what proves that the right kind of
        // page was built.
        QVERIFY(qobject_cast<SyncPage *>(page.get()));
    }
};

QTEST_MAIN(SyncPageTest)
#include "tst_sync_page.moc"
