#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Text set in a box of the finance views: wrapped to a width, cut after a number of lines with an
// ellipsis, and a single line shrunk to fit (never enlarged).
namespace finance_text {

QStringList elidedLines(const QString &text, const QFont &font, qreal width, int maxLines);
// Draws the lines from the box's top, lineHeight apart.
void drawLines(QPainter &painter, const QRectF &box, const QStringList &lines, qreal lineHeight);
// The font made smaller until the text fits the width; the font itself when it fits.
QFont shrunkToFit(const QString &text, QFont font, qreal width);

}  // namespace finance_text
