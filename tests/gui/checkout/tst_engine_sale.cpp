#include <QPushButton>
#include <QTest>

#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "base/net/api.h"
#include "base/util/decimal.h"
#include "base/net/http_address.h"
#include "base/session/session.h"
#include "base/engine/native_bridge.h"
#include "support/http_test_task.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The till with the local business engine attached: the Api sends the sale to the engine, which
// records it from its own copy of the business and answers with the receipt; an engine that does
// not answer keeps the sale for an identical resend.
class EngineSaleTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;

    Session &session() { return m_till->session(); }

    QString heldHere(const QString &productId)
    {
        for (const Json &row : session().stock().toJson()) {
            if (json::textAt(row, "product") == productId && json::textAt(row, "branch") == *session().branch())
                return json::textAt(row, "quantity");
        }
        return QString();
    }

    // Opens a shift through the till (the engine records it) and puts two units in the cart.
    CheckoutPage *tillWithGoods(Json &goods)
    {
        CheckoutPage *page = m_till->openTill();
        QTest::mouseClick(page->cartPanel()->openShiftButton(), Qt::LeftButton);
        if (!QTest::qWaitFor([this] { return session().shift().has_value(); }, 10000))
            return nullptr;
        goods = m_till->stockedGoods(3);
        page->till().add(goods);
        page->till().add(goods);
        return page;
    }

private Q_SLOTS:
    void init()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->startWithEngine(true), qPrintable(m_till->failure()));
    }
    void cleanup()
    {
        QTRY_VERIFY(!session().checkoutBusy());
        m_till.reset();
    }

    void saleIsRecordedByTheEngineWithItsReceipt()
    {
        Json goods;
        CheckoutPage *page = tillWithGoods(goods);
        QVERIFY(page);
        const QString productId = json::textAt(goods, "id");
        const Decimal before = Decimal::parse(heldHere(productId));
        const QString total = page->till().total().toFixed(2);
        m_till->platform().clearRequests();
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        const ReceiptRequest &receipt = m_till->receipts.first();
        QVERIFY(receipt.automatic);
        QVERIFY(receipt.snapshot && receipt.snapshot->is_object());
        QCOMPARE(json::textAt(*receipt.snapshot, "total"), total);
        QCOMPARE(json::textAt(*receipt.snapshot, "cashier"), QStringLiteral("cashier"));
        QCOMPARE(json::textAt(json::at(*receipt.snapshot, "business"), "id"), session().api()->businessId().value_or(QString()));
        // the receipt answered with the sale is the one the engine gives for it later
        const QString path =
            http::apiPath({QStringLiteral("sales"), receipt.saleId.value_or(QString()), QStringLiteral("receipt-data")});
        const auto fetched = outcomeOf(session().api()->get(path));
        QVERIFY(fetched.succeeded());
        QCOMPARE(json::toText(*receipt.snapshot), json::toText(*fetched.value));
        // nothing went to the cloud: the engine holds the sale until synchronisation
        QVERIFY(m_till->postedSales().isEmpty());
        QTRY_VERIFY(!session().checkoutBusy());
        QCOMPARE(Decimal::parse(heldHere(productId)), before - Decimal(2));
        QVERIFY(page->till().cart().isEmpty());
        QVERIFY(!page->till().retainedSale());
    }

    void engineThatDoesNotAnswerKeepsTheSale()
    {
        Json goods;
        CheckoutPage *page = tillWithGoods(goods);
        QVERIFY(page);
        QVERIFY(m_till->setEngineFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"), QStringLiteral("drop"),
                                       {{"count", 0}}));
        till_probe::clickComplete(page);
        QTRY_VERIFY(!page->till().recording());
        QVERIFY(page->till().retainedSale().has_value());
        const QStringList shown = till_probe::messages(page);
        QVERIFY2(!shown.isEmpty() && shown.last().startsWith(QStringLiteral("Phone workspace did not confirm the sale ("))
                     && shown.last().endsWith(QStringLiteral("). The sale identifier is retained. Do not create a "
                                                             "replacement sale until its outcome is checked.")),
                 qPrintable(shown.join(QLatin1Char('|'))));
        QVERIFY(m_till->outbox().isEmpty());
        const QString saleId = page->till().retainedSale()->id();

        QVERIFY(m_till->clearEngineFaults());
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        QCOMPARE(m_till->receipts.first().saleId.value_or(QString()), saleId);
        QTRY_VERIFY(!page->till().retainedSale());
    }

    // An engine that dies is shown in the status and started again by the next requests, once
    // however many wait for it; the next sale goes to the new engine.
    void stoppedEngineIsStartedAgainOnce()
    {
        Json goods;
        CheckoutPage *page = tillWithGoods(goods);
        QVERIFY(page);
        NativeBridge *stopped = session().bridge();
        QStringList statuses;
        connect(&session(), &Session::changed, this, [&] { statuses.append(session().status()); });
        QVERIFY(m_till->killEngine());
        // Read from every status shown: a background synchronisation may start the engine again
        // and move the status on before a poll sees it.
        QTRY_VERIFY(statuses.contains(QStringLiteral("The local business engine stopped. It is started again with "
                                                     "the next sale or synchronisation; the sales it holds are kept.")));
        QVERIFY(session().localEngineActive());  // the business keeps its road meanwhile

        QCoro::Task<Json> first = session().api()->get(QStringLiteral("/api/branches/"));
        QCoro::Task<Json> second = session().api()->get(QStringLiteral("/api/devices/"));
        QVERIFY(outcomeOf(std::move(first)).succeeded());
        QVERIFY(outcomeOf(std::move(second)).succeeded());
        disconnect(&session(), &Session::changed, this, nullptr);
        QVERIFY(session().bridge() != stopped);
        QVERIFY(session().bridge()->running());
        QCOMPARE(statuses.count(QStringLiteral("The local business engine was started again.")), 1);

        // The sale goes to the new engine and is recorded once.
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        QVERIFY(!page->till().retainedSale());
        QVERIFY(m_till->postedSales().isEmpty());
    }
};

QTEST_MAIN(EngineSaleTest)
#include "tst_engine_sale.moc"
