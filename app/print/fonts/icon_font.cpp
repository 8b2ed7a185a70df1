/*
 * Turns glyphs of the icon font into fonts, text, icons and pixmaps. The Symbol overloads first
 * translate to a code point, and the drawing for icons and pixmaps ends in the paint() that takes
 * one. The family name is looked up once and shared; when it is empty, paint() returns early and
 * the picture stays transparent.
 */
#include "print/fonts/icon_font.h"

#include <QFontDatabase>
#include <QIconEngine>
#include <QPainter>
#include <QtDebug>

#include "base/util/assets.h"

namespace {

// Paints one glyph at whatever size and mode the icon is asked for.
class GlyphIconEngine : public QIconEngine {
public:
    GlyphIconEngine(char32_t codePoint, QColor color) : m_codePoint(codePoint), m_color(color) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        QColor color = m_color;
        // Scales the alpha the colour already has: an opaque colour drops to 0.38, one at 0.5 to
        // 0.19.
        if (mode == QIcon::Disabled)
            color.setAlphaF(color.alphaF() * 0.38f);
        IconFont::paint(*painter, rect, m_codePoint, color);
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QPixmap picture(size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return picture;
    }

    QIconEngine *clone() const override { return new GlyphIconEngine(m_codePoint, m_color); }
    QString key() const override { return QStringLiteral("tavoly-glyph"); }

private:
    char32_t m_codePoint;
    QColor m_color;
};

}  // namespace

QString IconFont::family()
{
    // The static local runs the registration once. A failure is remembered too: later calls return
    // the empty text without trying again.
    static const QString registered = [] {
        const QString file = Assets::iconFont();
        const int id = file.isEmpty() ? -1 : QFontDatabase::addApplicationFont(file);
        const QStringList families
            = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qWarning("The icon font could not be loaded from \"%s\"; icons stay blank.",
                     qPrintable(file));
            return QString();
        }
        return families.first();
    }();
    return registered;
}

QFont IconFont::font(int pixelSize)
{
    QFont font(family());
    // Qt rejects a pixel size of zero or less, so a tiny rectangle still gets 1.
    font.setPixelSize(qMax(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString IconFont::text(Symbol symbol)
{
    const char32_t point = symbols::codePoint(symbol);
    return QString::fromUcs4(&point, 1);
}

QIcon IconFont::icon(Symbol symbol, const QColor &color)
{
    return icon(symbols::codePoint(symbol), color);
}

QIcon IconFont::icon(char32_t codePoint, const QColor &color)
{
    return QIcon(new GlyphIconEngine(codePoint, color));
}

QPixmap IconFont::pixmap(Symbol symbol, const QColor &color, int size, qreal devicePixelRatio)
{
    // Works in device pixels: size 24 at ratio 1.5 gives a 36 × 36 picture, which the ratio set at
    // the end shows as 24 logical pixels.
    const int device = qRound(size * devicePixelRatio);
    QPixmap picture(device, device);
    picture.fill(Qt::transparent);
    {
        // The inner block ends the painter before the picture is changed and returned.
        QPainter painter(&picture);
        paint(painter, QRectF(0, 0, device, device), symbol, color);
    }
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

void IconFont::paint(QPainter &painter, const QRectF &rect, Symbol symbol, const QColor &color)
{
    paint(painter, rect, symbols::codePoint(symbol), color);
}

void IconFont::paint(QPainter &painter, const QRectF &rect, char32_t codePoint, const QColor &color)
{
    if (!isAvailable())
        return;
    const qreal side = qMin(rect.width(), rect.height());
    // The square is centred: in a 40 × 24 rectangle it is 24 wide and starts 8 from the left.
    QRectF box(0, 0, side, side);
    box.moveCenter(rect.center());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.setFont(font(qRound(side)));
    painter.drawText(box, Qt::AlignCenter, QString::fromUcs4(&codePoint, 1));
    painter.restore();
}
