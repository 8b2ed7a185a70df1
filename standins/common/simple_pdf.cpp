#include "common/simple_pdf.h"

#include <QList>

namespace {

constexpr int PageWidth = 595;
constexpr int PageHeight = 842;
constexpr int Margin = 56;
constexpr int LineStep = 16;

// A PDF literal string: Latin-1 text with "\", "(" and ")" escaped.
QByteArray literal(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const char16_t code = c.unicode();
        const char byte = code < 0x20 || code > 0xFF ? '?' : static_cast<char>(code);
        if (byte == '\\' || byte == '(' || byte == ')')
            out += '\\';
        out += byte;
    }
    return out + ")";
}

QByteArray content(const QString &title, const QStringList &lines)
{
    QByteArray stream = "BT\n/F1 16 Tf\n" + QByteArray::number(Margin) + " "
                        + QByteArray::number(PageHeight - Margin) + " Td\n" + literal(title) + " Tj\n/F1 10 Tf\n";
    int y = PageHeight - Margin;
    for (const QString &line : lines) {
        y -= LineStep;
        if (y < Margin)
            break;
        stream += "0 -" + QByteArray::number(LineStep) + " Td\n" + literal(line) + " Tj\n";
    }
    return stream + "ET\n";
}

}  // namespace

namespace simple_pdf {

QByteArray a4(const QString &title, const QStringList &lines)
{
    const QByteArray stream = content(title, lines);
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + QByteArray::number(PageWidth) + " "
            + QByteArray::number(PageHeight) + "] /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace simple_pdf
