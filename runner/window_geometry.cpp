#include "window_geometry.h"

QRect windowGeometryForDpi(QPoint origin, QSize size, double dpi)
{
    const double scale = dpi / 96.0;
    const auto cut = [scale](int value) { return static_cast<int>(value * scale); };
    return QRect(cut(origin.x()), cut(origin.y()), cut(size.width()), cut(size.height()));
}
