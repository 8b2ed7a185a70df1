#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// The main window's placement: an origin and size in logical pixels (96 per inch) scaled to the
// monitor's DPI, each figure cut to a whole number of physical pixels.
QRect windowGeometryForDpi(QPoint origin, QSize size, double dpi);
