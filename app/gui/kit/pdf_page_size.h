#pragma once

#include <QByteArray>
#include <QSizeF>

// The size in millimetres of the first page of a PDF, so that a document made by the platform
// prints on the paper it was laid out for (an A5 transfer note, an A4 agreement, a roll-paper
// statement) rather than on a fixed size. An invalid size when the bytes are not a readable PDF.
QSizeF pdfPageSizeMm(const QByteArray &pdf);
