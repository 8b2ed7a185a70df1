#include <QTest>

#include <algorithm>

#include "base/net/api.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"
#include "base/platform/platform_registry.h"
#include "plugins/spooler_print_service.h"
#include "print/receipts/receipt_printing.h"
#include "print/receipts/receipt_rendering.h"
#include "print/receipts/receipt_settings_state.h"
#include "support/cups_pdf_printer.h"
#include "support/http_test_task.h"
#include "support/receipt_samples.h"

// Receipts printed for real: the host's print service sends the test receipt of the receipt
// settings and a sale's receipt straight to a CUPS queue, and the PDF that cups-pdf writes is
// read back: the receipt at the paper width asked for, on the sheet the queue is set up with.
class ReceiptPrintingTest : public QObject {
    Q_OBJECT
private:
    CupsPdfPrinter m_cups;
    SpoolerPrintService m_spooler;
    MemorySecureStore m_secure;
    PlatformRegistry m_registry;
    // No platform answers: the test print falls back to the business "TAVOLY POS".
    std::shared_ptr<Api> m_api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"));

    // The sheet's opaque dark pixels (the page renders on a transparent ground): their share of
    // the sheet, and how wide they spread in millimetres.
    struct Ink {
        double share = 0;
        double widthMm = 0;
    };
    static Ink inkOf(const QByteArray &pdf)
    {
        constexpr double PixelsPerMm = 4.0;
        receipt_samples::PdfReader reader(pdf);
        const QImage page = reader.render(0, PixelsPerMm).convertToFormat(QImage::Format_ARGB32);
        if (page.isNull())
            return {};
        qint64 dark = 0;
        int left = page.width();
        int right = -1;
        for (int y = 0; y < page.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(page.constScanLine(y));
            for (int x = 0; x < page.width(); ++x) {
                if (qAlpha(line[x]) < 128 || qGray(line[x]) >= 128)
                    continue;
                ++dark;
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
        return {double(dark) / (double(page.width()) * page.height()),
                right < left ? 0.0 : (right - left + 1) / PixelsPerMm};
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_cups.start({QStringLiteral("Receipts80"), QStringLiteral("Receipts58")})) {
            if (!m_cups.unavailableReason().isEmpty())
                QSKIP(qPrintable(m_cups.unavailableReason()));
            QFAIL(qPrintable(m_cups.errorText()));
        }
        m_api->setTimeouts({std::chrono::milliseconds(500), std::chrono::milliseconds(500),
                            std::chrono::milliseconds(500), std::chrono::milliseconds(500)});
        m_registry.registerSecureStore(&m_secure);
        m_registry.registerPrintService(&m_spooler);
        platform::install(&m_registry);
    }
    void cleanupTestCase() { platform::install(nullptr); }

    void testReceiptPrintsOnTheChosenQueue_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QString>("queue");
        QTest::addColumn<int>("width");
        QTest::newRow("80 mm") << "80" << "Receipts80" << 80;
        QTest::newRow("58 mm") << "58" << "Receipts58" << 58;
    }
    void testReceiptPrintsOnTheChosenQueue()
    {
        QFETCH(QString, paper);
        QFETCH(QString, queue);
        QFETCH(int, width);
        ReceiptSettingsState state(m_api);
        QVERIFY(outcomeOf(state.load()).succeeded());
        QStringList offered;
        QVERIFY(outcomeOf(state.choosePrinter([&](QList<PrinterInfo> printers) -> QCoro::Task<std::optional<PrinterInfo>> {
                    std::optional<PrinterInfo> chosen;
                    for (const PrinterInfo &printer : printers) {
                        offered << printer.url;
                        if (printer.url == queue)
                            chosen = printer;
                    }
                    co_return chosen;
                })).succeeded());
        QVERIFY2(offered.contains(queue), qPrintable(offered.join(u',') + m_cups.log()));
        QCOMPARE(state.chosen().printerUrl.value_or(QString()), queue);
        state.setPaper(paper);
        state.setDirect(true);
        QVERIFY(outcomeOf(state.testPrint(nullptr)).succeeded());
        QCOMPARE(state.message(), QString::fromUtf8(ReceiptSettingsState::TestSubmittedText));

        const QByteArray pdf = m_cups.waitForPdf();
        QVERIFY2(!pdf.isEmpty(), qPrintable(m_cups.log()));
        // The receipt is placed at its true size on the queue's own sheet: its ink spans nearly
        // the paper chosen, never more.
        const Ink ink = inkOf(pdf);
        QVERIFY2(ink.share > 0.002 && ink.widthMm <= width && ink.widthMm > width * 0.8,
                 qPrintable(QStringLiteral("ink %1 of the sheet, %2 mm wide").arg(ink.share).arg(ink.widthMm)));
    }

    void saleReceiptPrintsDirectly()
    {
        const Json sale = receipt_samples::receipt();
        const auto bytes = outcomeOf(receiptBytes(sale, QStringLiteral("58")));
        QVERIFY(bytes.succeeded());
        TillReceiptSettings settings;
        settings.paper = QStringLiteral("58");
        settings.direct = true;
        settings.printerUrl = QStringLiteral("Receipts58");
        settings.printerName = QStringLiteral("Receipts58");
        const auto printed = outcomeOf(printTillReceipt(nullptr, *bytes.value, QStringLiteral("TAVOLY_Receipt_TV-1.pdf"),
                                                        settings, receiptDocumentFormat(sale, QStringLiteral("58"))));
        QVERIFY(printed.succeeded());
        QVERIFY(*printed.value);
        const QByteArray pdf = m_cups.waitForPdf();
        QVERIFY2(!pdf.isEmpty(), qPrintable(m_cups.log()));
        const Ink ink = inkOf(pdf);
        QVERIFY2(ink.share > 0.002 && ink.widthMm <= 58 && ink.widthMm > 58 * 0.8,
                 qPrintable(QStringLiteral("ink %1 of the sheet, %2 mm wide").arg(ink.share).arg(ink.widthMm)));
    }
};

QTEST_MAIN(ReceiptPrintingTest)
#include "tst_receipt_printing.moc"
