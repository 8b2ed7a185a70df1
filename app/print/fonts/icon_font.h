#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "base/util/symbol.h"

class QPainter;
class QRectF;

// Draws symbols from the Material Icons font of the assets folder. The font is registered with
// the application on first use; every icon is painted from the glyph at the size it is shown,
// so it stays sharp at any scale.
class IconFont {
public:
    // The registered family, or the empty text when the font file could not be read.
    static QString family();
    static bool isAvailable() { return !family().isEmpty(); }
    static QFont font(int pixelSize);
    // The text that draws the symbol in font().
    static QString text(Symbol symbol);

    // An icon of the symbol in one colour; the disabled mode is drawn at 38 % opacity.
    static QIcon icon(Symbol symbol, const QColor &color);
    // The same for any glyph of the font, by its code point: for pictures a screen needs that
    // are not among the page symbols.
    static QIcon icon(char32_t codePoint, const QColor &color);
    // The symbol as a picture of size × size logical pixels for the given device pixel ratio.
    static QPixmap pixmap(
        Symbol symbol, const QColor &color, int size, qreal devicePixelRatio = 1.0);
    // Draws the symbol centred in rect, as large as the rect's shorter side.
    static void paint(QPainter &painter, const QRectF &rect, Symbol symbol, const QColor &color);
    static void paint(QPainter &painter, const QRectF &rect, char32_t codePoint, const QColor &color);
};
