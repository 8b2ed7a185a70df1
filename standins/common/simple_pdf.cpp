/*
 * Builds a PDF in memory by hand. document() splits the lines into pages, collects the body of
 * each object in a list, then writes them out numbered from 1 while noting their byte offsets for
 * the cross-reference table. Object numbers are worked out from list positions, so the order in
 * which objects are appended must match the numbers written into the references.
 */
#include "common/simple_pdf.h"

#include <QList>

namespace {

constexpr int FontSize = 11;
constexpr int Leading = 15;
constexpr int Margin = 42;

// A PDF string literal: Latin-1 bytes with the three special characters escaped.
QByteArray literal(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        // Control characters, tabs and newlines included, also become "?", so an entry cannot
        // break its line.
        const char byte = code < 0x20 || code > 0xFF ? '?' : char(code);
        if (byte == '(' || byte == ')' || byte == '\\')
            out += '\\';
        out += byte;
    }
    return out + ")";
}

// PDF measures y from the bottom of the page, so on A4 the first baseline is at 842 - 42 = 800;
// each T* then moves down by the TL leading. Long lines are not wrapped.
QByteArray pageContent(const QStringList &lines, QSizeF page)
{
    QByteArray content = "BT /F1 " + QByteArray::number(FontSize) + " Tf " + QByteArray::number(Leading) + " TL "
                         + QByteArray::number(Margin) + " " + QByteArray::number(int(page.height()) - Margin)
                         + " Td\n";
    for (const QString &line : lines)
        content += literal(line) + " Tj T*\n";
    return content + "ET\n";
}

}  // namespace

namespace simple_pdf {

QByteArray document(const QStringList &lines, QSizeF pagePoints)
{
    // A4 gives (842 - 84) / 15 = 50 lines. The minimum of 1 keeps the loop below advancing on very
    // small pages.
    const int perPage = qMax(1, (int(pagePoints.height()) - 2 * Margin) / Leading);
    QList<QStringList> pages;
    for (int i = 0; i < lines.size(); i += perPage)
        pages.append(lines.mid(i, perPage));
    // No lines still gives one blank page.
    if (pages.isEmpty())
        pages.append(QStringList());

    // Objects: 1 catalogue, 2 page tree, 3 font, then a page and its content per page.
    QList<QByteArray> objects;
    QByteArray kids;
    // Page i is object 4 + 2i and its content 5 + 2i, so the second page is 6 with content 7.
    for (int i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size())
                   + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const QByteArray mediaBox = "[0 0 " + QByteArray::number(int(pagePoints.width())) + " "
                                + QByteArray::number(int(pagePoints.height())) + "]";
    for (int i = 0; i < pages.size(); ++i) {
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox
                       + " /Resources << /Font << /F1 3 0 R >> >> /Contents " + QByteArray::number(5 + 2 * i)
                       + " 0 R >>");
        const QByteArray content = pageContent(pages.at(i), pagePoints);
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                       + "endstream");
    }

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the zero padding and the space before the
    // newline.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace simple_pdf
