/*
 * Opens the checkout receipt dialog through openCheckoutReceipt and checks what the user sees,
 * what was printed or saved, and which receipt the till remembers. The fixture supplies a scripted
 * HTTP server, an Api pointed at it, fake printing and file services, and a parent window. A
 * typical test scripts replies or stores till settings first, then opens the dialog, waits for its
 * content or message, and finally inspects the fakes. That order matters because loading and the
 * after-sale action start without a further call. Waiting uses the QTRY macros, which keep the
 * event loop running while the dialog's coroutines make progress.
 */
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "gui/kit/message_bar.h"
#include "gui/receipts/checkout_receipt_dialog.h"
#include "print/receipts/checkout_receipt_state.h"
#include "gui/receipts/checkout_receipts.h"
#include "gui/receipts/fast_receipt_preview.h"
#include "support/receipt_fakes.h"
#include "print/receipts/receipt_page_format.h"
#include "support/receipt_samples.h"
#include "base/receipts/till_receipt_store.h"
#include "support/gui/accessibility_probe.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using receipt_fakes::FakePlatform;
using receipt_samples::PdfReader;
using State = CheckoutReceiptState;

namespace {

constexpr int LayoutWait = 20000;  // a PDF layout on a busy test machine

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The fixed reference makes later expectations predictable, such as the file name
// TAVOLY_Receipt_TV-ABC.pdf.
Json receiptMap()
{
    Json data = receipt_samples::receipt();
    data["receipt"] = "TV-ABC";
    return data;
}

// The printer fields are filled only for direct printing, and the URL matches the printer that
// init() installs, so a direct job finds its target. A test that needs an unknown printer
// overwrites printerUrl afterwards.
TillReceiptSettings settings(const char *action, bool direct = false, const char *paper = "80")
{
    TillReceiptSettings chosen;
    chosen.paper = QString::fromLatin1(paper);
    chosen.action = QString::fromLatin1(action);
    chosen.direct = direct;
    if (direct) {
        chosen.printerUrl = QStringLiteral("usb-counter-1");
        chosen.printerName = QStringLiteral("Counter printer");
    }
    return chosen;
}

// A receipt dialog opened the way the till opens it, over a window of its own.
class OpenedReceipt {
public:
    // The task starts in the initializer list, before the body looks for the dialog. The lookup
    // works only because openCheckoutReceipt creates the dialog as a child of the context before
    // it first suspends; otherwise dialog stays null.
    OpenedReceipt(QWidget *context, std::shared_ptr<Api> api, ReceiptRequest request)
        : m_task(captureOutcome(openCheckoutReceipt(context, std::move(api), std::move(request))))
    {
        dialog = context->findChild<CheckoutReceiptDialog *>();
    }

    // Closes it and waits for openCheckoutReceipt to return.
    bool close()
    {
        // The dialog may already be gone, in which case only the wait remains.
        if (dialog)
            dialog->closeButton()->click();
        // Moves the task out, so close() can be called once per object. The wait runs an event
        // loop, which lets the dialog finish closing.
        return QCoro::waitFor(std::move(m_task)).succeeded();
    }

    // Turns null by itself when the dialog is deleted, so a test can check it without touching
    // freed memory.
    QPointer<CheckoutReceiptDialog> dialog;

private:
    QCoro::Task<TaskOutcome<std::monostate>> m_task;
};

}  // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each row
// starts with new fakes, a new server and a new window.
class CheckoutReceiptDialogTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<FakePlatform> m_fakes;
    std::unique_ptr<TestHttpServer> m_cloud;
    std::shared_ptr<Api> m_api;
    std::unique_ptr<QWidget> m_window;

    // Builds a new store on each call, so a value written through one and read through another
    // must live outside the store object.
    TillReceiptStore store() const { return TillReceiptStore(m_api); }
    // Call this before opening a receipt, because the dialog picks the paper, printer and
    // after-sale action from these settings.
    void storeSettings(const TillReceiptSettings &chosen)
    {
        TillReceiptStore writer = store();
        QVERIFY(outcomeOf(writer.write(QStringLiteral("settings"), chosen.toMap())).succeeded());
    }
    // The 7 in the key is the userId that request() sets, so the two must change together. The
    // outer value() unwraps the outcome of the read; the optional returned is empty when nothing
    // is stored under the key.
    std::optional<Json> lastReceipt()
    {
        return outcomeOf(store().read(QStringLiteral("last:7"))).value.value();
    }
    // With a snapshot the dialog shows that data without asking the server; with nullopt it
    // fetches the receipt by sale id. The automatic flag lets the after-sale action run.
    ReceiptRequest request(std::optional<QString> saleId, std::optional<Json> snapshot, bool automatic)
    {
        ReceiptRequest made;
        made.saleId = std::move(saleId);
        made.userId = QStringLiteral("7");
        made.snapshot = std::move(snapshot);
        made.automatic = automatic;
        return made;
    }

private Q_SLOTS:
    void init()
    {
        m_fakes = std::make_unique<FakePlatform>();
        m_fakes->printing.installed = {PrinterInfo{QStringLiteral("usb-counter-1"), QStringLiteral("Counter printer")}};
        m_cloud = std::make_unique<TestHttpServer>();
        m_api = std::make_shared<Api>(m_cloud->baseUrl());
        // The selected business decides which receipts are accepted: one that carries another
        // business id is refused.
        m_api->select(QStringLiteral("biz-1"));
        m_window = std::make_unique<QWidget>();
        m_window->resize(1100, 800);
        m_window->show();
    }
    // Takes things down in reverse order of creation. The window goes first because it owns any
    // dialog still open, which may use the Api and the fakes.
    void cleanup()
    {
        m_window.reset();
        m_api.reset();
        m_cloud.reset();
        m_fakes.reset();
    }

    void resolvesTheReceipt_data()
    {
        QTest::addColumn<bool>("fromPlatform");
        QTest::newRow("snapshot of the sale reply") << false;
        QTest::newRow("fetched from the platform") << true;
    }
    void resolvesTheReceipt()
    {
        QFETCH(bool, fromPlatform);
        // The reply is scripted for both rows, so the request count below shows whether a fetch
        // took place. The slash in sale/1 has to arrive as %2F, or it would split the path and
        // miss this route.
        m_cloud->on("GET", QStringLiteral("/api/sales/sale%2F1/receipt-data/"), ScriptedReply::json(receiptMap()));
        OpenedReceipt opened(m_window.get(), m_api,
                             request(QStringLiteral("sale/1"), fromPlatform ? std::nullopt : std::optional(receiptMap()), false));
        QVERIFY(opened.dialog);
        QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        QCOMPARE(opened.dialog->windowTitle(), QStringLiteral("Saved sale receipt"));
        // No settings are written in this test, so 80 mm is the width the dialog falls back to.
        QCOMPARE(opened.dialog->state().summary(), QStringLiteral("Receipt TV-ABC · 80 mm"));
        QVERIFY(opened.dialog->preview()->texts().contains(QStringLiteral("TOTAL: KES 17008")));
        QCOMPARE(m_cloud->count("GET", QStringLiteral("/api/sales/sale%2F1/receipt-data/")), fromPlatform ? 1 : 0);
        // Not automatic: nothing printed or saved by itself, and the receipt is this cashier's last.
        QCOMPARE(m_fakes->printing.jobs.size(), 0);
        QCOMPARE(json::toText(lastReceipt().value()), json::toText(receiptMap()));
        QVERIFY(opened.dialog->saveButton()->isVisible());
        // The separate print dialog button appears only when a direct printer is set, as
        // unlistedPrinterFailsAndPrintDialogStillPrints shows.
        QVERIFY(!opened.dialog->printDialogButton()->isVisible());
        QVERIFY(!opened.dialog->retryButton()->isVisible());
        QVERIFY(opened.close());
    }

    // The job column holds the kind of request the fakes should record, and is empty when there
    // should be none. Cancelled rows still expect a job, because the fakes record the request even
    // when the user declines it.
    void automaticActionFollowsTheTillSettings_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<bool>("userAccepts");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("message");
        QTest::newRow("print dialog") << "print" << false << true << "dialog" << text(State::PrintedText);
        QTest::newRow("print dialog cancelled") << "print" << false << false << "dialog" << text(State::PrintCancelledText);
        QTest::newRow("straight to the printer") << "print" << true << true << "direct" << text(State::PrintedText);
        QTest::newRow("save") << "download" << false << true << "save" << text(State::SavedText);
        QTest::newRow("save cancelled") << "download" << false << false << "save" << text(State::SaveCancelledText);
        QTest::newRow("show only") << "preview" << false << true << "" << QString();
    }
    void automaticActionFollowsTheTillSettings()
    {
        QFETCH(QString, action);
        QFETCH(bool, direct);
        QFETCH(bool, userAccepts);
        QFETCH(QString, job);
        QFETCH(QString, message);
        // 58 mm differs from the 80 mm fallback, so the page width checked below proves that the
        // stored settings were used.
        storeSettings(settings(action.toLatin1().constData(), direct, "58"));
        // One flag covers both kinds of refusal: the print dialog is declined, and the file
        // chooser returns no path.
        m_fakes->printing.dialogAccepts = userAccepts;
        if (!userAccepts)
            m_fakes->files.chosenPath.reset();

        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-1"), receiptMap(), true));
        QVERIFY(opened.dialog);
        if (job.isEmpty()) {
            QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
            // This row produces no message to wait for. Without waiting for automaticDone(), the
            // checks for no jobs and no saves could pass before the action had its turn.
            QTRY_VERIFY(opened.dialog->state().automaticDone());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(opened.dialog->messageText(), message, LayoutWait);
            // the message is read as it reads, as is every control of the dialog
            QVERIFY_ACCESSIBLE(opened.dialog);
        }
        QCOMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        QVERIFY(opened.dialog->isVisible());

        QByteArray pdf;
        if (job == u"save") {
            QCOMPARE(m_fakes->files.saves.size(), 1);
            QCOMPARE(m_fakes->files.saves[0].title, QStringLiteral("Save receipt PDF"));
            QCOMPARE(m_fakes->files.saves[0].suggestedName, QStringLiteral("TAVOLY_Receipt_TV-ABC.pdf"));
            QCOMPARE(m_fakes->files.saves[0].extension, QStringLiteral("pdf"));
            pdf = m_fakes->files.saves[0].bytes;
            QCOMPARE(m_fakes->printing.jobs.size(), 0);
        } else if (!job.isEmpty()) {
            QCOMPARE(m_fakes->printing.jobs.size(), 1);
            const receipt_fakes::PrintJob &printed = m_fakes->printing.jobs[0];
            QCOMPARE(printed.kind, job);
            QCOMPARE(printed.name, QStringLiteral("TAVOLY_Receipt_TV-ABC.pdf"));
            // The expected size is computed from the same receipt and paper, so it follows any
            // change to the sample data.
            QCOMPARE(printed.pageSizeMm, receiptDocumentFormat(receiptMap(), QStringLiteral("58")).sizeMm());
            if (direct)
                QCOMPARE(printed.printer.url, QStringLiteral("usb-counter-1"));
            pdf = printed.pdf;
            QCOMPARE(m_fakes->files.saves.size(), 0);
        } else {
            QCOMPARE(m_fakes->printing.jobs.size(), 0);
            QCOMPARE(m_fakes->files.saves.size(), 0);
            // The preview is drawn without a PDF, so showing alone must not build one.
            QCOMPARE(opened.dialog->state().pdfBuilds(), 0);
        }
        if (!pdf.isEmpty()) {
            PdfReader reader(pdf);
            QVERIFY(reader.isValid());
            // PDF pages are measured in points, so the width may not be exactly 58 mm. For
            // example, 58 mm is about 164.4 points; a page of 164 points is 57.86 mm, which rounds
            // back to 58.
            QCOMPARE(qRound(reader.pageSizeMm(0).width()), 58);
            QVERIFY(receipt_samples::containsText(reader.allText(), QStringLiteral("Receipt: TV-ABC")));
        }
        QVERIFY(opened.close());
    }

    void failedFetchKeepsTheMarkerAndRetries()
    {
        // The queued reply is used once and comes before the standing one below. The first fetch
        // therefore gets the 500, and the retry gets the receipt.
        m_cloud->enqueue("GET", QStringLiteral("/api/sales/sale-9/receipt-data/"),
                         ScriptedReply::json(Json{{"detail", "Server error"}}, 500));
        m_cloud->on("GET", QStringLiteral("/api/sales/sale-9/receipt-data/"), ScriptedReply::json(receiptMap()));
        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-9"), std::nullopt, true));
        QVERIFY(opened.dialog);
        QTRY_COMPARE(opened.dialog->messageText(), text(State::LoadFailedText));
        QCOMPARE(opened.dialog->contentName(), QStringLiteral("failed"));
        QVERIFY(opened.dialog->retryButton()->isVisible());
        QVERIFY(!opened.dialog->printButton()->isVisible());
        // A failed fetch leaves a marker with the sale id in place of the last receipt, so the
        // sale can still be found later. The successful retry overwrites it.
        QCOMPARE(json::toText(lastReceipt().value()), QString::fromUtf8(R"({"pending_receipt":true,"sale_id":"sale-9"})"));

        opened.dialog->retryButton()->click();
        QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        QVERIFY(!opened.dialog->retryButton()->isVisible());
        QCOMPARE(json::toText(lastReceipt().value()), json::toText(receiptMap()));
        // The after-sale action had not run yet, so it runs now.
        QTRY_COMPARE_WITH_TIMEOUT(opened.dialog->messageText(), text(State::PrintedText), LayoutWait);
        // Exactly one job in total: the failed load did not use up the after-sale action, and the
        // retry did not run it twice.
        QCOMPARE(m_fakes->printing.count(QStringLiteral("dialog")), 1);
        QVERIFY(opened.close());
    }

    void receiptOfAnotherBusinessIsNotShown()
    {
        Json foreign = receiptMap();
        // The server answers normally, so the refusal can only come from comparing biz-2 with the
        // selected biz-1.
        foreign["business"]["id"] = "biz-2";
        m_cloud->on("GET", QStringLiteral("/api/sales/sale-2/receipt-data/"), ScriptedReply::json(foreign));
        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-2"), std::nullopt, false));
        QTRY_COMPARE(opened.dialog->messageText(), text(State::LoadFailedText));
        QCOMPARE(opened.dialog->contentName(), QStringLiteral("failed"));
        QVERIFY(!opened.dialog->state().data());
        // Neither the foreign receipt nor a pending marker may be left as this cashier's last
        // receipt.
        QVERIFY(!lastReceipt());
        QVERIFY(opened.close());
    }

    // The name uses the receipt reference, then the sale id, then the word saved. Characters
    // outside the accepted set each become one underscore.
    void fileNameIsSafe_data()
    {
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("saleId");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reference") << "TV-ABC" << "s-1" << "TAVOLY_Receipt_TV-ABC.pdf";
        QTest::newRow("sale id with a slash") << "" << "1/2" << "TAVOLY_Receipt_1_2.pdf";
        QTest::newRow("neither") << "" << "" << "TAVOLY_Receipt_saved.pdf";
        // The two dots and the slash give three underscores, which follow the one that ends the
        // prefix, hence four in a row. The blank, the backslash and the colon give one each.
        QTest::newRow("path and blanks") << "../a b\\c:d" << "" << "TAVOLY_Receipt____a_b_c_d.pdf";
        // Replacement counts characters, not UTF-8 bytes: the middle dot and the numero sign take
        // five bytes together but give two underscores.
        QTest::newRow("letters beyond ASCII") << "Kahawa·№1" << "" << "TAVOLY_Receipt_Kahawa__1.pdf";
    }
    void fileNameIsSafe()
    {
        QFETCH(QString, receipt);
        QFETCH(QString, saleId);
        QFETCH(QString, expected);
        Json data = Json::object();
        // An empty column means the key is left out altogether, so these rows test a missing
        // reference rather than an empty one.
        if (!receipt.isEmpty())
            data["receipt"] = json::toStd(receipt);
        QCOMPARE(receiptFileName(data, saleId.isEmpty() ? std::nullopt : std::optional(saleId)), expected);
    }

    void unlistedPrinterFailsAndPrintDialogStillPrints()
    {
        // With the preview action nothing prints by itself, so every job counted below comes from
        // a click.
        TillReceiptSettings chosen = settings("preview", true);
        // This URL is not among the printers init() installs, so the direct print has no target.
        chosen.printerUrl = QStringLiteral("usb-gone");
        storeSettings(chosen);
        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-1"), receiptMap(), true));
        QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        QVERIFY(opened.dialog->printDialogButton()->isVisible());

        opened.dialog->printButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(opened.dialog->messageText(), text(State::ActionFailedText), LayoutWait);
        QCOMPARE(m_fakes->printing.jobs.size(), 0);
        opened.dialog->printDialogButton()->click();
        QTRY_COMPARE(opened.dialog->messageText(), text(State::PrintedText));
        QCOMPARE(m_fakes->printing.count(QStringLiteral("dialog")), 1);

        m_fakes->printing.direct = false;
        opened.dialog->printButton()->click();
        QTRY_COMPARE(opened.dialog->messageText(), text(State::ActionFailedText));
        // Three print attempts, two of them failed, share one layout: a failure at the printer
        // does not discard the finished PDF.
        QCOMPARE(opened.dialog->state().pdfBuilds(), 1);
        QVERIFY(opened.close());
    }

    void actionsShareOneLayout()
    {
        storeSettings(settings("preview"));
        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-1"), receiptMap(), false));
        QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        opened.dialog->saveButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(opened.dialog->messageText(), text(State::SavedText), LayoutWait);
        opened.dialog->printButton()->click();
        QTRY_COMPARE(opened.dialog->messageText(), text(State::PrintedText));
        m_fakes->printing.shareAccepts = false;
        opened.dialog->shareButton()->click();
        QTRY_COMPARE(opened.dialog->messageText(), text(State::ShareCancelledText));
        QCOMPARE(opened.dialog->state().pdfBuilds(), 1);
        // Equal bytes show that saving and printing used the same document. Job 0 is the print and
        // job 1 the share, which is recorded although it was declined.
        QCOMPARE(m_fakes->printing.jobs[0].pdf, m_fakes->files.saves[0].bytes);
        QCOMPARE(m_fakes->printing.jobs[1].name, QStringLiteral("TAVOLY_Receipt_TV-ABC.pdf"));

        opened.dialog->showPdfButton()->click();
        QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("pdf"));
        QTRY_VERIFY(opened.dialog->pdfView()->document()->pageCount() >= 1);
        // The PDF view also reuses the document, so the count stays at one after saving, printing,
        // sharing and showing.
        QCOMPARE(opened.dialog->state().pdfBuilds(), 1);
        QVERIFY(opened.close());
    }

    void failedLayoutIsTriedAgain()
    {
        Json broken = receiptMap();
        // A word in place of a number breaks the PDF layout but not the quick preview, which is
        // why the dialog still reaches its preview first.
        broken["lines"][0]["quantity"] = "two";
        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-1"), broken, false));
        QTRY_COMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        opened.dialog->showPdfButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(opened.dialog->messageText(), text(State::PreviewFailedText), LayoutWait);
        QCOMPARE(opened.dialog->contentName(), QStringLiteral("preview"));
        opened.dialog->printButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(opened.dialog->messageText(), text(State::ActionFailedText), LayoutWait);
        // The count includes failed builds. A failed result is not kept, so showing the PDF and
        // then printing makes two attempts, where a good layout would have been built once.
        QCOMPARE(opened.dialog->state().pdfBuilds(), 2);
        QVERIFY(opened.close());
    }

    void staysOpenWhileAnActionRuns()
    {
        // Must come before opening, because the automatic print starts without a click and could
        // otherwise finish before the checks.
        m_fakes->printing.hold();
        OpenedReceipt opened(m_window.get(), m_api, request(QStringLiteral("sale-1"), receiptMap(), true));
        // Busy with a PDF present means the layout is done and the dialog is waiting on the held
        // print job, not still loading.
        QTRY_VERIFY_WITH_TIMEOUT(opened.dialog->state().busy() && opened.dialog->state().pdf(), LayoutWait);
        QVERIFY(!opened.dialog->closeButton()->isEnabled());
        QVERIFY(!opened.dialog->printButton()->isEnabled());
        // QDialog turns Escape into reject(). Both the key and the direct call are tried, and
        // neither may close the dialog while the job is running.
        QTest::keyClick(opened.dialog, Qt::Key_Escape);
        opened.dialog->reject();
        QVERIFY(opened.dialog->isVisible());
        m_fakes->printing.release();
        QTRY_COMPARE(opened.dialog->messageText(), text(State::PrintedText));
        QVERIFY(opened.dialog->closeButton()->isEnabled());
        QVERIFY(opened.close());
    }

    void unopenableDialogTellsWhereTheReceiptIs()
    {
        // Without an Api the dialog cannot open. The call still completes successfully, and the
        // caller's window shows a message instead.
        QVERIFY(outcomeOf(openCheckoutReceipt(m_window.get(), nullptr, request(QStringLiteral("sale-1"), receiptMap(), true)))
                    .succeeded());
        QCOMPARE(MessageBar::of(m_window.get())->text(), text(ReceiptCouldNotOpenText));

        // A caller that is gone gets nothing at all.
        QVERIFY(outcomeOf(openCheckoutReceipt(nullptr, m_api, request(QStringLiteral("sale-1"), receiptMap(), true)))
                    .succeeded());
        // Both requests were automatic, so this also shows that nothing is printed when no dialog
        // opens.
        QCOMPARE(m_fakes->printing.jobs.size(), 0);
    }

    // A caller awaiting openCheckoutReceipt must resume even if the dialog is destroyed first;
    // otherwise the code after its await would never run.
    void callerResumesHoweverTheDialogEnds_data()
    {
        QTest::addColumn<bool>("screenCloses");
        QTest::newRow("closed, deleted before the event loop runs on") << false;
        QTest::newRow("its screen closes under it") << true;
    }
    void callerResumesHoweverTheDialogEnds()
    {
        QFETCH(bool, screenCloses);
        auto running = captureOutcome(
            openCheckoutReceipt(m_window.get(), m_api, request(QStringLiteral("sale-1"), receiptMap(), false)));
        QPointer<CheckoutReceiptDialog> dialog = m_window->findChild<CheckoutReceiptDialog *>();
        QTRY_COMPARE(dialog->contentName(), QStringLiteral("preview"));
        if (screenCloses) {
            // Deleting the window deletes its child dialog directly, without the close button or a
            // normal finish.
            m_window.reset();
        } else {
            dialog->closeButton()->click();
            // Carries out the pending deleteLater() at once, so the dialog is gone before the
            // waiting coroutine gets a chance to continue in the event loop.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY(!dialog);
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());
    }

    void seamReceivesEveryRequest()
    {
        QList<ReceiptRequest> seen;
        // With a handler set, openCheckoutReceipt passes the request to it and creates no dialog,
        // so other tests can observe requests without any receipt window.
        receipt_dialog_seam::setHandler([&seen](QWidget *, const ReceiptRequest &request) -> QCoro::Task<> {
            seen.append(request);
            co_return;
        });
        QVERIFY(outcomeOf(openCheckoutReceipt(m_window.get(), m_api, request(QStringLiteral("sale-1"), receiptMap(), true)))
                    .succeeded());
        // The handler is set outside the fixture and holds a reference to the local list, so it
        // must be removed before this function ends. cleanup() does not do it.
        receipt_dialog_seam::setHandler({});
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].saleId.value(), QStringLiteral("sale-1"));
        QVERIFY(m_window->findChildren<CheckoutReceiptDialog *>().isEmpty());
    }
};

QTEST_MAIN(CheckoutReceiptDialogTest)
#include "tst_checkout_receipt_dialog.moc"
