/*
 * Paints a whole business entry by hand on top of QAbstractButton, which supplies the pressed
 * state, the click signal and Space. The texts are copied from the JSON once, so a changed
 * business needs a new card, while the theme is read at each paint. The accessible name and
 * description carry what the painting shows only as pixels.
 */
#include "gui/signin/business_card.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include "gui/kit/apply_theme.h"
#include "print/fonts/icon_font.h"
#include "gui/kit/tavoly_brand.h"

BusinessCard::BusinessCard(const Json &business, QWidget *parent)
    : QAbstractButton(parent), m_name(json::textAt(business, "name")),
      m_role(json::textAt(business, "role"))
{
    setObjectName(QStringLiteral("business-card"));
    setText(m_name);
    setAccessibleName(m_name);
    setAccessibleDescription(m_role);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(84);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void BusinessCard::paintEvent(QPaintEvent *)
{
    const AppTheme theme = themeOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the focus outline: a pen 2 wide reaches 1 pixel beyond its
    // path and would otherwise be cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outline;
    outline.addRoundedRect(box, 14, 14);
    QColor fill = theme.card.background;
    if (underMouse() || isDown())
        fill = fill.darker(104);
    painter.fillPath(outline, fill);
    painter.setPen(QPen(hasFocus() ? QColor(TavolyBrand::Teal) : theme.card.border, hasFocus() ? 2 : 1));
    painter.drawPath(outline);

    const QRectF circle(18, (height() - 48) / 2.0, 48, 48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(TavolyBrand::Mint));
    painter.drawEllipse(circle);
    IconFont::paint(painter, circle.adjusted(11, 11, -11, -11), Symbol::ShopFront, QColor(TavolyBrand::Teal));

    // The left edge is the circle's end plus a gap, 18 + 48 + 16 = 82; the 56 on the right keeps
    // clear of the arrow, which begins 44 from the edge. A card of 480 by 84 leaves 342 by 56,
    // with the name at the top and the role at the bottom.
    const QRectF texts(82, 14, width() - 82 - 56, height() - 28);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    painter.setFont(titleFont);
    painter.setPen(theme.text);
    painter.drawText(texts, Qt::AlignLeft | Qt::AlignTop,
                     QFontMetrics(titleFont).elidedText(m_name, Qt::ElideRight, int(texts.width())));
    QFont roleFont = font();
    roleFont.setPixelSize(13);
    painter.setFont(roleFont);
    QColor muted = theme.text;
    muted.setAlphaF(0.65);
    painter.setPen(muted);
    painter.drawText(texts, Qt::AlignLeft | Qt::AlignBottom, m_role);
    IconFont::paint(painter, QRectF(width() - 44, (height() - 24) / 2.0, 24, 24), Symbol::ForwardArrow, theme.text);
}

void BusinessCard::keyPressEvent(QKeyEvent *event)
{
    // A button takes Space alone; a card is opened with Enter as well (the keypad's included).
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        event->accept();
        // Goes through the normal press and release, so Enter emits the same clicked signal as the
        // mouse.
        animateClick();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
