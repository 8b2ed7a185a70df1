/*
 * Draws one-page PDFs with numbered lines, has placeOnSheets lay them out on Letter sheets and
 * reads the result back. The sheet count, the sheet size and the presence of each numbered line
 * show whether anything was cut, and the byte size shows whether the job stayed small.
 */
#include <QPainter>
#include <QPdfWriter>
#include <QBuffer>
#include <QTest>

#include "base/platform/platform_error.h"
#include "plugins/pdf_sheets.h"
#include "support/receipt_samples.h"

using namespace receipt_samples;

// A document placed on a printer's sheets: at true size, narrowed only when wider than the
// printable area, and a page longer than a sheet continued on the next ones with no line lost.
namespace {

// A point is 1/72 inch, so 80 mm is about 226.8 points.
constexpr double PointsPerMm = 72.0 / 25.4;
const QSizeF Letter(612, 792);
const QRectF LetterPrintable(18, 18, 576, 756);  // 1/4 inch margins

// A one-page PDF of the given size in mm with a numbered line every 5 mm.
QByteArray column(QSizeF mm, int lines)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(mm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(720);
    QPainter painter(&writer);
    QFont font = painter.font();
    font.setPointSizeF(8);
    painter.setFont(font);
    const double dotsPerMm = 720 / 25.4;
    for (int line = 1; line <= lines; ++line)
        painter.drawText(QPointF(2 * dotsPerMm, (line * 5.0) * dotsPerMm), QStringLiteral("Line %1 end").arg(line, 3, 10, QLatin1Char('0')));
    // Ending the painter completes the PDF; before that the buffer lacks its closing part.
    painter.end();
    return buffer.data();
}

}  // namespace

class PdfSheetsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void placedWholeAtTrueSize_data()
    {
        QTest::addColumn<QSizeF>("pageMm");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("sheets");
        QTest::newRow("80 mm, shorter than a sheet") << QSizeF(80, 200) << 38 << 1;
        // The printable height of 756 points is 266.7 mm, and 650 / 266.7 is about 2.4, hence
        // three sheets.
        QTest::newRow("80 mm, two and a half sheets long") << QSizeF(80, 650) << 128 << 3;
        // The printable width of 576 points is 203.2 mm, so the page shrinks to about 68 % and its
        // 200 mm length to about 135 mm.
        QTest::newRow("wider than the sheet: narrowed, still whole") << QSizeF(300, 200) << 38 << 1;
    }
    void placedWholeAtTrueSize()
    {
        QFETCH(QSizeF, pageMm);
        QFETCH(int, lines);
        QFETCH(int, sheets);
        const QByteArray source = column(pageMm, lines);
        QCOMPARE(pdfPageSizes(source).size(), 1);
        QVERIFY(qAbs(pdfPageSizes(source).first().width() - pageMm.width() * PointsPerMm) < 1);

        const QByteArray placed = placeOnSheets(source, Letter, LetterPrintable);
        QVERIFY2(placed.size() < source.size() + 20000, qPrintable(QString::number(placed.size())));
        PdfReader reader(placed);
        QVERIFY(reader.isValid());
        QCOMPARE(reader.pageCount(), sheets);
        for (int page = 0; page < sheets; ++page)
            QCOMPARE(reader.pageSizeMm(page).toSize(), QSizeF(215.9, 279.4).toSize());
        const QString text = reader.allText();
        for (int line = 1; line <= lines; ++line) {
            // Padding to three digits and the closing word keep one line's text from matching
            // inside another's.
            const QString wanted = QStringLiteral("Line %1 end").arg(line, 3, 10, QLatin1Char('0'));
            QVERIFY2(text.contains(wanted), qPrintable(wanted));
        }
    }

    void unreadableDocumentIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(PlatformError, placeOnSheets("not a PDF", Letter, LetterPrintable));
    }
};

QTEST_MAIN(PdfSheetsTest)
#include "tst_pdf_sheets.moc"
