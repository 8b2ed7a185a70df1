#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "base/engine/native_bridge.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "base/store/local_store.h"
#include "base/util/decimal.h"
#include "base/util/describe.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/checkout/till_payment_panel.h"
#include "gui/shell/page_context.h"
#include "gui/sync/sync_page.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"
#include "support/http_test_task.h"

// The fault matrix: the till and synchronisation driven through every fault a shop meets (lost
// replies before and after the platform stored the sale, server errors with and without the
// sale saved, success statuses that carry no sale, time-outs, ...). Each row sells a product of
// its own and checks, on the platform, that the sale is there exactly once: no sale lost, none
// recorded twice (by id or by content), nothing left queued, every uncertain sale kept under its
// first id. The rows' outcomes are printed as a table at the end of the run.
namespace
{

void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    Q_EMIT field->textEdited(text);
}

// One row's outcome, as the table reports it.
struct MatrixRow {
    QString name;
    // Right after the fault: "queued" (in the outbox), "retained" (kept by the till under its
    // id), "dropped" (the cart kept, the sale's id forgotten) or "lost" (neither).
    QString kept;
    int recorded = 0;
    int lost = 0;
    int duplicated = 0;
    int leftQueued = 0;
    QString message;
};

// The Sync page's cards as "id | text", in order.
QStringList cardsOf(const QWidget &page)
{
    QStringList cards;
    for (const QFrame *card : page.findChildren<QFrame *>(QStringLiteral("sync-card")))
        cards.append(card->findChild<QLabel *>(QStringLiteral("sync-card-title"))->text()
            + QStringLiteral(" | ")
            + card->findChild<QLabel *>(QStringLiteral("sync-card-text"))->text());
    return cards;
}

QList<MatrixRow> &table()
{
    static QList<MatrixRow> rows;
    return rows;
}

} // namespace

class FaultMatrixTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    int m_nextProduct = 0;
    // The till of a business with its local engine, for the engine's rows; started with them.
    std::unique_ptr<TillFixture> m_engineTill;
    int m_nextEngineProduct = 0;

    Session &session() { return m_till->session(); }
    StandinPlatform &platform() { return m_till->platform(); }

    // A till with two units of a product no other row sells, so that the platform's sales of it
    // are this row's alone.
    CheckoutPage *tillWithOwnProduct(QString &productId)
    {
        return withOwnProduct(*m_till, m_till->openTill(), m_nextProduct, productId);
    }
    static CheckoutPage *withOwnProduct(
        TillFixture &till, CheckoutPage *page, int &next, QString &productId)
    {
        const Json goods = till.stockedGoods(3, false, next++);
        productId = json::textAt(goods, "id");
        if (!page || productId.isEmpty())
            return nullptr;
        page->till().add(goods);
        page->till().add(goods);
        return page;
    }

    // The outbox rows that sell the product.
    QList<Json> queuedWith(const QString &productId)
    {
        QList<Json> found;
        for (const Json &payload : m_till->outbox()) {
            for (const Json &line : json::at(payload, "lines")) {
                if (json::textAt(line, "product") == productId) {
                    found.append(payload);
                    break;
                }
            }
        }
        return found;
    }

    // Adds to the row what became of one sale: the platform's sales of its product, counted
    // against the one id the till made for it, and what is still queued. The fixture whose
    // platform is counted is the cloud till's unless told.
    void countSale(MatrixRow &row, const QString &saleId, const QString &productId,
        TillFixture *till = nullptr)
    {
        TillFixture &counted = till ? *till : *m_till;
        int byId = 0;
        int byContent = 0;
        for (const Json &sale : counted.cloudSales()) {
            bool sells = false;
            for (const Json &line : json::at(sale, "lines"))
                sells = sells || json::textAt(line, "product") == productId;
            byContent += sells ? 1 : 0;
            byId += json::textAt(sale, "id") == saleId ? 1 : 0;
        }
        row.recorded += byContent;
        row.lost += byContent == 0 ? 1 : 0;
        // Twice, or once under another id than the till's.
        row.duplicated += std::max(byContent - 1, byId != byContent ? 1 : 0);
        if (&counted == m_till.get())
            row.leftQueued += int(queuedWith(productId).size());
    }

    // Puts the row in the table; true when nothing was lost, doubled or left queued.
    static bool settled(const MatrixRow &row)
    {
        table().append(row);
        return row.lost == 0 && row.duplicated == 0 && row.leftQueued == 0;
    }
    static QByteArray described(const MatrixRow &row)
    {
        return QStringLiteral("%1: kept %2, recorded %3, lost %4, duplicated %5, left queued %6")
            .arg(row.name, row.kept)
            .arg(row.recorded)
            .arg(row.lost)
            .arg(row.duplicated)
            .arg(row.leftQueued)
            .toUtf8();
    }

    // The Sync page on the Session, in a window of its own.
    std::unique_ptr<SyncPage> openSyncPage()
    {
        PageContext context;
        context.session = &session();
        context.api = session().api();
        context.describe = describeFunction();
        auto page = std::make_unique<SyncPage>(context);
        page->resize(800, 600);
        page->show();
        return page;
    }

    // Three sales queued on this device, each of a product of its own, oldest first.
    struct QueuedSales {
        QStringList products;
        QStringList ids;
    };
    QueuedSales queueThreeSales()
    {
        QueuedSales queued;
        queued.products = queueOfflineSales(3);
        for (const Json &payload : m_till->outbox())
            queued.ids.append(json::textAt(payload, "id"));
        if (queued.products.size() != queued.ids.size())
            queued.ids.clear();
        return queued;
    }

    // After the last run nothing is left on the page and the platform holds each sale once.
    bool deliveredOnce(MatrixRow &row, const QueuedSales &queued, const SyncPage &page)
    {
        const bool emptied = cardsOf(page).isEmpty();
        for (qsizetype i = 0; i < queued.ids.size(); ++i)
            countSale(row, queued.ids[i], queued.products[i]);
        return settled(row) && emptied && row.recorded == queued.ids.size();
    }

    // Sales of products of their own, each queued on this device while the till is offline.
    // Answers the products in the order of their sales.
    QStringList queueOfflineSales(int count)
    {
        QStringList products;
        session().setConnection(false, QStringLiteral("Pending synchronisation"));
        for (int i = 0; i < count; ++i) {
            QString productId;
            CheckoutPage *page = tillWithOwnProduct(productId);
            if (!page)
                return {};
            const qsizetype queued = m_till->outbox().size();
            till_probe::clickComplete(page);
            if (!QTest::qWaitFor([&] {
                    return m_till->outbox().size() == queued + 1 && !session().checkoutBusy();
                }))
                return {};
            products.append(productId);
        }
        m_till->closeTill();
        return products;
    }

    // Runs "Sync with cloud" on the page and waits for the run and the page's new read to end.
    void pressSync(SyncPage &page)
    {
        QTest::mouseClick(
            page.findChild<QPushButton *>(QStringLiteral("sync-button")), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!session().syncing(), 20000);
        QTRY_VERIFY(page.findChild<QLabel *>(QStringLiteral("sync-loading"))->isHidden());
    }

    // A till whose cart holds a product no other row sells, which marks this row's sale, and one
    // unit each of many bargainable goods, which no other kind of row sells: the sale is too
    // large for the free room of a full store.
    CheckoutPage *tillWithALargeSale(QString &markerId)
    {
        CheckoutPage *page = tillWithOwnProduct(markerId);
        for (int i = 0; page && i < 40; ++i) {
            const Json goods = m_till->stockedGoods(1, true, i);
            if (goods.is_null())
                return nullptr;
            page->till().add(goods);
        }
        return page;
    }

    // Signs in again on a new Session, as after the application's next start.
    bool restartApplication()
    {
        m_till->closeTill();
        m_till->sessionFixture().restartSession();
        return m_till->sessionFixture().signIn(
                   QStringLiteral("cashier"), QStringLiteral("cashier123"))
            && m_till->sessionFixture().openBusiness(QStringLiteral("Sample Shop"));
    }

    QString storeFile() const
    {
        return LocalStore::defaultFolder() + QStringLiteral("/tavoly_pos.sqlite");
    }

    Session &engineSession() { return m_engineTill->session(); }

    // The engine's till with a shift open through the engine and two units of a product no other
    // engine row sells.
    CheckoutPage *engineTillWithOwnProduct(QString &productId)
    {
        if (!m_engineTill) {
            m_engineTill = std::make_unique<TillFixture>();
            if (!m_engineTill->startWithEngine(true)) {
                qWarning("%s", qPrintable(m_engineTill->failure()));
                return nullptr;
            }
        }
        CheckoutPage *page = m_engineTill->openTill();
        if (!engineSession().shift()) {
            QTest::mouseClick(page->cartPanel()->openShiftButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([this] { return engineSession().shift().has_value(); }, 10000))
                return nullptr;
        }
        return withOwnProduct(*m_engineTill, page, m_nextEngineProduct, productId);
    }

    // Presses "Complete sale" and waits for the attempt to end. The row is named after the test's
    // data row and holds the message the till shows last; its kept is set only when the attempt
    // did not end in time.
    MatrixRow completeSale(CheckoutPage *page, Session &onSession)
    {
        till_probe::clickComplete(page);
        MatrixRow row;
        row.name = QString::fromUtf8(QTest::currentDataTag());
        if (!QTest::qWaitFor(
                [&] { return !page->till().recording() && !onSession.checkoutBusy(); }, 30000))
            row.kept = QStringLiteral("still recording");
        const QStringList shown = till_probe::messages(page);
        row.message = shown.isEmpty() ? QString() : shown.last();
        return row;
    }

    // Back online with nothing queued, for the next row.
    void settle()
    {
        platform().clearFaults();
        if (!m_till->outbox().isEmpty())
            outcomeOf(session().sync());
        if (!session().online())
            m_till->refresh();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
        QVERIFY2(m_till->openShift(), qPrintable(m_till->failure()));
        Api::Timeouts timeouts;
        timeouts.receive = std::chrono::milliseconds(1500);
        session().api()->setTimeouts(timeouts);
    }
    void init() { settle(); }
    void cleanup()
    {
        QTRY_VERIFY(!session().checkoutBusy());
        m_till->closeTill();
    }
    void cleanupTestCase()
    {
        QString text = QStringLiteral(
            "\n| row | kept as | recorded | lost | duplicated | left queued | message |\n"
            "|---|---|---|---|---|---|---|\n");
        for (const MatrixRow &row : table())
            text += QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 |\n")
                        .arg(row.name, row.kept)
                        .arg(row.recorded)
                        .arg(row.lost)
                        .arg(row.duplicated)
                        .arg(row.leftQueued)
                        .arg(row.message.isEmpty() ? QStringLiteral("—") : row.message);
        qInfo().noquote() << text;
        m_engineTill.reset();
        m_till.reset();
    }

    // "Complete sale" with a fault on the platform's sale path, then the way back: the same
    // sale pressed again when the till retained it, a synchronisation when it was queued.
    void tillSaleSurvivesCloudFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<bool>("split"); // split cash and card: retained from the first attempt
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");

        const QString offlineReceipt = QStringLiteral("(offline receipt)");
        const QString cashOnly
            = QStringLiteral("Offline mode supports cash-only sales without a selected customer. "
                             "Mixed payments require a connection. Your cart has been kept.");
        const auto errorPage = [](int status) {
            return QStringLiteral("The server could not load this page. Try again or contact "
                                  "TAVOLY support. Error %1.")
                .arg(status);
        };
        struct Fault {
            const char *name;
            const char *fault;
            const char *options;
            const char *walkInKept;
            QString walkInMessage;
            QString splitMessage;
        };
        const QList<Fault> faults = {
            // Qt sends a POST once more by itself when the connection closes before a reply, so
            // lost replies stay for every attempt until cleared.
            { "reply dropped before commit", "drop", R"({"count": 0})", "queued", offlineReceipt,
                cashOnly },
            { "reply dropped after commit", "commit_then_drop", R"({"count": 0})", "queued",
                offlineReceipt, cashOnly },
            { "500 page, not saved", "html500", "{}", "retained", errorPage(500), errorPage(500) },
            { "502 page, not saved", "html502", "{}", "retained", errorPage(502), errorPage(502) },
            { "503, not saved", "status", R"({"status": 503, "body": {"detail": "Try later."}})",
                "retained", QStringLiteral("Try later."), QStringLiteral("Try later.") },
            { "504 page, not saved", "status",
                R"({"status": 504, "body": "<html><body>504 Gateway Time-out</body></html>"})",
                "retained", errorPage(504), errorPage(504) },
            { "500 page, saved", "commit_then_html", R"({"status": 500})", "retained",
                errorPage(500), errorPage(500) },
            { "502 page, saved", "commit_then_html", R"({"status": 502})", "retained",
                errorPage(502), errorPage(502) },
            { "503 page, saved", "commit_then_html", R"({"status": 503})", "retained",
                errorPage(503), errorPage(503) },
            { "504 page, saved", "commit_then_html", R"({"status": 504})", "retained",
                errorPage(504), errorPage(504) },
            { "200 sign-in page of a captive portal", "portal", "{}", "queued", offlineReceipt,
                cashOnly },
            { "201 with a JSON array", "status", R"({"status": 201, "body": []})", "queued",
                offlineReceipt, cashOnly },
            // The platform stores the sale at once and answers after the till gave up.
            { "receive time-out, saved", "delay", R"({"ms": 3000})", "queued", offlineReceipt,
                cashOnly },
        };
        for (const Fault &fault : faults) {
            QTest::addRow("%s, walk-in cash", fault.name)
                << QString::fromLatin1(fault.fault) << QByteArray(fault.options) << false
                << QString::fromLatin1(fault.walkInKept) << fault.walkInMessage;
            QTest::addRow("%s, split cash and card", fault.name)
                << QString::fromLatin1(fault.fault) << QByteArray(fault.options) << true
                << QStringLiteral("retained") << fault.splitMessage;
        }
    }
    void tillSaleSurvivesCloudFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, options);
        QFETCH(bool, split);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        QString productId;
        CheckoutPage *page = tillWithOwnProduct(productId);
        QVERIFY(page);
        if (split) {
            TillPaymentPanel *payment = page->cartPanel()->payment();
            payment->splitSwitch()->setChecked(true);
            type(payment->splitField(QStringLiteral("cash")),
                (page->till().total() - Decimal(1)).toFixed(2));
            type(payment->splitField(QStringLiteral("card")), QStringLiteral("1.00"));
        }
        const qsizetype receiptsBefore = m_till->receipts.size();
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"), fault,
            Json::parse(options.toStdString())));
        MatrixRow row = completeSale(page, session());
        QVERIFY2(row.kept.isEmpty(), "the sale is still being recorded");
        QString saleId;
        const QList<Json> queued = queuedWith(productId);
        if (page->till().retainedSale()) {
            row.kept = QStringLiteral("retained");
            saleId = page->till().retainedSale()->id();
        } else if (!queued.isEmpty()) {
            row.kept = QStringLiteral("queued");
            saleId = json::textAt(queued.first(), "id");
            QCOMPARE(m_till->receipts.size(), receiptsBefore + 1); // the offline receipt
            if (row.message.isEmpty())
                row.message = QStringLiteral("(offline receipt)");
        } else if (!page->till().cart().isEmpty()) {
            row.kept = QStringLiteral("dropped"); // the cart stays, but the sale's id is gone
        } else {
            row.kept = QStringLiteral("lost");
        }

        // The way back: the cause is gone.
        QVERIFY(platform().clearFaults());
        if (row.kept == QLatin1String("retained")) {
            QVERIFY(page->till().locked());
            till_probe::clickComplete(page);
            QTRY_VERIFY_WITH_TIMEOUT(
                !page->till().retainedSale() && !session().checkoutBusy(), 15000);
            QCOMPARE(m_till->receipts.last().saleId.value_or(QString()), saleId);
        } else if (row.kept == QLatin1String("dropped")) {
            // The cashier presses again, and the till makes a new sale of the same cart.
            till_probe::clickComplete(page);
            QTRY_VERIFY_WITH_TIMEOUT(
                page->till().cart().isEmpty() && !session().checkoutBusy(), 15000);
        } else if (row.kept == QLatin1String("queued")) {
            const auto synced = outcomeOf(session().sync());
            QVERIFY2(synced.succeeded(), qPrintable(session().status()));
        }
        countSale(row, saleId, productId);
        QVERIFY2(settled(row), described(row));
        QCOMPARE(row.kept, kept);
        QCOMPARE(row.message, message);
    }

    // Sales queued on this device replayed through the Sync page while the way to the platform
    // misbehaves: nothing queued is deleted unless the platform's reply names the sale, every
    // sale keeps its id, and the next run delivers each exactly once.
    void replaySurvivesFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("options");
        QTest::addColumn<QString>("error"); // on the first card after the faulty run

        const QString unconfirmed = QStringLiteral("The server's reply did not confirm this sale.");
        const QString noServer
            = QStringLiteral("Cannot reach the server. Check your connection and server address.");
        QTest::newRow("replay answered by a captive portal's login page")
            << "portal" << QByteArray(R"({"path": "/", "match": "prefix"})") << unconfirmed;
        QTest::newRow("replay answered 201 with a JSON array")
            << "status" << QByteArray(R"({"path": "/api/sales/", "status": 201, "body": []})")
            << unconfirmed;
        QTest::newRow("replay answered 502 page after saving")
            << "commit_then_html" << QByteArray(R"({"path": "/api/sales/", "status": 502})")
            << QStringLiteral("The server could not load this page. Try again or contact TAVOLY "
                              "support. Error 502.");
        QTest::newRow("replay reply dropped after saving")
            << "commit_then_drop" << QByteArray(R"({"path": "/api/sales/"})") << noServer;
        QTest::newRow("replay receive time-out after saving")
            << "delay" << QByteArray(R"({"path": "/api/sales/", "ms": 3000})") << noServer;
    }
    void replaySurvivesFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, options);
        QFETCH(QString, error);
        const QueuedSales queued = queueThreeSales();
        QCOMPARE(queued.ids.size(), 3);
        const QStringList &ids = queued.ids;
        const std::unique_ptr<SyncPage> sync = openSyncPage();
        SyncPage &page = *sync;
        Json faultOptions = Json::parse(options.toStdString());
        faultOptions["method"] = "POST";
        QVERIFY(platform().setFault(
            QString(), json::textAt(faultOptions, "path"), fault, faultOptions));
        pressSync(page);

        MatrixRow row;
        row.name = QString::fromUtf8(QTest::currentDataTag());
        row.kept = QStringLiteral("queued");
        const QStringList cards = cardsOf(page);
        row.message = cards.isEmpty() ? QString() : cards.first().section(QStringLiteral(" | "), 1);
        QCOMPARE(cards,
            (QStringList { ids[0] + QStringLiteral(" | Sync error: ") + error,
                ids[1] + QStringLiteral(" | Pending acknowledgement"),
                ids[2] + QStringLiteral(" | Pending acknowledgement") }));

        QVERIFY(platform().clearFaults());
        pressSync(page);
        QVERIFY2(deliveredOnce(row, queued, page), described(row));
    }

    // The platform's tokens run out while a replay runs: the first sale is answered only after
    // the platform's clock moved on. With the refresh token still valid the Api renews the
    // access token and the replay goes on; with both expired the replay stops at the next sale,
    // which keeps the platform's refusal, and a new sign-in delivers the rest.
    void replaySurvivesExpiringTokens_data()
    {
        QTest::addColumn<qint64>("advance");
        QTest::addColumn<bool>("refreshExpires");
        QTest::newRow("access token expiring mid-replay") << qint64(600) << false;
        QTest::newRow("access and refresh tokens expiring mid-replay") << qint64(2 * 86400) << true;
    }
    void replaySurvivesExpiringTokens()
    {
        QFETCH(qint64, advance);
        QFETCH(bool, refreshExpires);
        const QueuedSales queued = queueThreeSales();
        QCOMPARE(queued.ids.size(), 3);
        const QStringList &ids = queued.ids;
        const std::unique_ptr<SyncPage> sync = openSyncPage();
        SyncPage &page = *sync;
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"),
            QStringLiteral("delay"), Json { { "ms", 1000 }, { "count", 1 } }));
        bool advanced = false;
        QTimer::singleShot(300, &page, [&] { advanced = platform().advanceClock(advance); });
        pressSync(page);
        QVERIFY(advanced);

        MatrixRow row;
        row.name = QString::fromUtf8(QTest::currentDataTag());
        row.kept = QStringLiteral("queued");
        QStringList cards = cardsOf(page);
        if (refreshExpires) {
            QCOMPARE(cards.size(), 2);
            QVERIFY2(cards[0].startsWith(ids[1] + QStringLiteral(" | Sync error: ")),
                qPrintable(cards[0]));
            QCOMPARE(cards[1], ids[2] + QStringLiteral(" | Pending acknowledgement"));
            row.message = cards[0].section(QStringLiteral(" | "), 1);
            QVERIFY(m_till->sessionFixture().signIn(
                QStringLiteral("cashier"), QStringLiteral("cashier123")));
            QVERIFY(m_till->sessionFixture().openBusiness(QStringLiteral("Sample Shop")));
            pressSync(page);
        }
        QVERIFY2(deliveredOnce(row, queued, page), described(row));
    }

    // The application ends right after a sale was queued, whose reply the platform had lost
    // after storing it. The next start replays the queue once: the platform holds one sale.
    void restartAfterQueuingReplaysOnce()
    {
        QString productId;
        CheckoutPage *page = tillWithOwnProduct(productId);
        QVERIFY(page);
        QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"),
            QStringLiteral("commit_then_drop"), Json { { "count", 0 } }));
        till_probe::clickComplete(page);
        QTRY_VERIFY(!queuedWith(productId).isEmpty() && !session().checkoutBusy());
        const QString saleId = json::textAt(queuedWith(productId).first(), "id");
        m_till->closeTill();
        QVERIFY(platform().clearFaults());

        m_till->sessionFixture().restartSession();
        QVERIFY(m_till->sessionFixture().signIn(
            QStringLiteral("cashier"), QStringLiteral("cashier123")));
        QVERIFY(m_till->sessionFixture().openBusiness(QStringLiteral("Sample Shop")));
        QCOMPARE(json::textAt(queuedWith(productId).value(0), "id"), saleId);
        QVERIFY(outcomeOf(session().sync()).succeeded());

        MatrixRow row;
        row.name = QStringLiteral(
            "application ended right after queuing a sale the platform had stored");
        row.kept = QStringLiteral("queued");
        countSale(row, saleId, productId);
        QVERIFY2(settled(row), described(row));
    }

    // The device's storage fills up. A sale the platform answers is recorded once whatever the
    // store says afterwards; a sale that must be kept on the device and cannot be stays with the
    // till under its id, with the full disk said plainly, and goes once there is room or a
    // connection.
    void saleSurvivesAFullDisk_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("kept");
        QTest::newRow("disk full, the platform answers") << "answered"
                                                         << "recorded";
        QTest::newRow("disk full after a reply lost behind a stored sale") << "lost reply"
                                                                           << "retained";
        QTest::newRow("disk full while the till is offline") << "offline"
                                                             << "retained";
    }
    void saleSurvivesAFullDisk()
    {
        QFETCH(QString, road);
        QFETCH(QString, kept);
        QString productId;
        CheckoutPage *page = tillWithALargeSale(productId);
        QVERIFY(page);
        QVERIFY(outcomeOf(session().local().limitGrowth(true)).succeeded());
        if (road == QLatin1String("lost reply"))
            QVERIFY(platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"),
                QStringLiteral("commit_then_drop"), Json { { "count", 0 } }));
        if (road == QLatin1String("offline"))
            session().setConnection(false, QStringLiteral("Pending synchronisation"));
        const qsizetype receiptsBefore = m_till->receipts.size();
        MatrixRow row = completeSale(page, session());
        QVERIFY2(row.kept.isEmpty(), "the sale is still being recorded");
        QString saleId;
        if (page->till().retainedSale()) {
            row.kept = QStringLiteral("retained");
            saleId = page->till().retainedSale()->id();
            QCOMPARE(row.message,
                QStringLiteral("This device's storage is full, so the sale could not be kept on "
                               "it. Retry Complete sale without changing this sale, so that it "
                               "keeps its identifier."));
        } else if (m_till->receipts.size() == receiptsBefore + 1 && page->till().cart().isEmpty()) {
            row.kept = QStringLiteral("recorded");
            saleId = m_till->receipts.last().saleId.value_or(QString());
        }
        QCOMPARE(row.kept, kept);

        // Room again, and the way to the platform.
        QVERIFY(outcomeOf(session().local().limitGrowth(false)).succeeded());
        QVERIFY(platform().clearFaults());
        if (!session().online())
            QVERIFY(m_till->refresh());
        if (row.kept == QLatin1String("retained")) {
            till_probe::clickComplete(page);
            QTRY_VERIFY_WITH_TIMEOUT(
                !page->till().retainedSale() && !session().checkoutBusy(), 15000);
            QCOMPARE(m_till->receipts.last().saleId.value_or(QString()), saleId);
        }
        countSale(row, saleId, productId);
        QVERIFY2(settled(row), described(row));
    }

    // The store's file is damaged, or cannot be opened, when the application starts. The
    // business opens online all the same and the user is told; a damaged file is set aside and a
    // new one keeps the offline sales; without a usable file an offline sale stays with the till
    // and goes once the connection is back.
    void saleSurvivesABadStoreFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("offlineKept");
        QTest::newRow("damaged store file") << "damaged"
                                            << "was set aside as"
                                            << "queued";
        QTest::newRow("store file that cannot be opened") << "unopenable"
                                                          << "cannot be used"
                                                          << "retained";
    }
    void saleSurvivesABadStoreFile()
    {
        QFETCH(QString, file);
        QFETCH(QString, notice);
        QFETCH(QString, offlineKept);
        m_till->closeTill();
        m_till->sessionFixture().restartSession(); // the store's file is closed
        if (file == QLatin1String("damaged")) {
            QFile damaged(storeFile());
            QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
            damaged.write(QByteArray("Not a database any more. ").repeated(400));
        } else {
            QVERIFY(QFile::remove(storeFile()));
            QVERIFY(QDir().mkpath(storeFile())); // a folder where the file belongs
        }
        QVERIFY(restartApplication());
        QVERIFY2(session().takeNotice().contains(notice), qPrintable(session().status()));
        if (file == QLatin1String("damaged"))
            QCOMPARE(QDir(LocalStore::defaultFolder())
                         .entryList({ QStringLiteral("tavoly_pos.damaged-*.sqlite") })
                         .size(),
                1);

        // Online, the till sells as ever.
        QString productId;
        CheckoutPage *page = tillWithOwnProduct(productId);
        QVERIFY(page);
        till_probe::clickComplete(page);
        QTRY_VERIFY_WITH_TIMEOUT(page->till().cart().isEmpty() && !session().checkoutBusy(), 15000);
        const QString onlineSale = m_till->receipts.last().saleId.value_or(QString());
        const QString onlineProduct = productId;

        // Offline, the sale is queued in the new file, or kept by the till.
        page = tillWithOwnProduct(productId);
        QVERIFY(page);
        session().setConnection(false, QStringLiteral("Pending synchronisation"));
        MatrixRow row = completeSale(page, session());
        QVERIFY2(row.kept.isEmpty(), "the sale is still being recorded");
        if (row.message.isEmpty())
            row.message = QStringLiteral("(offline receipt)");
        QString saleId;
        if (page->till().retainedSale()) {
            row.kept = QStringLiteral("retained");
            saleId = page->till().retainedSale()->id();
            QVERIFY2(row.message.contains(QStringLiteral("sales cannot be kept on this device")),
                qPrintable(row.message));
        } else if (!queuedWith(productId).isEmpty()) {
            row.kept = QStringLiteral("queued");
            saleId = json::textAt(queuedWith(productId).first(), "id");
        }
        QCOMPARE(row.kept, offlineKept);
        QVERIFY(m_till->refresh());
        if (row.kept == QLatin1String("retained")) {
            till_probe::clickComplete(page);
            QTRY_VERIFY_WITH_TIMEOUT(
                !page->till().retainedSale() && !session().checkoutBusy(), 15000);
        } else {
            QVERIFY(outcomeOf(session().sync()).succeeded());
        }
        countSale(row, onlineSale, onlineProduct);
        countSale(row, saleId, productId);
        QVERIFY2(settled(row), described(row));
        QCOMPARE(row.recorded, 2);

        // A good file again for the rows after this one.
        if (file != QLatin1String("damaged")) {
            m_till->closeTill();
            m_till->sessionFixture().restartSession();
            QVERIFY(QDir(storeFile()).removeRecursively());
            QVERIFY(restartApplication());
        }
    }

    // The till with the local engine attached, through the engine's faults and its death before,
    // during and after a sale or a replay. The engine is started again by the next sale or
    // synchronisation; every sale reaches the platform exactly once.
    void engineSaleSurvivesFaults_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("message");
        const QString unconfirmed
            = QStringLiteral("Phone workspace did not confirm the sale (unknown). The sale "
                             "identifier is retained. Do not create a "
                             "replacement sale until its outcome is checked.");
        QTest::newRow("engine answers with a captive portal's page") << "portal"
                                                                     << "retained" << unconfirmed;
        QTest::newRow("engine killed before the sale") << "killed before"
                                                       << "recorded" << QString();
        QTest::newRow("engine killed while it stored the sale")
            << "killed during"
            << "retained"
            << QStringLiteral(
                   "Phone workspace did not confirm the sale (connectionError). The sale "
                   "identifier is "
                   "retained. Do not create a replacement sale until its outcome is checked.");
        QTest::newRow("engine killed before a replay") << "killed before replay"
                                                       << "recorded" << QString();
        QTest::newRow("engine killed during a replay") << "killed during replay"
                                                       << "recorded" << QString();
        QTest::newRow("engine killed after a replay") << "killed after replay"
                                                      << "recorded" << QString();
        QTest::newRow("engine's replay answered by a captive portal's page")
            << "portal replay"
            << "recorded" << QString();
    }
    void engineSaleSurvivesFaults()
    {
        QFETCH(QString, fault);
        QFETCH(QString, kept);
        QFETCH(QString, message);
        QString productId;
        CheckoutPage *page = engineTillWithOwnProduct(productId);
        QVERIFY2(page, "the engine's till did not open");
        StandinPlatform &cloud = m_engineTill->platform();
        cloud.clearFaults();
        if (fault == QLatin1String("portal"))
            QVERIFY(m_engineTill->setEngineFault(
                QStringLiteral("POST"), QStringLiteral("/api/sales/"), fault));
        if (fault == QLatin1String("killed before"))
            QVERIFY(m_engineTill->killEngine());
        if (fault == QLatin1String("killed during")) {
            // The engine stores the sale at once and dies before it answers.
            QVERIFY(m_engineTill->setEngineFault(QStringLiteral("POST"),
                QStringLiteral("/api/sales/"), QStringLiteral("delay"), Json { { "ms", 3000 } }));
            QTimer::singleShot(500, this, [this] { m_engineTill->killEngine(); });
        }
        const qsizetype receiptsBefore = m_engineTill->receipts.size();
        MatrixRow row = completeSale(page, engineSession());
        QVERIFY2(row.kept.isEmpty(), "the sale is still being recorded");
        QString saleId;
        if (page->till().cart().isEmpty() && m_engineTill->receipts.size() == receiptsBefore + 1) {
            row.kept = QStringLiteral("recorded");
            saleId = m_engineTill->receipts.last().saleId.value_or(QString());
        } else if (page->till().retainedSale()) {
            row.kept = QStringLiteral("retained");
            saleId = page->till().retainedSale()->id();
            QVERIFY(m_engineTill->clearEngineFaults() || !engineSession().bridge()->running());
            till_probe::clickComplete(page);
            QTRY_VERIFY_WITH_TIMEOUT(
                !page->till().retainedSale() && !engineSession().checkoutBusy(), 30000);
            QCOMPARE(m_engineTill->receipts.last().saleId.value_or(QString()), saleId);
        }
        QCOMPARE(row.kept, kept);
        QCOMPARE(row.message, message);
        QVERIFY(engineSession().bridge()->running());

        // The engine's queue goes to the platform.
        if (fault == QLatin1String("killed before replay"))
            QVERIFY(m_engineTill->killEngine());
        if (fault == QLatin1String("killed during replay")) {
            // The platform stores the replayed sale and answers late; the engine dies meanwhile,
            // so it never hears that the sale arrived.
            QVERIFY(cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/native/replay/"),
                QStringLiteral("delay"), Json { { "ms", 1500 }, { "count", 1 } }));
            QTimer::singleShot(500, this, [this] { m_engineTill->killEngine(); });
            outcomeOf(engineSession().sync());
            QVERIFY(!engineSession().bridge()->running());
        }
        if (fault == QLatin1String("portal replay")) {
            // Nothing is acknowledged to the engine on a page that does not name the operation.
            QVERIFY(cloud.setFault(QStringLiteral("POST"), QStringLiteral("/api/native/replay/"),
                QStringLiteral("portal")));
            const auto refused = outcomeOf(engineSession().sync());
            QVERIFY(!refused.succeeded());
            QVERIFY(cloud.clearFaults());
            QVERIFY(outcomeOf(engineSession().bridge()->state()).succeeded());
            QCOMPARE(json::textAt(engineSession().bridge()->stateMap(), "total_pending"),
                QStringLiteral("1"));
        }
        const auto synced = outcomeOf(engineSession().sync());
        QVERIFY2(synced.succeeded(), qPrintable(describe(synced.failure)));
        if (fault == QLatin1String("killed after replay")) {
            QVERIFY(m_engineTill->killEngine());
            QVERIFY(outcomeOf(engineSession().sync()).succeeded());
        }
        QVERIFY(engineSession().bridge()->running());
        QCOMPARE(json::textAt(engineSession().bridge()->stateMap(), "total_pending"),
            QStringLiteral("0"));

        countSale(row, saleId, productId, m_engineTill.get());
        QVERIFY2(settled(row), described(row));
    }
};

QTEST_MAIN(FaultMatrixTest)
#include "tst_fault_matrix.moc"
