/*
 * Scales a window's rectangle to a DPI and fits it into a screen area.
 */
#include "window_geometry.h"

#include <QtGlobal>

QRect windowGeometryForDpi(QPoint origin, QSize size, double dpi)
{
    const double scale = dpi / 96.0;
    // At 144 DPI the scale is 1.5, so 1281 becomes 1921.
    const auto cut = [scale](int value) { return static_cast<int>(value * scale); };
    return QRect(cut(origin.x()), cut(origin.y()), cut(size.width()), cut(size.height()));
}

QRect clampWindowToArea(QRect window, QRect area)
{
    if (area.isEmpty())
        return window;
    const QPoint origin(qBound(area.left(), window.x(), area.right()), qBound(area.top(), window.y(), area.bottom()));
    // right() is the last pixel inside: in a 1920-wide area from 0, x = 1800 leaves 1919 + 1 -
    // 1800 = 120.
    const int width = qMin(window.width(), area.right() + 1 - origin.x());
    const int height = qMin(window.height(), area.bottom() + 1 - origin.y());
    return QRect(origin, QSize(width, height));
}
