/*
 * Builds a PDF in memory: it cuts the lines into pages, collects the objects in a list, then
 * writes them out while noting the byte offset of each for the cross-reference table. An object's
 * number is its place in the list plus one, so the order of the appends and the numbers in the
 * references must change together.
 */
#include "platform/memberships/simple_pdf.h"

#include <QList>

namespace {

constexpr int LinesPerPage = 52;

// An unescaped parenthesis or backslash would upset the PDF string around it. Control characters
// also become "?".
QByteArray escaped(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const char latin = code < 256 && code >= 32 ? static_cast<char>(code) : '?';
        if (latin == '(' || latin == ')' || latin == '\\')
            out += '\\';
        out += latin;
    }
    return out;
}

QByteArray pageStream(const QString &title, const QStringList &lines)
{
    QByteArray stream = "BT /F1 15 Tf 50 800 Td (" + escaped(title) + ") Tj ET\n";
    stream += "BT /F1 10 Tf 50 776 Td 14 TL\n";
    for (const QString &line : lines)
        stream += "(" + escaped(line) + ") Tj T*\n";
    stream += "ET\n";
    return stream;
}

}  // namespace

namespace simple_pdf {

QByteArray document(const QString &title, const QStringList &lines)
{
    QList<QStringList> pages;
    for (qsizetype i = 0; i < lines.size(); i += LinesPerPage)
        pages.append(lines.mid(i, LinesPerPage));
    // Without lines there is still one page, carrying the title.
    if (pages.isEmpty())
        pages.append(QStringList());

    // Objects: 1 catalog, 2 page tree, 3 font, then a page and its content per page.
    QList<QByteArray> objects;
    QByteArray kids;
    // Two pages are objects 4 and 6, with their contents in 5 and 7.
    for (qsizetype i = 0; i < pages.size(); ++i)
        kids += QByteArray::number(4 + 2 * i) + " 0 R ";
    objects.append("<< /Type /Catalog /Pages 2 0 R >>");
    objects.append("<< /Type /Pages /Kids [" + kids.trimmed() + "] /Count " + QByteArray::number(pages.size())
                   + " >>");
    objects.append("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const QByteArray content = pageStream(title, pages.at(i));
        objects.append("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                       "/Contents " + QByteArray::number(5 + 2 * i) + " 0 R >>");
        objects.append("<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
                       + "endstream");
    }

    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes: ten digits and these ten characters, including the
    // space before the newline.
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace simple_pdf
