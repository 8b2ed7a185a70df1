/*
 * Builds a fixed receipt as JSON and reads a finished PDF back for checking. receipt() nests the
 * maps made by profile() and line(), and longReceipt() takes that same receipt and swaps its lines
 * for generated ones, so both share the header, payments and totals. PdfReader goes the other way:
 * it writes the PDF bytes to a temporary file, loads that file and then answers questions about
 * pages, sizes, text and pixels. Check isValid() before relying on those answers, since the
 * constructor records a failure instead of raising it.
 */
#pragma once

// Sample receipt data maps and a reader for the PDFs made from them, shared by the receipt
// tests and the receipt benchmark.

#include <QByteArray>
#include <QImage>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <memory>

#include "base/util/json.h"

namespace receipt_samples {

inline Json profile()
{
    return Json{{"id", "biz-1"},
                {"name", "Mama Mboga Supermarket"},
                {"address", "Moi Avenue 12, Nairobi"},
                {"phone", "+254 700 000 111"},
                {"email", "shop@example.com"},
                {"currency", "KES"},
                {"footer", "Thank you for shopping with us.\nGoods once sold are not returnable."},
                {"timezone", "Africa/Nairobi"}};
}

inline Json line(const QString &description, const char *quantity, const char *unitPrice,
                 const char *total)
{
    // Amounts go in as JSON strings, so "189.5" keeps the digits it was written with and is not
    // turned into a floating-point number.
    return Json{{"description", json::toStd(description)},
                {"quantity", quantity},
                {"unit_price", unitPrice},
                {"total", total}};
}

// A platform receipt: three lines (one with serials and a warranty), cash and M-Pesa.
inline Json receipt()
{
    Json serialLine = line(QStringLiteral("Tecno Spark 20 phone"), "1", "15999", "15999");
    // The serial is the same text in both lists, which is what ties the warranty to the unit sold.
    // Change the two together.
    serialLine["stock_serials"] = Json::array({Json{{"serial", "IMEI-3561"}, {"returned", false}}});
    serialLine["warranties"] =
        Json::array({Json{{"serial", "IMEI-3561"}, {"ends_on", "2026-01-31"}}});
    // The figures agree with each other, so a change to one needs changes to the rest. Lines: 2 x
    // 189.5 = 379, 1.5 x 420 = 630, and 379 + 630 + 15999 = 17008. Net and tax: 14662.07 + 2345.93
    // = 17008. Payments: 2008 + 15000 = 17008. Change: 2100 - 2008 = 92.
    return Json{{"id", "0b7c9f1e-2a44-4d3e-9a55-1f0c2d3e4f50"},
                {"receipt", "TV-BN6J6HRKIRGT5GSVD4GC2PSPKA"},
                {"occurred_at", "2025-03-01T14:22:05.123456+03:00"},
                {"business", profile()},
                {"branch", "Town Centre"},
                {"cashier", "Achieng"},
                {"customer", "Wanjiru Kamau"},
                {"lines", Json::array({line(QStringLiteral("Maize flour 2kg"), "2", "189.5", "379"),
                                       line(QStringLiteral("Cooking oil 1L"), "1.5", "420", "630"),
                                       serialLine})},
                {"net", "14662.07"},
                {"tax", "2345.93"},
                {"total", "17008"},
                {"paid", "17008"},
                {"balance", "0"},
                {"payments", Json::array({Json{{"method", "cash"}, {"amount", "2008"}},
                                          Json{{"method", "mpesa"},
                                               {"amount", "15000"},
                                               {"reference", "SGH7K2L9QX"}}})},
                {"cash_tendered", "2100"},
                {"cash_change", "92.00"}};
}

// A receipt of count lines with descriptions of a fixed length.
inline Json longReceipt(int count, int descriptionLength = 30)
{
    // Totals and payments stay those of receipt() whatever the count, so they do not add up to the
    // generated lines of 3 x 1250.5 = 3751.5. A count of zero gives an empty list of lines.
    Json data = receipt();
    Json lines = Json::array();
    for (int i = 1; i <= count; ++i) {
        QString description = QStringLiteral("Item %1 ").arg(i, 4, 10, QLatin1Char('0'));
        while (description.size() < descriptionLength)
            description += u'x';
        lines.push_back(line(description.left(descriptionLength), "3", "1250.5", "3751.5"));
    }
    data["lines"] = std::move(lines);
    return data;
}

// Narrow paper breaks long words (at "TV-" or "Africa/"), so texts are compared without blanks.
inline bool containsText(const QString &text, const QString &part)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Both texts are copied first because remove() changes the string it is called on. "TV- BN6J"
    // then matches "TV-BN6J", and a part that is empty or only blanks matches any text.
    return QString(text).remove(blanks).contains(QString(part).remove(blanks));
}

// What a test reads back from a PDF through QtPdf.
class PdfReader {
public:
    explicit PdfReader(const QByteArray &pdf)
    {
        m_file.setFileTemplate(QStringLiteral("receipt-XXXXXX.pdf"));
        // A short write counts as a failure, and the flush brings buffered bytes to disk before
        // the document opens the file by name. Closing keeps the temporary file; it goes when
        // m_file is destroyed.
        m_ok = m_file.open() && m_file.write(pdf) == pdf.size() && m_file.flush();
        m_file.close();
        m_ok = m_ok && m_document.load(m_file.fileName()) == QPdfDocument::Error::None;
    }

    bool isValid() const { return m_ok && m_document.pageCount() > 0; }
    int pageCount() const { return m_document.pageCount(); }
    // PDF sizes are in points, 72 to the inch of 25.4 mm, so a width of 595 points comes out as
    // about 209.9 mm.
    QSizeF pageSizeMm(int page) const { return m_document.pagePointSize(page) * 25.4 / 72.0; }
    // The page's text with runs of white space made single blanks.
    QString text(int page) { return m_document.getAllText(page).text().simplified(); }
    QString allText()
    {
        // Pages are joined with a blank so that the last word of one does not run into the first
        // word of the next.
        QStringList pages;
        for (int i = 0; i < pageCount(); ++i)
            pages << text(i);
        return pages.join(u' ');
    }
    QImage render(int page, double pixelsPerMm)
    {
        // The image size follows from the page's own size: 80 x 200 mm at 8 pixels per mm renders
        // as 640 x 1600 pixels.
        const QSizeF mm = pageSizeMm(page);
        return m_document.render(page, (mm * pixelsPerMm).toSize());
    }

private:
    // Declared before the document so that it is destroyed after it: the file stays on disk as
    // long as the document may read from it.
    QTemporaryFile m_file;
    QPdfDocument m_document;
    bool m_ok = false;
};

}  // namespace receipt_samples
