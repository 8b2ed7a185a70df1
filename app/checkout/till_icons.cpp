/*
 * Draws the till's icons as glyphs of the icon font at paint time. tillIcon wraps an engine in a
 * QIcon; the engine looks up its code point once, when it is constructed, and paint sets that
 * glyph in the engine's colour. pixmap goes through the same paint, so both routes draw alike.
 */
#include "checkout/till_icons.h"

#include <QIconEngine>
#include <QPainter>

#include "core/icon_font.h"

namespace {

char32_t codePoint(TillIcon icon)
{
    switch (icon) {
    case TillIcon::Search: return 0xe8b6;       // search
    case TillIcon::Edit: return 0xe3c9;         // edit
    case TillIcon::Close: return 0xe5cd;        // close
    case TillIcon::AssignStaff: return 0xe7fe;  // person_add
    case TillIcon::Browse: return 0xea12;       // storefront
    case TillIcon::Cart: return 0xf1cc;         // shopping_bag
    case TillIcon::AddToCart: return 0xe854;    // add_shopping_cart
    case TillIcon::Complete: return 0xe5ca;     // check
    case TillIcon::Back: return 0xe5c4;         // arrow_back
    case TillIcon::OpenShift: return 0xe898;    // lock_open
    case TillIcon::Containers: return 0xe760;   // recycling
    case TillIcon::Scan: return 0xf206;         // qr_code_scanner
    }
    // Reached only by a value outside the cases above, which then shows the search glyph.
    return 0xe8b6;
}

class TillGlyphEngine : public QIconEngine {
public:
    TillGlyphEngine(TillIcon icon, QColor color) : m_icon(icon), m_color(color), m_glyph(codePoint(icon)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // A disabled icon keeps 38 % of its own alpha: a colour at 0.5 is drawn at 0.19.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        // The shorter side sets the font size, so a 40 by 24 rectangle gets a 24 glyph, centred.
        const int size = qMin(rect.width(), rect.height());
        painter->save();
        painter->setRenderHint(QPainter::TextAntialiasing);
        painter->setFont(IconFont::font(size));
        painter->setPen(color);
        painter->drawText(rect, Qt::AlignCenter, QString::fromUcs4(&m_glyph, 1));
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        // A new QPixmap starts with undefined pixels, which would show around the glyph.
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    QIconEngine *clone() const override { return new TillGlyphEngine(m_icon, m_color); }
    QString key() const override { return QStringLiteral("tavoly-till-glyph"); }

private:
    TillIcon m_icon;
    QColor m_color;
    char32_t m_glyph;
};

}  // namespace

QIcon tillIcon(TillIcon icon, const QColor &color)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TillGlyphEngine(icon, color));
}
