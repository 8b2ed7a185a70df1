/*
 * Draws receipt icons as characters of the icon font through a custom icon engine. Because QIcon
 * asks the engine to paint at the size needed, glyphs stay sharp at any scale, and pixmap goes
 * through the same paint code.
 */
#include "receipts/receipt_glyph.h"

#include <QIconEngine>
#include <QPainter>

#include "core/icon_font.h"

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
    // Reached only by a value outside the enum, which then shows as the receipt glyph.
    return 0xef6e;
}

class ReceiptGlyphEngine : public QIconEngine {
public:
    ReceiptGlyphEngine(ReceiptGlyph glyph, QColor color) : m_glyph(glyph), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        // Without the font the icon stays blank instead of showing a substitute character.
        if (!IconFont::isAvailable())
            return;
        QColor color = m_color;
        // Scales the colour's own alpha, so a colour at 0.5 is drawn at 0.19 when disabled.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        // The glyph gets the largest centred square: a 24 by 16 rect gives a side of 16, starting
        // 4 from the left.
        const int side = qMin(rect.width(), rect.height());
        QRect box(0, 0, side, side);
        box.moveCenter(rect.center());
        const char32_t point = codePoint(m_glyph);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setPen(color);
        painter->setFont(IconFont::font(side));
        painter->drawText(box, Qt::AlignCenter, QString::fromUcs4(&point, 1));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new pixmap's contents are undefined, so it is cleared before the glyph is drawn.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    QIconEngine *clone() const override { return new ReceiptGlyphEngine(m_glyph, m_color); }
    QString key() const override { return QStringLiteral("tavoly-receipt-glyph"); }

private:
    ReceiptGlyph m_glyph;
    QColor m_color;
};

}  // namespace

QIcon receiptGlyphIcon(ReceiptGlyph glyph, const QColor &color)
{
    // QIcon takes ownership of the engine and deletes it.
    return QIcon(new ReceiptGlyphEngine(glyph, color));
}
