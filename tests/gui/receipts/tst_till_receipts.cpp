/*
 * Tests how the till shows sale receipts: the toolbar's last receipt and settings buttons, the
 * offline receipt after a sale, and the print / share button. init() builds the fake platform,
 * test server, Api and till window anew for each test. Where a test holds a receipt task that
 * opens the dialog, it finds the dialog below the till, checks it, closes it and only then waits
 * for the task, since the task ends with the dialog. One test puts a handler in the dialog's place
 * to look at the request itself.
 */
#include <QPushButton>
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/checkout_receipt_dialog.h"
#include "print/receipts/checkout_receipt_state.h"
#include "gui/receipts/checkout_receipts.h"
#include "gui/receipts/receipt_actions.h"
#include "support/receipt_fakes.h"
#include "support/receipt_samples.h"
#include "gui/receipts/receipt_till_toolbar.h"
#include "base/receipts/till_receipt_store.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using receipt_fakes::FakePlatform;
using receipt_samples::PdfReader;

namespace {

// Milliseconds to wait for the print job to turn up, in place of Qt Test's default of five
// seconds.
constexpr int LayoutWait = 20000;

// The id p-oil matches the line in the sale payload. The price includes the tax, so two at 50
// total 100.00 with nothing added.
Json products()
{
    return json::parse(R"([{"id": "p-oil", "display_name": "Cooking oil 1L", "tax_rate": "16", "tax_inclusive": true}])");
}

// A sale payload as the till queues it offline, with a customer the receipt must not name.
Json salePayload(const char *quantity = "2")
{
    Json sale = json::parse(R"({
        "id": "6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b", "branch": "br-gone", "device": "dev-1", "shift": "sh-1",
        "receipt": "TV-N4OCWOSNLZHWBCT3TQGR4LZ2JM", "occurred_at": "2025-03-01T11:22:05.123Z",
        "lines": [{"product": "p-oil", "quantity": "2", "unit_price": "50"}],
        "customer": "c-1", "cash_tendered": "100.00",
        "payments": [{"method": "cash", "amount": "100.00"}]})");
    // Only the quantity changes; the payments stay at 100.00, which fits the default of 2 at 50.
    // Passing "two" gives a sale that no receipt can be made from.
    sale["lines"][0]["quantity"] = quantity;
    return sale;
}

Json platformReceipt()
{
    Json data = receipt_samples::receipt();
    data["receipt"] = "TV-LAST";
    return data;
}

}  // namespace

class TillReceiptsTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<TestHttpServer> m_cloud;
    std::shared_ptr<Api> m_api;
    std::unique_ptr<QWidget> m_till;

    void storeLast(const Json &value)
    {
        TillReceiptStore store(m_api);
        QVERIFY(outcomeOf(store.write(TillReceiptStore::lastReceiptName(QStringLiteral("7")), value)).succeeded());
    }
    QString messageShown() const { return MessageBar::of(m_till.get())->text(); }
    // Null while no dialog exists below the till, so tests wait for it before they use it.
    CheckoutReceiptDialog *dialog() const { return m_till->findChild<CheckoutReceiptDialog *>(); }
    // Closes the dialog a running task is waiting for, and waits for the task.
    template <typename T>
    bool closeAndFinish(QCoro::Task<T> task)
    {
        if (!dialog())
            return false;
        // The click comes before the wait: the task ends only when its dialog is closed, so the
        // other order would hang.
        dialog()->closeButton()->click();
        return QCoro::waitFor(std::move(task)).succeeded();
    }

private Q_SLOTS:
    void init()
    {
        m_fakes = std::make_unique<FakePlatform>();
        m_cloud = std::make_unique<TestHttpServer>();
        m_api = std::make_shared<Api>(m_cloud->baseUrl());
        m_api->select(QStringLiteral("biz-1"));
        m_till = std::make_unique<QWidget>();
        m_till->resize(1100, 800);
        m_till->show();
    }
    void cleanup()
    {
        // A handler set by a test outlives it. Left in place, it would take the next test's dialog
        // and write to a local variable that is gone.
        receipt_dialog_seam::setHandler({});
        // Released in the reverse order of init(), so the till and the dialogs below it go first,
        // while the Api, server and fakes they use are still there.
        m_till.reset();
        m_api.reset();
        m_cloud.reset();
        m_fakes.reset();
    }

    void lastReceiptWhenNoneWasKept()
    {
        ReceiptTillToolbar toolbar(m_api, QStringLiteral("7"), true, m_till.get());
        QVERIFY(outcomeOf(toolbar.openLastReceipt()).succeeded());
        QCOMPARE(messageShown(), QString::fromUtf8(ReceiptTillToolbar::NoReceiptText));
        QVERIFY(!dialog());
    }

    void lastReceiptReopens_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("fetches");
        QTest::addColumn<QString>("title");
        // Only the marker was kept, so the receipt has to be fetched by its sale id. The space in
        // "sale 1" checks the escaping: the request must go to sale%201.
        QTest::newRow("receipt that never arrived") << QString::fromUtf8(R"({"pending_receipt":true,"sale_id":"sale 1"})")
                                                   << true << QStringLiteral("Saved sale receipt");
        QTest::newRow("receipt shown before") << json::toText(platformReceipt()) << false << QStringLiteral("Saved sale receipt");
        Json offline = platformReceipt();
        offline["offline"] = true;
        QTest::newRow("offline receipt") << json::toText(offline) << false << QStringLiteral("Sale saved · pending sync");
    }
    void lastReceiptReopens()
    {
        QFETCH(QString, stored);
        QFETCH(bool, fetches);
        QFETCH(QString, title);
        // The reply is set up for every row, also for those that must not fetch, where the count
        // below has to stay at 0.
        m_cloud->on("GET", QStringLiteral("/api/sales/sale%201/receipt-data/"), ScriptedReply::json(platformReceipt()));
        storeLast(json::parse(stored.toUtf8()));
        ReceiptTillToolbar toolbar(m_api, QStringLiteral("7"), true, m_till.get());
        auto running = captureOutcome(toolbar.openLastReceipt());
        QTRY_VERIFY(dialog());
        QTRY_COMPARE(dialog()->contentName(), QStringLiteral("preview"));
        QCOMPARE(dialog()->windowTitle(), title);
        QCOMPARE(dialog()->state().summary(), QStringLiteral("Receipt TV-LAST · 80 mm"));
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/sales/sale%201/receipt-data/")), fetches ? 1 : 0);
        QVERIFY(!dialog()->state().request().automatic);
        QVERIFY(closeAndFinish(std::move(running)));
        // A reopened receipt is not printed by itself. This is checked after the task has ended,
        // so a job started while closing would show too.
        QCOMPARE(m_fakes->printing.jobs.size(), 0);
    }

    void lockedTillDisablesTheButtons()
    {
        ReceiptTillToolbar toolbar(m_api, QStringLiteral("7"), false, m_till.get());
        QVERIFY(!toolbar.lastReceiptButton()->isEnabled());
        QVERIFY(!toolbar.settingsButton()->isEnabled());
        toolbar.setActionsEnabled(true);
        QVERIFY(toolbar.lastReceiptButton()->isEnabled());
        QVERIFY(toolbar.settingsButton()->isEnabled());
        QCOMPARE(toolbar.lastReceiptButton()->accessibleName(), QStringLiteral("Last receipt"));
        QCOMPARE(toolbar.settingsButton()->accessibleName(), QStringLiteral("Receipt settings"));
    }

    void buttonsWrapOnANarrowTill()
    {
        ReceiptTillToolbar toolbar(m_api, QStringLiteral("7"), true, m_till.get());
        toolbar.show();
        const QSize wide = toolbar.sizeHint();
        toolbar.resize(wide);
        QCOMPARE(toolbar.settingsButton()->y(), 0);
        QVERIFY(toolbar.settingsButton()->x() >= toolbar.lastReceiptButton()->width() + ReceiptTillToolbar::Spacing);

        const int narrow = toolbar.minimumSizeHint().width();
        // At its minimum width the buttons no longer fit side by side, so the toolbar needs more
        // height. The resize below gives it the height it asks for, and the settings button then
        // starts a new row at x 0.
        QVERIFY(toolbar.heightForWidth(narrow) > toolbar.heightForWidth(wide.width()));
        toolbar.resize(narrow, toolbar.heightForWidth(narrow));
        QCOMPARE(toolbar.settingsButton()->x(), 0);
        QVERIFY(toolbar.settingsButton()->y() >= toolbar.lastReceiptButton()->height() + ReceiptTillToolbar::Spacing);
    }

    void offlineReceiptWithoutACachedProfile()
    {
        auto running = captureOutcome(showOfflineReceipt(m_till.get(), m_api, QStringLiteral("Branch"),
                                                         QStringLiteral("Sample Shop"), QStringLiteral("cashier"),
                                                         products(), salePayload(), QStringLiteral("7")));
        QTRY_VERIFY(dialog());
        QCOMPARE(dialog()->windowTitle(), QStringLiteral("Sale saved · pending sync"));
        // Printed as after any sale: the default settings open the print dialog.
        QTRY_COMPARE_WITH_TIMEOUT(m_fakes->printing.count(QStringLiteral("dialog")), 1, LayoutWait);
        PdfReader reader(m_fakes->printing.jobs[0].pdf);
        QVERIFY(reader.isValid());
        const QString text = reader.allText();
        // The time comes from occurred_at, 11:22:05.123Z, with the milliseconds dropped, and the
        // total from 2 at 50. Currency and closing thanks come from the fallback profile, as none
        // is cached here.
        for (const char *expected : {"Sample Shop", "OFFLINE RECEIPT · PENDING SYNC", "Receipt: TV-N4OCWOSNLZHWBCT3TQGR4LZ2JM",
                                     "2025-03-01 11:22:05 UTC", "Branch: Branch", "Cashier: cashier", "TOTAL KES 100.00",
                                     "Saved on this device. Awaiting server synchronisation.",
                                     "Thank you for shopping with us."})
            QVERIFY2(receipt_samples::containsText(text, QString::fromUtf8(expected)), expected);
        QVERIFY(!text.contains(QStringLiteral("Customer")));
        // The whole path works without the server: not one request may have been made, for the
        // profile either.
        QVERIFY(m_cloud->requests().isEmpty());
        QVERIFY(closeAndFinish(std::move(running)));

        // The fallback profile is cached, and the offline map is the cashier's last receipt.
        const std::optional<Json> profile = outcomeOf(TillReceiptStore(m_api).profile()).value.value();
        QCOMPARE(json::toText(profile.value()),
                 QString::fromUtf8(R"({"id":"biz-1","name":"Sample Shop","currency":"KES","footer":"Thank you for shopping with us."})"));
        const std::optional<Json> last = outcomeOf(TillReceiptStore(m_api).read(QStringLiteral("last:7"))).value.value();
        QCOMPARE(json::textAt(last.value(), "offline"), QStringLiteral("true"));
    }

    void offlineReceiptUsesTheCachedProfile()
    {
        TillReceiptStore store(m_api);
        QVERIFY(outcomeOf(store.write(QStringLiteral("profile"), receipt_samples::profile())).succeeded());
        Json seen;
        // This handler takes the dialog's place and returns at once, so the task can be awaited
        // directly below with no dialog to close. Missing parts of the request are recorded as
        // empty text or null.
        receipt_dialog_seam::setHandler([&seen](QWidget *, const ReceiptRequest &request) -> QCoro::Task<> {
            seen = Json{{"sale", json::toStd(request.saleId.value_or(QString()))},
                        {"automatic", request.automatic},
                        {"snapshot", request.snapshot.value_or(Json())}};
            co_return;
        });
        // The profile of the sample is for biz-1, the business of this till.
        QVERIFY(outcomeOf(showOfflineReceipt(m_till.get(), m_api, QStringLiteral("Town Centre"), QStringLiteral("Shop"),
                                             QStringLiteral("cashier"), products(), salePayload(), QStringLiteral("7")))
                    .succeeded());
        QCOMPARE(json::textAt(seen, "sale"), QStringLiteral("6f1c2b3a-4d5e-4f60-8a7b-9c0d1e2f3a4b"));
        // Automatic is set for a sale just made, while a receipt reopened from the toolbar or the
        // button has it off.
        QCOMPARE(json::textAt(seen, "automatic"), QStringLiteral("true"));
        // The cached profile's name wins over the "Shop" passed in.
        QCOMPARE(json::textAt(seen["snapshot"]["business"], "name"), QStringLiteral("Mama Mboga Supermarket"));
        QCOMPARE(json::textAt(seen["snapshot"], "offline"), QStringLiteral("true"));
        QCOMPARE(json::textAt(seen["snapshot"], "customer"), QString());
    }

    void offlineReceiptThatCannotBeMade()
    {
        // "two" is not a number, so no receipt can be worked out. The task still succeeds: the
        // trouble goes to the message bar, and with no write counted, neither the profile nor a
        // last receipt was kept.
        QVERIFY(outcomeOf(showOfflineReceipt(m_till.get(), m_api, QStringLiteral("Branch"), QStringLiteral("Shop"),
                                             QStringLiteral("cashier"), products(), salePayload("two"),
                                             QStringLiteral("7")))
                    .succeeded());
        QCOMPARE(messageShown(), QString::fromUtf8(OfflineReceiptCouldNotOpenText));
        QVERIFY(!dialog());
        QCOMPARE(m_fakes->secure.writeCount(), 0);
    }

    void printShareButtonOpensTheSaleReceipt()
    {
        m_cloud->on("GET", QStringLiteral("/api/sales/s-42/receipt-data/"), ScriptedReply::json(platformReceipt()));
        ReceiptActions button(m_api, Json{{"id", "s-42"}, {"total", "10"}}, QStringLiteral("7"), m_till.get());
        QCOMPARE(button.accessibleName(), QStringLiteral("Print / share receipt"));
        button.click();
        QTRY_VERIFY(dialog());
        QTRY_COMPARE(dialog()->contentName(), QStringLiteral("preview"));
        QVERIFY(!dialog()->state().request().automatic);
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/sales/s-42/receipt-data/")), 1);
        dialog()->closeButton()->click();
        // After closing, the dialog may be hidden but still exist, or already be gone; both count
        // as closed.
        QTRY_VERIFY(!dialog() || !dialog()->isVisible());
        QCOMPARE(m_fakes->printing.jobs.size(), 0);
    }
};

QTEST_MAIN(TillReceiptsTest)
#include "tst_till_receipts.moc"
