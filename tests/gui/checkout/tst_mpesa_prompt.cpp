#include <QPushButton>
#include <QTest>

#include "base/checkout/daraja_payment.h"
#include "base/checkout/product_lookup.h"
#include "base/session/session.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/daraja_payment_dialog.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"
#include "support/manual_clock.h"

using namespace std::chrono_literals;

// "M-Pesa — send payment prompt" from the till against the stand-in platform, on a manual clock:
// the stand-in answers by the phone's last digit after two pending polls.
class MpesaPromptTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;

    // A till with one unit of stocked goods, paying by prompt to the phone; Complete sale pressed.
    CheckoutPage *startPrompt(Json *goodsOut, const QString &phone)
    {
        CheckoutPage *page = m_till->openTill();
        const Json goods = m_till->stockedGoods(3);
        page->till().add(goods);
        page->till().editInputs().chooseMethod(QStringLiteral("mpesa_prompt"));
        page->till().editInputs().mpesaPhone = phone;
        till_probe::clickComplete(page);
        if (goodsOut)
            *goodsOut = goods;
        return page;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(), qPrintable(m_till->failure()));
        QVERIFY2(m_till->openShift(), qPrintable(m_till->failure()));
    }
    void cleanup() { m_till->closeTill(); }

    // Paid: the platform posted the sale once; the receipt opens for the sale, the till is reset.
    void paidPromptOpensTheSalesReceipt()
    {
        ManualClock clock;
        const ManualClock::Installed installed(clock);
        Json goods;
        CheckoutPage *page = startPrompt(&goods, QStringLiteral("0712345670"));
        DarajaPaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->window()->findChild<DarajaPaymentDialog *>()));
        QTRY_VERIFY(dialog->payment().attempt().has_value());
        const QString branch = page->till().session()->branch().value_or(QString());
        const QString before = m_till->cloudStock(productLookup::id(goods), branch);
        for (int poll = 1; poll <= 3 && dialog->payment().state() != QLatin1String("paid"); ++poll) {
            clock.advance(3s);
            QTRY_COMPARE(dialog->payment().polls(), poll);
            QTRY_VERIFY(!dialog->payment().polling());
        }
        QTRY_COMPARE(dialog->payment().state(), QStringLiteral("paid"));
        const QString saleId = json::textAt(*dialog->payment().attempt(), "sale_id");
        QVERIFY(!saleId.isEmpty());
        QVERIFY(saleId != json::textAt(*dialog->payment().attempt(), "id"));
        dialog->closeButton()->click();
        QTRY_COMPARE(m_till->receipts.size(), 1);
        QCOMPARE(m_till->receipts.last().saleId, saleId);
        QTRY_VERIFY(page->till().cart().isEmpty());
        QVERIFY(!page->till().retainedSale());
        QVERIFY(m_till->cloudStock(productLookup::id(goods), branch) != before);
        // The refresh after the sale ends before the next test's till opens.
        QTRY_VERIFY(!page->till().recording());
        QTRY_VERIFY(!m_till->session().checkoutBusy());
        m_till->receipts.clear();
    }

    // Pending for ever: every fifth poll asks the provider again (POST); polling stops at 40.
    void pendingPromptStopsPolling()
    {
        ManualClock clock;
        const ManualClock::Installed installed(clock);
        CheckoutPage *page = startPrompt(nullptr, QStringLiteral("0712345676"));
        DarajaPaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->window()->findChild<DarajaPaymentDialog *>()));
        QTRY_VERIFY(dialog->payment().attempt().has_value());
        for (int poll = 1; poll <= DarajaPayment::MaximumPolls; ++poll) {
            QVERIFY(dialog->payment().pollScheduled());
            clock.advance(3s);
            QTRY_COMPARE(dialog->payment().polls(), poll);
            QTRY_VERIFY(!dialog->payment().polling());
        }
        QVERIFY(!dialog->payment().pollScheduled());
        QCOMPARE(dialog->payment().state(), QStringLiteral("pending"));
        // The outcome is uncertain: the sale stays retained, nothing is released.
        dialog->closeButton()->click();
        QTRY_VERIFY(!page->window()->findChild<DarajaPaymentDialog *>());
        QTRY_VERIFY(page->till().retainedSale().has_value());
        QVERIFY(!page->till().cart().isEmpty());
    }

    // A prompt the platform refuses (the business is not configured for it is one case; here the
    // create is dropped on the way back): "Check same request" resends the same bytes, and the
    // platform holds one attempt and one sale.
    void droppedCreateIsCheckedWithTheSameRequest()
    {
        ManualClock clock;
        const ManualClock::Installed installed(clock);
        QVERIFY(m_till->platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/daraja/attempts/"),
                                            QStringLiteral("commit_then_drop")));
        CheckoutPage *page = startPrompt(nullptr, QStringLiteral("0712345671"));
        DarajaPaymentDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = page->window()->findChild<DarajaPaymentDialog *>()));
        QTRY_VERIFY(!dialog->payment().busy());
        QVERIFY(!dialog->payment().attempt());
        QVERIFY(dialog->checkSameButton()->isVisibleTo(dialog));
        const Json body = dialog->payment().body();
        m_till->platform().clearFaults();
        dialog->checkSameButton()->click();
        QTRY_VERIFY(dialog->payment().attempt().has_value());
        QVERIFY(dialog->payment().body() == body);
        const Json attempts = m_till->cloudList(QStringLiteral("/api/daraja/attempts/"));
        int toThisPhone = 0;
        for (const Json &attempt : attempts)
            toThisPhone += json::textAt(attempt, "phone") == QLatin1String("0712345671");
        QCOMPARE(toThisPhone, 1);
        dialog->payment().close();
        dialog->closeButton()->click();
    }
};

QTEST_MAIN(MpesaPromptTest)
#include "tst_mpesa_prompt.moc"
