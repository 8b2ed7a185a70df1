#include "print/receipts/receipt_glyph.h"

#include "print/fonts/icon_font.h"

namespace {

// Code points of the Material Icons font.
char32_t codePoint(ReceiptGlyph glyph)
{
    switch (glyph) {
    case ReceiptGlyph::Receipt:
        return 0xef6e;  // receipt_long
    case ReceiptGlyph::Printer:
        return 0xe8ad;  // print
    case ReceiptGlyph::Share:
        return 0xe80d;  // share
    case ReceiptGlyph::Download:
        return 0xf090;  // download
    case ReceiptGlyph::PdfDocument:
        return 0xe415;  // picture_as_pdf
    }
    return 0xef6e;
}

}  // namespace

QIcon receiptGlyphIcon(ReceiptGlyph glyph, const QColor &color)
{
    return IconFont::icon(codePoint(glyph), color);
}
