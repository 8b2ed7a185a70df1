/*
 * Checks that pdfPageSizeMm reads a page size in millimetres out of a PDF's bytes. Qt writes a
 * one-page PDF into memory and the size read back is compared with the nominal one; bytes that are
 * no PDF must give an invalid size.
 */
#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTest>

#include "gui/kit/pdf_page_size.h"

// A server-made PDF prints at its own page size.
class PdfPageSizeTest : public QObject {
    Q_OBJECT
private:
    static QByteArray pdfOf(QPageSize::PageSizeId size)
    {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(size));
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Transfer note"));
        // Ends the document here, so the PDF is complete in bytes before they are returned.
        painter.end();
        return bytes;
    }

private Q_SLOTS:
    void pageSizeIsReadFromTheDocument_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QSizeF>("mm");
        QTest::newRow("A4") << int(QPageSize::A4) << QSizeF(210, 297);
        QTest::newRow("A5") << int(QPageSize::A5) << QSizeF(148, 210);
    }
    void pageSizeIsReadFromTheDocument()
    {
        QFETCH(int, size);
        QFETCH(QSizeF, mm);
        const QSizeF read = pdfPageSizeMm(pdfOf(QPageSize::PageSizeId(size)));
        // PDF pages are measured in points of 1/72 inch: A4 as 595 by 842 points is about 209.9 by
        // 297.0 mm.
        QVERIFY2(qAbs(read.width() - mm.width()) < 1 && qAbs(read.height() - mm.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(read.width()).arg(read.height())));
    }

    void notAPdfHasNoSize()
    {
        QVERIFY(!pdfPageSizeMm(QByteArray("<html>Bad gateway</html>")).isValid());
        QVERIFY(!pdfPageSizeMm(QByteArray()).isValid());
    }
};

QTEST_MAIN(PdfPageSizeTest)
#include "tst_pdf_page_size.moc"
