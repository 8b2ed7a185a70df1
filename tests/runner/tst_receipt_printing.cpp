#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cmath>

#include "plugins/pdf_sheets.h"
#include "plugins/spooler_print_service.h"
#include "print/receipts/receipt_page_format.h"
#include "print/receipts/receipt_rendering.h"
#include "support/http_test_task.h"
#include "support/receipt_samples.h"

using namespace receipt_samples;

// Receipts printed through the desktop's spooler to a real CUPS queue with Letter paper that
// writes what it prints as PDFs (cups-pdf): a roll receipt prints whole on the sheet, at true
// size, every line down to the footer, in a small vector job; an A4 receipt prints on A4, which
// the queue offers. The queue is made for the run and removed after it.
namespace {

QString run(const QString &program, const QStringList &arguments, int *exitCode = nullptr)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

bool schedulerRuns()
{
    return run(QStringLiteral("lpstat"), {QStringLiteral("-r")}).contains(QLatin1String("scheduler is running"));
}

constexpr double LetterWidthMm = 215.9;
constexpr double LetterHeightMm = 279.4;

}  // namespace

class ReceiptPrintingTest : public QObject {
    Q_OBJECT

    QString m_queue;
    QString m_config;
    QTemporaryDir m_output{QStringLiteral("/tmp/tavoly-cups-pdf-XXXXXX")};

    // The PDF the queue wrote for the job, once the queue has finished it.
    QByteArray printed(const QString &jobName)
    {
        QByteArray bytes;
        const bool done = QTest::qWaitFor(
            [&] {
                if (!run(QStringLiteral("lpstat"), {QStringLiteral("-o"), m_queue}).trimmed().isEmpty())
                    return false;
                for (const QFileInfo &file : QDir(m_output.path()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files)) {
                    if (file.fileName().contains(QFileInfo(jobName).completeBaseName())) {
                        QFile read(file.filePath());
                        if (read.open(QIODevice::ReadOnly))
                            bytes = read.readAll();
                        return !bytes.isEmpty();
                    }
                }
                return false;
            },
            60000);
        return done ? bytes : QByteArray();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin")}).isEmpty()
            || QStandardPaths::findExecutable(QStringLiteral("lpadmin"), {QStringLiteral("/usr/sbin")}).isEmpty()
            || !QFile::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            QSKIP("CUPS with cups-pdf is not installed (scripts/setup installs it).");
        if (::geteuid() != 0)
            QSKIP("Starting CUPS and adding a queue needs the administrator.");
        QVERIFY(m_output.isValid());
        QFile::setPermissions(m_output.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                   | QFileDevice::ReadOther | QFileDevice::WriteOther
                                                   | QFileDevice::ExeOther);
        if (!schedulerRuns()) {
            run(QStringLiteral("/usr/sbin/cupsd"), {});
            QVERIFY2(QTest::qWaitFor(schedulerRuns, 15000), "the CUPS scheduler starts");
        }
        // cups-pdf reads cups-pdf-<instance>.conf for the device cups-pdf:/<instance>.
        m_queue = QStringLiteral("tavoly_test_%1").arg(QCoreApplication::applicationPid());
        m_config = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(m_queue);
        QFile config(m_config);
        QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QStringLiteral("Out %1\nAnonDirName %1\nLabel 0\n").arg(m_output.path()).toUtf8());
        config.close();
        int exitCode = 0;
        const QString said = run(QStringLiteral("/usr/sbin/lpadmin"),
                                 {QStringLiteral("-p"), m_queue, QStringLiteral("-E"), QStringLiteral("-v"),
                                  QStringLiteral("cups-pdf:/") + m_queue, QStringLiteral("-P"),
                                  QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"), QStringLiteral("-o"),
                                  QStringLiteral("PageSize=Letter"), QStringLiteral("-o"),
                                  QStringLiteral("media-default=Letter")},
                                 &exitCode);
        QVERIFY2(exitCode == 0, qPrintable(said));
    }

    void cleanupTestCase()
    {
        if (!m_queue.isEmpty())
            run(QStringLiteral("/usr/sbin/lpadmin"), {QStringLiteral("-x"), m_queue});
        if (!m_config.isEmpty())
            QFile::remove(m_config);
    }

    void receiptPrintsWholeOnAnyPaper_data()
    {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<QSizeF>("sheetMm");
        QTest::newRow("58 mm roll on Letter") << "58" << QSizeF(LetterWidthMm, LetterHeightMm);
        QTest::newRow("80 mm roll on Letter") << "80" << QSizeF(LetterWidthMm, LetterHeightMm);
        QTest::newRow("A4 on A4, which the queue offers") << "a4" << QSizeF(210.0, 297.0);
    }
    void receiptPrintsWholeOnAnyPaper()
    {
        QFETCH(QString, paper);
        QFETCH(QSizeF, sheetMm);
        Json data = longReceipt(50);
        data["business"]["footer"] = "Thank you.\nReturns within 7 days with this receipt, please.";
        const auto laid = outcomeOf(receiptBytes(data, paper));
        QVERIFY(laid.succeeded());
        const QByteArray pdf = *laid.value;
        const QSizeF receiptMm = receiptDocumentFormat(data, paper).sizeMm();

        const QString jobName = QStringLiteral("TAVOLY_Receipt_print_%1").arg(paper);
        SpoolerPrintService spooler;
        const auto sent = outcomeOf(spooler.printDirect(PrinterInfo{m_queue, m_queue}, pdf, jobName, receiptMm));
        QVERIFY(sent.succeeded());

        const QByteArray job = printed(jobName);
        QVERIFY2(!job.isEmpty(), "the queue wrote the job");
        QVERIFY2(job.size() < 200 * 1024, qPrintable(QStringLiteral("%1 bytes").arg(job.size())));
        PdfReader reader(job);
        QVERIFY(reader.isValid());
        // Every sheet is the queue's paper; a receipt page takes as many sheets as its length
        // needs (margins of up to 15 mm each), A4 pages one sheet each.
        int mostSheets = 0;
        for (const QSizeF &size : pdfPageSizes(pdf))
            mostSheets += paper == QLatin1String("a4") ? 1 : int(std::ceil(size.height() * 25.4 / 72.0 / (sheetMm.height() - 35)));
        QVERIFY2(reader.pageCount() >= pdfPageSizes(pdf).size() && reader.pageCount() <= mostSheets,
                 qPrintable(QStringLiteral("%1 sheets, at most %2").arg(reader.pageCount()).arg(mostSheets)));
        for (int page = 0; page < reader.pageCount(); ++page) {
            const QSizeF sheet = reader.pageSizeMm(page);
            QVERIFY2(qAbs(sheet.width() - sheetMm.width()) < 1.5 && qAbs(sheet.height() - sheetMm.height()) < 1.5,
                     qPrintable(QStringLiteral("sheet %1 is %2 x %3 mm").arg(page + 1).arg(sheet.width()).arg(sheet.height())));
        }
        // The queue's PDF comes through PostScript, which keeps every glyph but not which letter
        // it is. So the receipt's own text is checked for every line, and the printed job for
        // holding at least as many glyphs as the receipt: nothing cut off, no line lost.
        PdfReader receipt(pdf);
        const QString text = receipt.allText();
        for (int i = 1; i <= 50; ++i)
            QVERIFY2(containsText(text, QStringLiteral("Item %1").arg(i, 4, 10, QLatin1Char('0'))), qPrintable(text));
        for (const char *part : {"TOTAL KES", "Cash paid KES 2,008.00", "M-Pesa paid KES 15,000.00",
                                 "Change given KES 92.00", "Returns within 7 days with this receipt, please."})
            QVERIFY2(containsText(text, QLatin1String(part)), qPrintable(QLatin1String(part) + QStringLiteral(" in:\n") + text));
        const auto glyphs = [](QString all) { return all.remove(QRegularExpression(QStringLiteral("\\s+"))).size(); };
        QVERIFY2(glyphs(reader.allText()) >= glyphs(text),
                 qPrintable(QStringLiteral("%1 glyphs printed of %2").arg(glyphs(reader.allText())).arg(glyphs(text))));
        // True size: the 80 mm roll is not enlarged to the sheet's width.
        if (paper != QLatin1String("a4")) {
            // Ink is an opaque dark pixel; the page itself renders transparent.
            const QImage sheet = reader.render(0, 2);
            const auto ink = [&sheet](int x, int y) {
                const QColor colour = sheet.pixelColor(x, y);
                return colour.alpha() > 128 && qGray(colour.rgb()) < 128;
            };
            int right = 0;
            for (int y = 0; y < sheet.height(); y += 4) {
                for (int x = sheet.width() - 1; x > right; --x) {
                    if (ink(x, y)) {
                        right = x;
                        break;
                    }
                }
            }
            int left = sheet.width();
            for (int y = 0; y < sheet.height(); y += 4) {
                for (int x = 0; x < left; ++x) {
                    if (ink(x, y)) {
                        left = x;
                        break;
                    }
                }
            }
            const double inkWidthMm = (right - left) / 2.0;
            QVERIFY2(inkWidthMm <= receiptMm.width() + 1, qPrintable(QStringLiteral("ink %1 mm wide").arg(inkWidthMm)));
        }
    }
};

QTEST_MAIN(ReceiptPrintingTest)
#include "tst_receipt_printing.moc"
