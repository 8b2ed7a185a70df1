#pragma once

#include <QColor>
#include <QIcon>

// Pictures of the receipt buttons that the application's page symbols do not cover, drawn
// from the same icon font so they match the rest of the interface.
enum class ReceiptGlyph { Receipt, Printer, Share, Download, PdfDocument };

// An icon of the glyph in one colour, sharp at any size; the disabled mode is dimmed.
QIcon receiptGlyphIcon(ReceiptGlyph glyph, const QColor &color);
