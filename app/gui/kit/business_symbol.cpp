/*
 * Shows a business pictogram as a widget that renders its picture once into a pixmap and copies it
 * on later paints. Another label drops the pixmap, while a changed box or device pixel ratio is
 * noticed at the next paint, which renders again. Building the first symbol also registers the
 * factory that describes symbols to screen readers.
 */
#include "gui/kit/business_symbol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QtMath>

namespace {

// Screen readers should announce the symbol as a picture, not as an empty pane.
QAccessibleInterface *symbolAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String(BusinessSymbol::staticMetaObject.className()) && object
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Graphic);
    // Null lets Qt go on to its other factories for every other class.
    return nullptr;
}

void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(&symbolAccessible);
        return true;
    }();
    Q_UNUSED(installed);
}

}  // namespace

BusinessSymbol::BusinessSymbol(const QString &label, qreal size, QWidget *parent)
    : QWidget(parent), m_painter(label), m_size(qMax<qreal>(0, size))
{
    installAccessibleFactory();
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(sizeHint());
}

void BusinessSymbol::setLabel(const QString &label)
{
    BusinessPainter next(label);
    if (!next.shouldRepaint(m_painter))
        return;
    m_painter = std::move(next);
    m_rendered = QPixmap();
    setAccessibleName(label);
    update();
}

void BusinessSymbol::setSymbolSize(qreal size)
{
    size = qMax<qreal>(0, size);
    // A fuzzy comparison is of no use when one side is 0, so both are shifted by 1.
    if (qFuzzyCompare(size + 1, m_size + 1))
        return;
    m_size = size;
    updateGeometry();
}

QSize BusinessSymbol::sizeHint() const
{
    // Rounding up keeps room for a fractional size: 23.2 asks for 24 pixels.
    const int side = qCeil(m_size);
    return QSize(side, side);
}

void BusinessSymbol::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (m_rendered.isNull() || m_rendered.deviceIndependentSize() != QSizeF(size())
        || !qFuzzyCompare(m_rendered.devicePixelRatio(), ratio))
        m_rendered = m_painter.pixmap(size(), ratio);
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_rendered);
}
