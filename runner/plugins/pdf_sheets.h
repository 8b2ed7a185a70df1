#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>

// A PDF made to print on sheets of another size (a roll receipt on a Letter or A4 printer).
// Each page of the source stands at its true size at the top of the sheet's printable area,
// centred across it, and is scaled down only when it is wider than that area. A page taller
// than the area goes on over further sheets; consecutive sheets repeat a thin strip, so a line
// cut at the bottom of one sheet is whole at the top of the next and nothing is lost. The pages
// are placed as vector forms, never as pictures, so a job stays small and sharp.
//
// Sizes are in points (1/72 inch); printable is the area inside the sheet's margins, measured
// from the sheet's top-left corner. Throws PlatformError when the source cannot be read.
QByteArray placeOnSheets(const QByteArray &pdf, QSizeF sheet, QRectF printable);

// The size of each page of a PDF, in points; throws PlatformError when it cannot be read.
QList<QSizeF> pdfPageSizes(const QByteArray &pdf);
