/*
 * Paints a dashboard card by hand on top of QAbstractButton, which supplies clicks, keyboard use
 * and the pressed state. The only child widget is the information button that shows the full
 * caption. cardHeight() and paintEvent() add up the same blocks in the same order, so a change to
 * one needs the same change in the other. An empty tap function turns the card into a display that
 * takes neither focus nor clicks.
 */
#include "gui/management/finance_metric.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "base/management/finance_icons.h"
#include "gui/kit/apply_theme.h"
#include "gui/management/finance_text.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr int Radius = 16;
constexpr int Strip = 4;
constexpr int Inset = 18;
constexpr int IconSize = 29;
constexpr int TilePadding = 10;
// 29 + 2 * 10 = 49 pixels square.
constexpr int Tile = IconSize + 2 * TilePadding;
constexpr int InfoSize = 17;

QFont titleFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(15);
    font.setWeight(QFont::Bold);
    return font;
}

QFont valueFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(30);
    font.setWeight(QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.5);
    return font;
}

QFont captionFont(const QFont &base)
{
    QFont font = base;
    font.setPixelSize(12);
    font.setWeight(QFont::Normal);
    return font;
}

// Measures the value font at full size even when the drawn value is shrunk, so a long figure does
// not alter the card's height.
int valueHeight()
{
    return int(std::ceil(QFontMetricsF(valueFont(QApplication::font())).height()));
}

// A colour laid over another at an opacity.
QColor blended(const QColor &over, qreal opacity, const QColor &under)
{
    // Mixes each channel linearly: 1.0 over 0.5 at opacity 0.10 gives 0.1 + 0.45 = 0.55. No alpha
    // is passed, so the result is opaque.
    return QColor::fromRgbF(float(over.redF() * opacity + under.redF() * (1 - opacity)),
                            float(over.greenF() * opacity + under.greenF() * (1 - opacity)),
                            float(over.blueF() * opacity + under.blueF() * (1 - opacity)));
}

}  // namespace

// The parameters are moved into the members, so the body must read the members and not title,
// caption or onTap.
FinanceMetric::FinanceMetric(QString title, QString value, QString caption, char32_t icon, QColor accent,
                             std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent), m_title(std::move(title)), m_value(std::move(value)), m_caption(std::move(caption)),
      m_icon(icon), m_accent(std::move(accent)), m_onTap(std::move(onTap))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAccessibleName(m_title);
    setAccessibleDescription(m_value + QStringLiteral(". ") + m_caption);
    setToolTip(QString());
    setFocusPolicy(m_onTap ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_onTap)
        connect(this, &QAbstractButton::clicked, this, [this] { m_onTap(); });

    // Being a child button, it takes its own mouse presses, so asking for the caption does not
    // also open the card's page.
    m_info = new QToolButton(this);
    m_info->setAutoRaise(true);
    m_info->setIcon(IconFont::icon(financeIconCodePoint(FinanceIcon::Information), themeOf(this).scheme.onSurfaceVariant));
    m_info->setIconSize(QSize(InfoSize, InfoSize));
    m_info->setToolTip(m_caption);
    m_info->setAccessibleName(QStringLiteral("About ") + m_title);
    m_info->setAccessibleDescription(m_caption);
    // Keeps the caption reachable by keyboard even on a card that cannot take focus itself.
    m_info->setFocusPolicy(Qt::TabFocus);
    m_info->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
    // A tap shows the caption too, as a hover does.
    connect(m_info, &QToolButton::clicked, this,
            [this] { QToolTip::showText(m_info->mapToGlobal(QPoint(0, m_info->height())), m_caption, m_info); });
}

qreal FinanceMetric::textScale()
{
    // The desktop's text scale: the application font against the 14-pixel body text it is made for.
    const QFont font = QApplication::font();
    // pixelSize() is -1 for a font set in points, which are then converted at 96 dpi: 10.5 pt
    // gives 14 pixels and scale 1.0. A 21-pixel font gives 1.5; smaller fonts than 14 stay at 1.0.
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    return std::clamp(pixels / 14.0, 1.0, 2.0);
}

// Strip, inset, tile, gap, title block, value, gap, caption block, inset. At scale 1.0 this is 217
// plus the value's height; at 1.5 the title and caption blocks add another 52. It depends on no
// card's content, so cards in a grid come out equally tall.
int FinanceMetric::cardHeight()
{
    const qreal s = textScale();
    return int(std::ceil(Strip + Inset + Tile + 12 + 36 * s + valueHeight() + 12 + 68 * s + Inset));
}

QSize FinanceMetric::sizeHint() const
{
    return QSize(260, cardHeight());
}

QSize FinanceMetric::minimumSizeHint() const
{
    return QSize(2 * Inset + Tile + InfoSize, cardHeight());
}

// QAbstractButton consults this before accepting a press, so without a tap function the card never
// enters the pressed state or emits clicked from the mouse.
bool FinanceMetric::hitButton(const QPoint &position) const
{
    return m_onTap && rect().contains(position);
}

void FinanceMetric::resizeEvent(QResizeEvent *event)
{
    QAbstractButton::resizeEvent(event);
    // The button is 4 pixels larger than its icon on each side, hence the offsets of 4: the icon's
    // right edge meets the inset and its centre lines up with the icon tile's, at 46.5 pixels from
    // the top.
    m_info->setGeometry(width() - Inset - InfoSize - 4, Strip + Inset + (Tile - InfoSize) / 2 - 4, InfoSize + 8,
                        InfoSize + 8);
}

void FinanceMetric::paintEvent(QPaintEvent *)
{
    const AppTheme theme = themeOf(this);
    const QColor surface = theme.scheme.surface;
    const QColor secondary = theme.scheme.onSurfaceVariant.isValid() ? theme.scheme.onSurfaceVariant : theme.text;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The half pixel puts the one-pixel outline on whole pixels and keeps it inside the widget.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(card, Radius, Radius);
    // Cuts the square-cornered accent strip to the card's rounded corners.
    painter.setClipPath(shape);

    QLinearGradient tint(card.topLeft(), card.bottomRight());
    tint.setColorAt(0, blended(m_accent, 0.10, surface));
    tint.setColorAt(1, surface);
    painter.fillPath(shape, tint);
    painter.fillRect(QRectF(0, 0, width(), Strip), m_accent);
    // Pressed is tested first, since the pointer is normally over the card then too and the two
    // tints must not add up.
    if (isDown())
        painter.fillPath(shape, withOpacity(m_accent, 0.12));
    else if (m_onTap && underMouse())
        painter.fillPath(shape, withOpacity(m_accent, 0.05));

    const qreal s = textScale();
    const qreal left = Inset;
    const qreal inner = width() - 2.0 * Inset;
    qreal y = Strip + Inset;
    QPainterPath tile;
    tile.addRoundedRect(QRectF(left, y, Tile, Tile), 8, 8);
    painter.fillPath(tile, withOpacity(m_accent, 0.10));
    IconFont::paint(painter, QRectF(left + TilePadding, y + TilePadding, IconSize, IconSize), m_icon, m_accent);
    y += Tile + 12;

    const QColor text = theme.scheme.onSurface.isValid() ? theme.scheme.onSurface : theme.text;
    painter.setPen(text);
    const QFont title = titleFont(font());
    painter.setFont(title);
    const qreal titleLine = QFontMetricsF(title).lineSpacing();
    finance_text::drawLines(painter, QRectF(left, y, inner, 36 * s), finance_text::elidedLines(m_title, title, inner, 2),
                            titleLine);
    // Advances by the reserved block, not by the lines drawn, so a one-line title leaves the value
    // at the same height as a two-line one.
    y += 36 * s;

    // Shrinks the font to the available width instead of eliding, so that digits of an amount are
    // not cut away.
    const QFont value = finance_text::shrunkToFit(m_value, valueFont(font()), inner);
    painter.setFont(value);
    painter.drawText(QRectF(left, y, inner, valueHeight()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_value);
    y += valueHeight() + 12;

    const QFont caption = captionFont(font());
    painter.setFont(caption);
    painter.setPen(secondary);
    // Four lines at 12 * 1.4 = 16.8 pixels take 67.2, just inside the 68 reserved at scale 1.0.
    finance_text::drawLines(painter, QRectF(left, y, inner, 68 * s), finance_text::elidedLines(m_caption, caption, inner, 4),
                            caption.pixelSize() * 1.4);

    // The outline is centred on the clip path, so clipping has to end first or its outer half
    // would be cut off.
    painter.setClipping(false);
    painter.setPen(QPen(withOpacity(m_accent, 0.18), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    if (hasFocus()) {
        painter.setPen(QPen(m_accent, 2));
        // Inset by 1 with a 2-pixel pen, the ring stays within the card's edge; the radius shrinks
        // by 1 to keep its corners concentric.
        painter.drawRoundedRect(card.adjusted(1, 1, -1, -1), Radius - 1, Radius - 1);
    }
}
