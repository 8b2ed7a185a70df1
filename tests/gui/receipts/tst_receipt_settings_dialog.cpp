/*
 * Operates the receipt settings dialog through its own widgets, with fake secure storage and
 * printers and a scripted HTTP server in place of the cloud. open() starts the dialog and waits
 * for the stored settings; a test then changes choices and clicks, ends the dialog by saving or
 * cancelling, and waits for the task to finish. What was kept is judged by the fake storage's
 * write count or by reading it back through TillReceiptStore. The fakes, server, Api and window
 * are rebuilt for every test, so each starts with nothing stored.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "support/receipt_fakes.h"
#include "support/receipt_samples.h"
#include "gui/receipts/receipt_settings_dialog.h"
#include "print/receipts/receipt_settings_state.h"
#include "base/receipts/till_receipt_store.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using receipt_fakes::FakePlatform;
using State = ReceiptSettingsState;

namespace {

// Milliseconds. The test print reports success only after its PDF has been laid out and handed
// over, which may take longer than the default wait of the QTRY macros.
constexpr int LayoutWait = 20000;

}  // namespace

class ReceiptSettingsDialogTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<TestHttpServer> m_cloud;
    std::shared_ptr<Api> m_api;
    std::unique_ptr<QWidget> m_till;

    ReceiptSettingsDialog *dialog() const { return m_till->findChild<ReceiptSettingsDialog *>(); }
    // Reads through a new store, so it shows what was really kept and not what the dialog
    // displays. With nothing stored it yields the defaults. The result is text, so expected
    // strings must list the fields in the same order.
    QString storedSettings() const
    {
        return json::toText(outcomeOf(TillReceiptStore(m_api).settings()).value->toMap());
    }
    // Opens the settings and waits until the stored ones have loaded.
    QCoro::Task<TaskOutcome<std::monostate>> open()
    {
        // The caller has to keep the returned task and wait for it after closing the dialog; it
        // stays unfinished while the dialog is open.
        auto running = captureOutcome(openReceiptSettings(m_till.get(), m_api));
        // On failure QTRY_VERIFY executes a bare return, which would not compile in a function
        // that returns a task. The lambda gives it a void function to leave; open() itself then
        // still returns the task.
        [&] { QTRY_VERIFY(dialog() && !dialog()->state().busy()); }();
        return running;
    }

private Q_SLOTS:
    void init()
    {
        m_fakes = std::make_unique<FakePlatform>();
        m_cloud = std::make_unique<TestHttpServer>();
        m_api = std::make_shared<Api>(m_cloud->baseUrl());
        // No sign-in is needed: with a business selected, settings can be loaded and saved.
        m_api->select(QStringLiteral("biz-1"));
        m_till = std::make_unique<QWidget>();
        m_till->resize(1100, 800);
        m_till->show();
    }
    void cleanup()
    {
        // The reverse of init(): the window goes before the Api its dialog uses, the Api before
        // its server, and the fakes last.
        m_till.reset();
        m_api.reset();
        m_cloud.reset();
        m_fakes.reset();
    }

    void showsTheStoredSettings()
    {
        TillReceiptStore store(m_api);
        // Written before open(), because the dialog reads the stored settings while it opens. The
        // values are the stored codes; the dialog has to turn "a4" and "download" into its labels.
        QVERIFY(outcomeOf(store.write(QStringLiteral("settings"),
                                      json::parse(R"({"paper":"a4","action":"download","printer_url":"usb-1","printer_name":"Counter","direct":true})")))
                    .succeeded());
        auto running = open();
        QCOMPARE(dialog()->paperBox()->currentText(), QStringLiteral("A4"));
        QCOMPARE(dialog()->actionBox()->currentText(), QStringLiteral("Save / download PDF automatically"));
        QVERIFY(dialog()->directSwitch()->isChecked());
        QCOMPARE(dialog()->printerText(), QStringLiteral("Counter"));
        dialog()->cancelButton()->click();
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
    }

    void directPrintingNeedsAPrinter()
    {
        auto running = open();
        dialog()->directSwitch()->setChecked(true);
        dialog()->saveButton()->click();
        // Compared without polling: the refusal has to be there as soon as the click returns, with
        // the dialog still open and nothing written.
        QCOMPARE(dialog()->messageText(), QString::fromUtf8(State::PrinterNeededText));
        QVERIFY(dialog()->isVisible());
        QCOMPARE(m_fakes->secure.writeCount(), 0);
        dialog()->cancelButton()->click();
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
    }

    void machineWithoutPrinters()
    {
        auto running = open();
        dialog()->choosePrinterButton()->click();
        // The fakes list no printers unless a test fills them in, so the choice ends with a
        // message instead of a list.
        QTRY_COMPARE(dialog()->messageText(), QString::fromUtf8(State::NoPrinterText));
        QCOMPARE(dialog()->printerText(), QStringLiteral("No printer selected"));
        dialog()->cancelButton()->click();
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
    }

    void chosenPrinterIsSavedWithTheChoices()
    {
        m_fakes->printing.installed = {PrinterInfo{QStringLiteral("usb-1"), QStringLiteral("Counter")},
                                       PrinterInfo{QStringLiteral("usb-2"), QStringLiteral("Kitchen")}};
        auto running = open();
        dialog()->choosePrinterButton()->click();
        QInputDialog *list = nullptr;
        // The list appears some time after the click, so the condition looks it up afresh on each
        // poll and keeps the pointer for the steps below.
        QTRY_VERIFY((list = dialog()->findChild<QInputDialog *>()) && list->isVisible());
        QCOMPARE(list->windowTitle(), QStringLiteral("Installed printers"));
        // The list is picked from by name, yet the stored settings must also carry the matching
        // address: "Kitchen" has to end up as usb-2.
        list->setTextValue(QStringLiteral("Kitchen"));
        list->accept();
        QTRY_COMPARE(dialog()->printerText(), QStringLiteral("Kitchen"));
        // Selected by stored code, not by position or label, so reordering or rewording the
        // entries does not affect the test.
        dialog()->paperBox()->setCurrentIndex(dialog()->paperBox()->findData(QStringLiteral("58")));
        dialog()->actionBox()->setCurrentIndex(dialog()->actionBox()->findData(QStringLiteral("preview")));
        dialog()->directSwitch()->setChecked(true);
        QCOMPARE(m_fakes->secure.writeCount(), 0);
        dialog()->saveButton()->click();
        // A successful save closes the dialog by itself; this wait would not end if it stayed
        // open.
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
        QCOMPARE(storedSettings(),
                 QString::fromUtf8(R"({"paper":"58","action":"preview","printer_url":"usb-2","printer_name":"Kitchen","direct":true})"));
    }

    void failedSaveKeepsTheDialogOpen()
    {
        auto running = open();
        // Set after open(), so loading is not involved, and limited to the key under which the
        // store keeps the settings.
        m_fakes->secure.failWritesTo(TillReceiptStore(m_api).key(QStringLiteral("settings")));
        dialog()->saveButton()->click();
        QTRY_COMPARE(dialog()->messageText(), QString::fromUtf8(State::SaveFailedText));
        QVERIFY(dialog()->isVisible());
        // After the failure the button is usable again, so the user can retry without entering the
        // choices anew.
        QVERIFY(dialog()->saveButton()->isEnabled());
        dialog()->cancelButton()->click();
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
    }

    void testPrintUsesTheUnsavedChoices()
    {
        m_fakes->printing.installed = {PrinterInfo{QStringLiteral("usb-1"), QStringLiteral("Counter")}};
        // The connection is dropped when the business profile is requested, so the test receipt
        // has to fall back to the name "TAVOLY POS" that is looked for in the PDF.
        m_cloud->on("GET", QStringLiteral("/api/sales/receipt-profile/"), ScriptedReply::drop());
        auto running = open();
        dialog()->choosePrinterButton()->click();
        QInputDialog *list = nullptr;
        QTRY_VERIFY((list = dialog()->findChild<QInputDialog *>()) && list->isVisible());
        // Accepted without picking: the sole printer is the list's current entry.
        list->accept();
        QTRY_COMPARE(dialog()->printerText(), QStringLiteral("Counter"));
        dialog()->paperBox()->setCurrentIndex(dialog()->paperBox()->findData(QStringLiteral("58")));
        dialog()->directSwitch()->setChecked(true);

        dialog()->testButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(dialog()->messageText(), QString::fromUtf8(State::TestSubmittedText), LayoutWait);
        QCOMPARE(m_fakes->printing.jobs.size(), 1);
        const receipt_fakes::PrintJob &job = m_fakes->printing.jobs[0];
        QCOMPARE(job.kind, QStringLiteral("direct"));
        QCOMPARE(job.printer.url, QStringLiteral("usb-1"));
        QCOMPARE(job.name, QStringLiteral("TAVOLY_Printer_Test.pdf"));
        // Rounded, because a PDF page size converted to millimetres is rarely a whole number. 58
        // is the unsaved choice; the stored default is 80.
        QCOMPARE(qRound(job.pageSizeMm.width()), 58);
        receipt_samples::PdfReader reader(job.pdf);
        QVERIFY(receipt_samples::containsText(reader.allText(), QStringLiteral("TAVOLY POS")));
        QVERIFY(receipt_samples::containsText(reader.allText(), QStringLiteral("TEST PRINT - NOT A SALE")));

        // Nothing is stored by a test: not the choices, not a last receipt.
        QCOMPARE(m_fakes->secure.writeCount(), 0);
        dialog()->cancelButton()->click();
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
        // These are the defaults of a store that was never written to. They differ from the
        // choices made above, so a test print that saved them would show up here.
        QCOMPARE(storedSettings(),
                 QString::fromUtf8(R"({"paper":"80","action":"print","printer_url":null,"printer_name":null,"direct":false})"));
    }

    void testSampleNamesTheBusiness()
    {
        // The time is passed in, which makes the sample's timestamp predictable: 08:30 UTC comes
        // out as 08:30:00.000Z.
        const QDateTime now(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC);
        // Without a cached profile the sample still needs a business, so it takes the given id, a
        // fixed name and KES. With one, as further below, the profile's own name is used.
        const Json fallback = State::testSample(std::nullopt, QStringLiteral("biz-1"), now);
        QCOMPARE(json::toText(fallback["business"]), QString::fromUtf8(R"({"id":"biz-1","name":"TAVOLY POS","currency":"KES"})"));
        QCOMPARE(json::textAt(fallback, "occurred_at"), QStringLiteral("2025-03-01T08:30:00.000Z"));
        QCOMPARE(json::textAt(fallback, "receipt"), QStringLiteral("TEST PRINT - NOT A SALE"));
        const Json cached = State::testSample(receipt_samples::profile(), QStringLiteral("biz-1"), now);
        QCOMPARE(json::textAt(cached["business"], "name"), QStringLiteral("Mama Mboga Supermarket"));
    }
};

QTEST_MAIN(ReceiptSettingsDialogTest)
#include "tst_receipt_settings_dialog.moc"
