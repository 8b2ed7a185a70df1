/*
 * Loads the PDF from memory and converts its first page's size from points to millimetres.
 */
#include "gui/kit/pdf_page_size.h"

#include <QBuffer>
#include <QPdfDocument>

QSizeF pdfPageSizeMm(const QByteArray &pdf)
{
    QByteArray bytes = pdf;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return QSizeF();
    // Points are 1/72 inch.
    constexpr qreal MmPerPoint = 25.4 / 72.0;
    // 595 by 842 points give about 210 by 297 mm, which is A4.
    return document.pagePointSize(0) * MmPerPoint;
}
