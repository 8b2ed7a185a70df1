#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The main window's placement: an origin and size in logical pixels (96 per inch) scaled to the
// monitor's DPI, each figure cut to a whole number of physical pixels.
QRect windowGeometryForDpi(QPoint origin, QSize size, double dpi);

// The window kept inside the area of the screen it may use (the screen less its task bars), in
// the same pixels: an origin outside the area moves onto its edge, and a size that does not fit
// from the origin shrinks to the area's right and bottom edges. An empty area changes nothing.
QRect clampWindowToArea(QRect window, QRect area);
