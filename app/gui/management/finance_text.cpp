/*
 * Text helpers for painted widgets: one breaks a text into a limited number of lines, one draws
 * such lines, and one reduces a font until a text fits a width. Wrapping and drawing are separate
 * steps, so the painter must already carry the font that was used for wrapping.
 */
#include "gui/management/finance_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

namespace finance_text {

QStringList elidedLines(const QString &text, const QFont &font, qreal width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 2 the first line is stored as wrapped, and the second takes everything
        // from its start onward; the ellipsis appears only if that remainder is too wide.
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest of the text, cut with an ellipsis.
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

void drawLines(QPainter &painter, const QRectF &box, const QStringList &lines, qreal lineHeight)
{
    // The box's height does not limit the drawing; the number of lines does.
    qreal y = box.top();
    for (const QString &line : lines) {
        painter.drawText(QRectF(box.left(), y, box.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}

QFont shrunkToFit(const QString &text, QFont font, qreal width)
{
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= width || natural <= 0)
        return font;
    const qreal size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    // A 250 px text at size 20 in a width of 200 gives 20 * 200 / 250 = 16.
    const qreal scaled = std::max<qreal>(1, size * width / natural);
    // pixelSize() is -1 for a font set in points, so the unit in use is kept. Pixel sizes are
    // whole numbers and are rounded down to stay within the width.
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, int(std::floor(scaled))));
    else
        font.setPointSizeF(scaled);
    return font;
}

}  // namespace finance_text
