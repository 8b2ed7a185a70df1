#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "gui/checkout/age_check_dialog.h"
#include "gui/checkout/cart_line_card.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/service_staff_dialog.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/checkout/till_payment_panel.h"
#include "gui/records/searchable_record_picker.h"
#include "base/net/api.h"
#include "base/util/decimal.h"
#include "base/session/session.h"
#include "gui/service/stock_serial_picker.h"
#include "base/store/local_store.h"
#include "support/gui/till_fixture.h"
#include "support/http_test_task.h"
#include "support/gui/record_picker_choice.h"
#include "support/gui/till_probe.h"
#include "support/request_watch.h"

// "Complete sale" against the stand-in platform and engine: the road of one sale from the
// frozen payload to the receipt, what an uncertain outcome keeps, what a refusal releases, the
// offline outbox, the age check, service staff, serial units and the hand-back to a desk.
namespace {

void type(QLineEdit *field, const QString &text)
{
    field->setText(text);
    // setText emits textChanged but not textEdited, which Qt keeps for edits by the user. Emitting
    // it here lets code that listens for typing see the new text.
    Q_EMIT field->textEdited(text);
}

// Payloads and labels carry amounts as text with two decimals, so an amount of 5 has to be
// compared as "5.00".
QString twoPlaces(const Decimal &amount)
{
    return amount.toFixed(2);
}

// Split payment with the whole total in cash: kept as the retained sale from the first attempt,
// and still a plain cash sale that may be kept on this device.
void splitAllCash(CheckoutPage *page)
{
    TillPaymentPanel *payment = page->cartPanel()->payment();
    payment->splitSwitch()->setChecked(true);
    type(payment->splitField(QStringLiteral("cash")), twoPlaces(page->till().total()));
}

// Split payment of cash and card: retained from the first attempt and, with a card part, never
// kept on this device.
void splitCashAndCard(CheckoutPage *page)
{
    TillPaymentPanel *payment = page->cartPanel()->payment();
    payment->splitSwitch()->setChecked(true);
    // The two parts must add up to the total: with a total of 500.00, cash gets 499.00 and card
    // 1.00. The total has to be above 1 for the cash part to stay positive.
    type(payment->splitField(QStringLiteral("cash")), twoPlaces(page->till().total() - Decimal(1)));
    type(payment->splitField(QStringLiteral("card")), QStringLiteral("1.00"));
}

}  // namespace

// Qt Test runs init before and cleanup after a test function, and does so again for each data row,
// so a row starts with a reset till as well. A slot ending in _data supplies the rows for the slot
// of the same name.
class SaleCompletionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;

    // Both accessors dereference m_till, so they may be used only after init has created the
    // fixture.
    Session &session() { return m_till->session(); }
    StandinPlatform &platform() { return m_till->platform(); }

    // A till with a shift open and count units of a stocked goods product in the cart.
    CheckoutPage *tillWithGoods(Json *goods = nullptr, int count = 2, std::optional<bool> bargainable = false)
    {
        // QVERIFY leaves a function with a plain return and cannot be used in one that returns a
        // value. A shift that does not open is therefore reported as a null page, which callers
        // must check before using it.
        if (!m_till->openShift())
            return nullptr;
        CheckoutPage *page = m_till->openTill();
        // Asks for one unit more than goes into the cart. The offline test relies on this: it
        // sells 3 units and then 1 more of the same product, 4 in all.
        const Json product = m_till->stockedGoods(count + 1, bargainable);
        for (int i = 0; i < count; ++i)
            page->till().add(product);
        if (goods)
            *goods = product;
        return page;
    }
    bool setFault(const QString &fault, const Json &options = Json::object())
    {
        // The fault is tied to POST on the sales address alone, so the other requests a till makes
        // around a sale are still answered normally.
        return platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/sales/"), fault, options);
    }

private Q_SLOTS:
    // One stand-in and one opened business for the whole program, reset between functions.
    void init()
    {
        // On the first call there is no fixture yet, so control falls through to the creation
        // below. Later calls normally end here with the same fixture, reset.
        if (m_till && m_till->reset())
            return;
        if (m_till)
            qWarning("The shared till could not be reset (%s); starting afresh.", qPrintable(m_till->failure()));
        // The old fixture is destroyed before the new one is built. Assigning the new one directly
        // would construct it while the old one was still alive.
        m_till.reset();
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
    }
    void cleanup()
    {
        // A sale's refresh may still run after the receipt; the Session must outlive it.
        QTRY_VERIFY(!session().checkoutBusy());
        // The serial test installs a handler that holds a reference to one of its local variables.
        // An empty handler has to replace it before another test runs, or a later call would write
        // to a variable that no longer exists.
        stock_serial_picker_seam::setHandler({});
        if (QTest::currentTestFailed())
            m_till.reset();  // the next function starts afresh
    }
    void cleanupTestCase() { m_till.reset(); }

    void cashSaleIsRecordedOnceAndTheReceiptOpens()
    {
        Json goods;
        CheckoutPage *page = tillWithGoods(&goods);
        QVERIFY(page);
        const QString branch = *session().branch();
        // The platform's stock is read before the sale, because the last checks compare it with
        // the stock afterwards.
        const QString stockBefore = m_till->cloudStock(json::textAt(goods, "id"), branch);
        const Decimal total = page->till().total();
        TillPaymentPanel *payment = page->cartPanel()->payment();
        type(payment->cashReceivedField(), QStringLiteral("10000"));
        // The change is worked out from the typed amount while the cashier is still at the till:
        // with a total of 1160.00 the text reads "Change: KES 8840.00".
        QCOMPARE(payment->changeText(), QStringLiteral("Change: KES ") + twoPlaces(Decimal(10000) - total));
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);

        const QList<Json> posted = m_till->postedSales();
        QCOMPARE(posted.size(), 1);
        const Json &sale = posted.first();
        const ReceiptRequest &receipt = m_till->receipts.first();
        QVERIFY(receipt.automatic);
        QCOMPARE(receipt.saleId.value_or(QString()), json::textAt(sale, "id"));
        QCOMPARE(receipt.userId, session().userId());
        QVERIFY(receipt.snapshot && receipt.snapshot->is_object());
        QCOMPARE(json::textAt(*receipt.snapshot, "total"), twoPlaces(total));
        // The field held "10000", but the payload carries the amount in the two-decimal form.
        QCOMPARE(json::textAt(sale, "cash_tendered"), QStringLiteral("10000.00"));
        QCOMPARE(json::textAt(sale, "shift"), *session().shift());
        QVERIFY(json::textAt(sale, "receipt").startsWith(QStringLiteral("TV-")));
        // A walk-in sale leaves the customer key out altogether. A sale billed from a job without
        // a customer sends the key with null instead, as billedRecordGoesBackAfterTheReceipt
        // checks.
        QVERIFY(!sale.contains("customer"));

        // The receipt is asked for before the completion has ended, so the emptied cart and the
        // reset inputs are checked only once the session is idle again.
        QTRY_VERIFY(!session().checkoutBusy());
        QVERIFY(page->till().cart().isEmpty());
        QVERIFY(page->till().inputs().cashReceived.isEmpty());
        QCOMPARE(page->till().inputs().method, QStringLiteral("cash"));
        // Both quantities are parsed and compared as numbers rather than as text. The 2 is the
        // default count of tillWithGoods.
        QCOMPARE(Decimal::parse(m_till->cloudStock(json::textAt(goods, "id"), branch)),
                 Decimal::parse(stockBefore) - Decimal(2));
        QCOMPARE(m_till->cloudSales().size(), 1u);
    }

    // After each of these answers the till cannot tell whether the sale was recorded. The options
    // are kept as JSON text and parsed by the test when it plants the fault.
    void uncertainOutcomeResendsTheSameSale_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("options");
        QTest::newRow("service unavailable") << "status" << QByteArray(R"({"status": 503, "body": {"detail": "Try later."}})");
        QTest::newRow("proxy error page") << "html502" << QByteArray("{}");
        // a connection closed before any reply; Qt sends a POST again once by itself, so the
        // fault stays for every request until cleared
        QTest::newRow("no reply") << "drop" << QByteArray(R"({"count": 0})");
    }
    void uncertainOutcomeResendsTheSameSale()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, options);
        CheckoutPage *page = tillWithGoods();
        QVERIFY(page);
        // The card part matters here. With cash alone, the "no reply" row would end in the outbox
        // on this device with a receipt, and nothing would be left to resend.
        splitCashAndCard(page);
        QVERIFY(setFault(fault, Json::parse(options.toStdString())));
        till_probe::clickComplete(page);
        // The press sets recording before it returns, as the business switch test checks, so this
        // wait cannot pass before the attempt has begun.
        QTRY_VERIFY(!session().checkoutBusy() && !page->till().recording());
        QVERIFY(page->till().retainedSale().has_value());
        // The bytes are copied before the retry, because the retained sale is gone once the retry
        // succeeds.
        const QByteArray frozen = page->till().retainedSale()->bytes();
        QVERIFY(page->cartPanel()->payment()->uncertainNoteShown());
        QVERIFY(!page->till().cart().isEmpty());
        // While the outcome is open, the cart, its lines and the branch are closed to changes,
        // since a changed cart would no longer match the frozen body. Only the button for sending
        // it again stays usable.
        QVERIFY(page->till().locked());
        QVERIFY(page->cartPanel()->completeButton()->isEnabled());
        QVERIFY(!page->cartPanel()->branchChoice()->isEnabled());
        QVERIFY(!till_probe::lines(page).first()->editButton()->isEnabled());
        QCOMPARE(m_till->cloudSales().size(), 0u);

        // F8 never resends (a send would leave at once); the button does, with the very same body
        const RequestWatch sends(session().api()->client(), "POST", QStringLiteral("/api/sales/"));
        QTest::keyClick(page, Qt::Key_F8);
        QCOMPARE(sends.sent(), 0);

        QVERIFY(platform().clearFaults());
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        const QList<Json> posted = m_till->postedSales();
        // One attempt and one resend make two posts. The count is a lower bound because Qt may
        // repeat a POST by itself when the connection closes without a reply.
        QVERIFY(posted.size() >= 2);
        for (const Json &body : posted)
            QCOMPARE(json::toBytes(body), frozen);
        // Several posts still give one recorded sale, because they all carry the same sale id.
        QCOMPARE(m_till->cloudSales().size(), 1u);
        QCOMPARE(m_till->receipts.first().saleId.value_or(QString()), json::textAt(posted.first(), "id"));
        QTRY_VERIFY(!page->till().retainedSale() && page->till().cart().isEmpty() && !page->till().locked());
    }

    void definiteRefusalReleasesTheSale_data()
    {
        QTest::addColumn<bool>("ghostProduct");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused by the platform's rules")
            << true << "Items: Line 2: product \"ghost-product\" does not exist.";
        QTest::newRow("refused with field texts") << false << "Payments: Declined by the platform.";
    }
    // The counterpart of the uncertain outcome: a clear refusal means nothing was recorded, so the
    // cashier gets the cart back, unlocked and with its lines, and may change it.
    void definiteRefusalReleasesTheSale()
    {
        QFETCH(bool, ghostProduct);
        QFETCH(QString, message);
        CheckoutPage *page = tillWithGoods();
        QVERIFY(page);
        if (ghostProduct) {
            // a product this till holds that the platform does not know
            Json products = session().products().toJson();
            // The ghost is a copy of a real product with another id, so it has a price and tax
            // data like any other and only the platform finds fault with it.
            Json ghost = m_till->stockedGoods();
            ghost["id"] = "ghost-product";
            products.push_back(ghost);
            session().setProducts(products);
            QVERIFY(page->till().add(ghost));
        } else {
            Json options = Json::object();
            options["status"] = 400;
            // The key of the reply body becomes the prefix of the message: "payments" with its
            // text is shown as "Payments: Declined by the platform."
            options["body"] = {{"payments", Json::array({"Declined by the platform."})}};
            QVERIFY(setFault(QStringLiteral("status"), options));
        }
        // A split sale is retained from its first attempt. That gives the later check its meaning:
        // an empty retainedSale shows that the sale was released, not that it was never held.
        splitAllCash(page);
        const qsizetype lines = page->till().cart().size();
        till_probe::clickComplete(page);
        QTRY_VERIFY(!page->till().recording());
        QVERIFY2(till_probe::messages(page).contains(message), qPrintable(till_probe::messages(page).join(QLatin1Char('|'))));
        QVERIFY(!page->till().retainedSale());
        QVERIFY(!page->till().locked());
        QCOMPARE(page->till().cart().size(), lines);
        QVERIFY(m_till->receipts.isEmpty());
        QVERIFY(!session().checkoutBusy());
    }

    void commitThenDropRecordsOneSale()
    {
        CheckoutPage *page = tillWithGoods();
        QVERIFY(page);
        splitCashAndCard(page);
        // This fault records the sale and then closes the connection without a reply. A count of 0
        // keeps it in force until it is cleared, so a POST that Qt repeats by itself meets the
        // same end.
        QVERIFY(setFault(QStringLiteral("commit_then_drop"), {{"count", 0}}));
        till_probe::clickComplete(page);
        QTRY_VERIFY(!page->till().recording());
        QVERIFY(page->till().retainedSale().has_value());
        QCOMPARE(m_till->cloudSales().size(), 1u);  // recorded, but the till never heard so

        QVERIFY(platform().clearFaults());
        // The retry sends the retained sale under its first id, so the platform can match it to
        // the one it already holds. A new id would have charged the customer twice.
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        QCOMPARE(m_till->cloudSales().size(), 1u);
        QCOMPARE(m_till->receipts.first().saleId.value_or(QString()), json::textAt(m_till->cloudSales()[0], "id"));
        // The lost first reply does not cost the receipt its contents: the retry still yields a
        // snapshot to print.
        QVERIFY(m_till->receipts.first().snapshot.has_value());
    }

    // Presses three times in a row, twice by key and once by button, with no wait between them, so
    // the later presses arrive while the first one is still being handled.
    void twoQuickPressesRecordOneSale()
    {
        CheckoutPage *page = tillWithGoods();
        QVERIFY(page);
        QTest::keyClick(page, Qt::Key_F8);
        QTest::keyClick(page, Qt::Key_F8);
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        QTRY_VERIFY(!session().checkoutBusy() && !page->till().recording());  // every press has ended
        // Counted again because a second receipt could still arrive after the first wait had been
        // satisfied.
        QCOMPARE(m_till->receipts.size(), 1);
        QCOMPARE(m_till->postedSales().size(), 1);
        QCOMPARE(m_till->cloudSales().size(), 1u);
    }

    void noReplyKeepsAWalkInSaleOnThisDevice_data()
    {
        QTest::addColumn<bool>("split");
        QTest::newRow("cash walk-in sale") << false;
        // retained from its first attempt: once queued it must not lock the emptied till
        QTest::newRow("split paid in cash alone") << true;
    }
    void noReplyKeepsAWalkInSaleOnThisDevice()
    {
        QFETCH(bool, split);
        Json goods;
        CheckoutPage *page = tillWithGoods(&goods, 3);
        QVERIFY(page);
        const QString productId = json::textAt(goods, "id");
        const QString branch = *session().branch();
        // Reads the quantity this till itself holds for the product at the branch, not the
        // platform's. It looks the row up on each call, so it follows changes to the session's
        // stock.
        const auto heldHere = [&] {
            for (const Json &row : session().stock().toJson()) {
                if (json::textAt(row, "product") == productId && json::textAt(row, "branch") == branch)
                    return Decimal::fromJson(json::at(row, "quantity"));
            }
            // A row that is not found gives -1 rather than 0. If it were absent both before and
            // after the sale, the check would compare -1 with -4 and fail instead of passing by
            // accident.
            return Decimal(-1);
        };
        const Decimal before = heldHere();
        if (split)
            splitAllCash(page);
        type(page->cartPanel()->payment()->cashReceivedField(), QStringLiteral("20000"));
        QVERIFY(setFault(QStringLiteral("drop"), {{"count", 0}}));
        till_probe::clickComplete(page);
        // The receipt opens although no reply ever came, because the sale has been put in the
        // outbox on this device.
        QTRY_COMPARE(m_till->receipts.size(), 1);

        const QList<Json> queued = m_till->outbox();
        QCOMPARE(queued.size(), 1);
        const QList<Json> attempts = m_till->postedSales();
        QVERIFY(!attempts.isEmpty());
        QCOMPARE(json::toText(queued.first()), json::toText(attempts.first()));  // the same id, receipt and time
        QCOMPARE(json::textAt(queued.first(), "cash_tendered"), QStringLiteral("20000.00"));
        // The units leave the local stock at once, without waiting for synchronisation: with 10
        // held before, 7 remain now and 6 after the next sale.
        QCOMPARE(heldHere(), before - Decimal(3));
        QCOMPARE(session().status(), QStringLiteral("Pending synchronisation"));
        // The lost reply also turns the session offline, which is why the next sale below goes to
        // the outbox without being tried first.
        QVERIFY(!session().online());
        QCOMPARE(m_till->receipts.first().saleId.value_or(QString()), json::textAt(queued.first(), "id"));
        QVERIFY(m_till->receipts.first().automatic);
        QTRY_VERIFY(!page->till().recording());
        QVERIFY(page->till().cart().isEmpty());
        // The queued sale now belongs to the outbox. If it were still retained as well, the till
        // would stay locked on a sale that is already settled with the customer.
        QVERIFY(!page->till().retainedSale());
        QVERIFY(!page->till().locked());
        QVERIFY(!session().checkoutBusy());

        // the next sale goes offline at once, from the stock already reduced; the payment inputs
        // were kept, so the split is undone for this one
        page->cartPanel()->payment()->splitSwitch()->setChecked(false);
        QVERIFY(page->till().add(goods));
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->outbox().size(), 2);
        // The 3 units of the first sale and the 1 added here make 4.
        QTRY_COMPARE(heldHere(), before - Decimal(4));
    }

    // The last message is only a part of the shown text, because it begins with words that depend
    // on the product. The test therefore searches for it inside the message.
    void offlineRoadRefusesWhatNeedsThePlatform_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("card payment") << "card"
                                      << "Offline mode supports cash-only sales without a selected customer. Mixed "
                                         "payments require a connection. Your cart has been kept.";
        QTest::newRow("service") << "service"
                                 << "Services, serialized goods, converted units and batch-controlled products "
                                    "currently require an online connection. Your cart has been kept.";
        QTest::newRow("stock held here not a number") << "stock"
                                                      << "is not a valid number: \"n/a\".";
    }
    void offlineRoadRefusesWhatNeedsThePlatform()
    {
        QFETCH(QString, what);
        QFETCH(QString, message);
        Json goods;
        CheckoutPage *page = tillWithGoods(&goods, 1);
        QVERIFY(page);
        if (what == QLatin1String("card")) {
            const int card = page->cartPanel()->payment()->methodChoice()->findData(QStringLiteral("card"));
            page->cartPanel()->payment()->methodChoice()->setCurrentIndex(card);
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the signal is sent by hand. The next check confirms that the till took the
            // method.
            Q_EMIT page->cartPanel()->payment()->methodChoice()->activated(card);
            QCOMPARE(page->till().inputs().method, QStringLiteral("card"));
        } else if (what == QLatin1String("service")) {
            QVERIFY(page->till().add(m_till->productOfKind(QStringLiteral("service"))));
        } else {
            // The rows are edited in a local value and have to be handed back with setStock to
            // take effect. Every row of the product is changed, whatever its branch.
            Json stock = session().stock().toJson();
            for (Json &row : stock) {
                if (json::textAt(row, "product") == json::textAt(goods, "id"))
                    row["quantity"] = "n/a";
            }
            session().setStock(stock);
        }
        // Set before the press, so the sale takes the offline road from the start instead of
        // falling back to it after a lost reply.
        session().setConnection(false, QStringLiteral("Offline"));
        const qsizetype lines = page->till().cart().size();
        till_probe::clickComplete(page);
        QTRY_VERIFY(!page->till().recording());
        QVERIFY(m_till->postedSales().isEmpty());  // offline: nothing is sent
        QVERIFY(m_till->outbox().isEmpty());
        QCOMPARE(page->till().cart().size(), lines);
        const QStringList shown = till_probe::messages(page);
        QVERIFY2(!shown.isEmpty() && shown.last().contains(message), qPrintable(shown.join(QLatin1Char('|'))));
    }

    // A sale that gets no reply is normally queued and taken off the local stock. If the business
    // changed while it was being sent, that would write one shop's sale or stock into another's
    // records, so neither may happen and no receipt opens.
    void businessSwitchDuringTheSendRecordsNothingOffline()
    {
        Json goods;
        CheckoutPage *page = tillWithGoods(&goods, 3);
        QVERIFY(page);
        // Kept in a variable because scope() follows the selected business, while the checks at
        // the end must still read the records of the first one.
        const QString oldScope = session().scope();
        const auto cachedStock = [&] {
            // A read can fail, or succeed and find nothing. Both cases become an empty optional
            // here, so the caller has one thing to test.
            return outcomeOf(session().local().read(oldScope, QStringLiteral("stock"))).value.value_or(std::nullopt);
        };
        // The stock is written to the local store first, so that there is a known copy to compare
        // with after the switch.
        QVERIFY(outcomeOf(session().local().cache(oldScope, QStringLiteral("stock"), session().stock().toJson())).succeeded());
        const std::optional<Json> cachedBefore = cachedStock();
        QVERIFY(cachedBefore);
        type(page->cartPanel()->payment()->cashReceivedField(), QStringLiteral("20000"));
        QVERIFY(setFault(QStringLiteral("drop"), {{"count", 0}}));
        till_probe::clickComplete(page);
        // The sale is on its way; the cashier opens another business, whose stock replaces this
        // one (the same products, other quantities).
        QVERIFY(page->till().recording());
        Json otherStock = session().stock().toJson();
        for (Json &row : otherStock)
            row["quantity"] = "999";
        // The business is selected before its stock is set, so the quantities of 999 count as the
        // other shop's.
        SessionFixture::selectBusiness(session(), Json{{"id", "b-other"}, {"name", "Other Shop"}, {"role", "employee"}});
        session().setStock(std::move(otherStock));
        QTRY_VERIFY(!session().checkoutBusy());

        QVERIFY(!m_till->postedSales().isEmpty());  // it was sent, and no reply came
        QVERIFY(outcomeOf(session().local().pending(oldScope)).value.value_or(QList<OutboxRow>()).isEmpty());
        // The cached copy must be unchanged. Had the sale been deducted from the stock now in the
        // session and saved under the old scope, the rows would hold figures derived from 999.
        QCOMPARE(json::toText(cachedStock().value_or(Json())), json::toText(*cachedBefore));
        QVERIFY(m_till->outbox().isEmpty());
        QVERIFY(m_till->receipts.isEmpty());
    }

    // Credit needs the platform even for a sale that would otherwise qualify for the outbox. After
    // a lost reply it stays retained on the till and is completed by sending it again.
    void creditSaleWithoutReplyNeedsAConnection()
    {
        CheckoutPage *page = tillWithGoods();
        QVERIFY(page);
        TillPaymentPanel *payment = page->cartPanel()->payment();
        payment->creditSwitch()->setChecked(true);
        SearchableRecordPicker *customer = payment->creditCustomerChoice();
        QVERIFY(customer->isVisible() && !customer->records().empty());
        const QString customerId = customer->records()[0].id();
        QVERIFY(customer->itemLabel()(customer->records()[0].json()).contains(QStringLiteral(" · Owes KES ")));
        QVERIFY(chooseInPicker(customer, customerId));
        // Nothing is paid now, so the whole total becomes the customer's added balance. The same
        // rule shows later as an empty payments list and a receipt whose balance equals its total.
        type(payment->amountPaidField(), QStringLiteral("0"));
        QCOMPARE(payment->balanceText(), QStringLiteral("Balance added: KES ") + twoPlaces(page->till().total()));
        QVERIFY(setFault(QStringLiteral("drop"), {{"count", 0}}));
        till_probe::clickComplete(page);
        QTRY_VERIFY(till_probe::messages(page).contains(
            QStringLiteral("Credit and job sales require an online connection. Retry this unchanged sale when connected.")));
        QTRY_VERIFY(!page->till().recording());
        QVERIFY(page->till().retainedSale().has_value());
        QVERIFY(m_till->outbox().isEmpty());
        const Json frozen = page->till().retainedSale()->json();
        QCOMPARE(json::at(frozen, "payments").size(), 0u);  // nothing paid now
        QCOMPARE(json::textAt(frozen, "customer"), customerId);

        QVERIFY(platform().clearFaults());
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        const Json &receipt = *m_till->receipts.first().snapshot;
        QCOMPARE(json::textAt(receipt, "balance"), json::textAt(receipt, "total"));
    }

    // A till opened from a job starts with that job's lines already in the cart. They can be
    // neither edited nor added to, and when the sale is done the job is handed back to the desk it
    // came from.
    void billedRecordGoesBackAfterTheReceipt()
    {
        QVERIFY(m_till->openShift());
        const Json goods = m_till->stockedGoods();
        // The line repeats the price and tax fields of a real product, so the bill agrees with
        // what the platform knows about it. The null customer has to reach the posted sale as
        // null.
        const Json map = {{"id", "job-77"}, {"reference", "JC-0077"}, {"customer", nullptr}, {"customer_name", "Walk-in"},
                          {"branch", json::toStd(*session().branch())}, {"branch_name", "Main Street"},
                          {"lines", Json::array({{{"product", json::at(goods, "id")}, {"description", "Parts"},
                                                  {"quantity", "1"}, {"unit_price", json::at(goods, "selling_price")},
                                                  {"tax_rate", json::at(goods, "tax_rate")},
                                                  {"tax_inclusive", json::at(goods, "tax_inclusive")}}})}};
        CheckoutPage *page = m_till->openTill(map);
        QVERIFY(page->catalogue() != nullptr);
        QVERIFY(!till_probe::lines(page).first()->editButton()->isEnabled());
        QVERIFY(!page->till().add(goods));  // a bill is fixed
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->billedCount, 1);
        // Checked without waiting: by the time the record is handed back, the receipt has already
        // been asked for.
        QCOMPARE(m_till->receipts.size(), 1);
        const Json sale = m_till->postedSales().first();
        QCOMPARE(json::textAt(sale, "work_order"), QStringLiteral("job-77"));
        QVERIFY(sale.contains("customer") && json::at(sale, "customer").is_null());
        QTRY_VERIFY(!session().checkoutBusy());  // the completion has ended
        // Checked a second time after the completion has ended, so that a late second hand-back
        // would be noticed.
        QCOMPARE(m_till->billedCount, 1);
    }

    void ageCheckDecidesWhetherTheSaleGoesOn_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancel sale") << false;
        QTest::newRow("ID checked") << true;
    }
    void ageCheckDecidesWhetherTheSaleGoesOn()
    {
        QFETCH(bool, confirm);
        // The restricted product is created on the platform, and the module switched on, before
        // the till opens. The reply to the creation is what goes into the cart.
        const Json created = m_till->cloud("POST", QStringLiteral("/api/products/"),
                                           {{"name", "Kifaru Lager 500ml"}, {"display_name", "Kifaru Lager 500ml"},
                                            {"item_kind", "goods"}, {"selling_price", "250.00"}, {"tax_rate", "16.00"},
                                            {"tax_inclusive", true}, {"age_restricted", true}})
                                 .json;
        QVERIFY(m_till->useModules({QStringLiteral("liquor")}));
        QVERIFY(m_till->openShift());
        CheckoutPage *page = m_till->openTill();
        QVERIFY(page->till().add(created));
        till_probe::clickComplete(page);
        AgeCheckDialog *dialog = nullptr;
        // The assignment sits inside the macro, so the search is repeated on each try until the
        // dialog appears.
        QTRY_VERIFY((dialog = page->findChild<AgeCheckDialog *>()) != nullptr);
        QPushButton *choice = nullptr;
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == (confirm ? QStringLiteral("ID checked \u2014 age confirmed") : QStringLiteral("Cancel sale")))
                choice = button;
        }
        QVERIFY(choice);
        QTest::mouseClick(choice, Qt::LeftButton);
        if (confirm) {
            QTRY_COMPARE(m_till->receipts.size(), 1);
            QVERIFY(json::at(m_till->postedSales().first(), "age_verified") == Json(true));
        } else {
            QTRY_VERIFY(!page->till().recording());
            // Cancelling stops the sale before anything is sent. The cart is kept and nothing is
            // retained, so the cashier can take the item out and carry on.
            QVERIFY(m_till->postedSales().isEmpty());
            QCOMPARE(page->till().cart().size(), 1);
            QVERIFY(!page->till().retainedSale());
        }
        QTRY_VERIFY(!session().checkoutBusy());
    }

    void serviceStaffIsAskedAtCompletion_data()
    {
        QTest::addColumn<bool>("staffed");
        QTest::newRow("nobody eligible: no question") << false;
        QTest::newRow("one eligible") << true;
    }
    // With nobody eligible, no dialog is answered here. If one opened all the same, the sale would
    // wait for it and the check for the receipt would time out.
    void serviceStaffIsAskedAtCompletion()
    {
        QFETCH(bool, staffed);
        if (staffed)
            QCOMPARE(m_till->cloud("POST", QStringLiteral("/api/staff/"), {{"name", "Otieno"}}).status, 201);
        QVERIFY(m_till->openShift());
        CheckoutPage *page = m_till->openTill();
        const Json service = m_till->productOfKind(QStringLiteral("service"));
        QVERIFY(page->till().add(service));
        till_probe::clickComplete(page);
        if (staffed) {
            ServiceStaffDialog *dialog = nullptr;
            QTRY_VERIFY((dialog = page->findChild<ServiceStaffDialog *>()) != nullptr);
            // Pressing the name is the whole answer; no further button is needed to confirm it.
            // The choice reaches the sale as performed_by on the service line.
            for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                if (button->text() == QLatin1String("Otieno"))
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        QTRY_COMPARE(m_till->receipts.size(), 1);
        const Json line = json::at(m_till->postedSales().first(), "lines")[0];
        QCOMPARE(line.contains("performed_by"), staffed);
    }

    void rewardPointsPayFirstAtTheirQuotedValue()
    {
        QVERIFY(m_till->useModules({QStringLiteral("loyalty")}));
        CheckoutPage *page = tillWithGoods();
        QVERIFY(page);
        QString enrolled;
        for (const CompactRecord customer : session().customers()) {
            // The test spends 5 points, so it needs a customer who holds at least that many.
            if (customer.value("loyalty_points").get<long long>() >= 5) {
                enrolled = customer.id();
                break;
            }
        }
        QVERIFY(!enrolled.isEmpty());
        TillPaymentPanel *payment = page->cartPanel()->payment();
        SearchableRecordPicker *customer = payment->customerChoice();
        QVERIFY(customer->isVisible());
        QCOMPARE(customer->shownText(), QStringLiteral("Walk-in / general prices"));
        QVERIFY(chooseInPicker(customer, enrolled));
        type(payment->rewardPointsField(), QStringLiteral("5"));
        QVERIFY(payment->changeText().isEmpty());  // no change line while points are used
        const Decimal total = page->till().total();
        till_probe::clickComplete(page);
        QTRY_COMPARE(m_till->receipts.size(), 1);
        const Json sale = m_till->postedSales().first();
        QCOMPARE(json::textAt(sale, "reward_points"), QStringLiteral("5"));
        const Json &payments = json::at(sale, "payments");
        // Points come first in the list of payments and are worth 1.00 each here, so 5 points pay
        // 5.00. The rest is paid in the chosen method: of a total of 500.00, 495.00 remains.
        QCOMPARE(json::toText(payments[0]), QStringLiteral("{\"method\":\"rewards\",\"amount\":\"5.00\"}"));
        QCOMPARE(json::textAt(payments[1], "amount"), twoPlaces(total - Decimal(5)));
        QVERIFY(!page->till().inputs().customerId);  // reset after the sale
    }

    void serialTrackedLinesCarryThePickedUnits_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("whole quantity") << "2" << "";
        QTest::newRow("part of a unit") << "1.5" << "Serial-tracked goods require whole individual quantities.";
    }
    void serialTrackedLinesCarryThePickedUnits()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        QVERIFY(m_till->openShift());
        Json phone;
        for (const Json &product : session().products().toJson()) {
            if (json::at(product, "serial_tracking") == Json(true) && json::at(product, "archived") != Json(true)) {
                phone = product;
                break;
            }
        }
        // phone starts as a null value and stays null if the loop finds no serial-tracked product
        // that is not archived.
        QVERIFY(!phone.is_null());
        int asked = 0;
        // Stands in for the picker dialog and returns the units in falling order: for a count of 2
        // it gives unit-2, then unit-1. The posted sale is expected to list unit-1 first, which
        // shows that the till sorts them.
        stock_serial_picker_seam::setHandler([&asked](const QString &, const QString &, int count)
                                                 -> QCoro::Task<std::optional<QStringList>> {
            ++asked;
            QStringList units;
            for (int i = count; i > 0; --i)
                units.append(QStringLiteral("unit-%1").arg(i));
            co_return units;
        });
        CheckoutPage *page = m_till->openTill();
        QVERIFY(page->till().add(phone));
        // The line is copied, changed and put back through replaceLine, so the new quantity passes
        // through the till rather than being written into the cart directly.
        CartLine line = *page->till().cart().find(json::textAt(phone, "id"));
        line.quantity = Decimal::parse(quantity);
        QVERIFY(page->till().replaceLine(json::textAt(phone, "id"), line));
        const Decimal total = page->till().total();
        type(page->cartPanel()->payment()->cashReceivedField(), twoPlaces(total));
        till_probe::clickComplete(page);
        if (message.isEmpty()) {
            QTRY_COMPARE(m_till->receipts.size(), 1);
            QCOMPARE(json::toText(json::at(m_till->postedSales().first(), "lines")[0]["serials"]),
                     QStringLiteral("[\"unit-1\",\"unit-2\"]"));
        } else {
            QTRY_VERIFY(till_probe::messages(page).contains(message));
            // A quantity of 1.5 is refused before the picker is opened, since no set of whole
            // units could match it.
            QCOMPARE(asked, 0);
            QVERIFY(m_till->postedSales().isEmpty());
        }
    }
};

// QTEST_MAIN supplies main with an application object that can show widgets. The moc output is
// included after the class because a class with Q_OBJECT that is defined in a source file needs
// its generated code compiled along with it.
QTEST_MAIN(SaleCompletionTest)
#include "tst_sale_completion.moc"
