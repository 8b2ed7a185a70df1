/*
 * Asks finance_geometry for the grid lines and bars that fit the given size, then draws grid and
 * labels first and the bars over them. The painter's state is saved before and restored after, so
 * the changed pen, font and antialiasing do not reach the caller.
 */
#include "print/management/finance_bar_painter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "base/management/finance_geometry.h"

void FinanceBarPainter::paint(QPainter &painter, const QSizeF &size) const
{
    const finance_geometry::BarChart chart = finance_geometry::barChart(m_values, size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);

    QFont font = painter.font();
    // A fixed size: the axis labels do not follow the system text scale.
    font.setPixelSize(LabelPixelSize);
    painter.setFont(font);
    for (const finance_geometry::BarGridLine &line : chart.grid) {
        painter.setPen(QPen(m_gridColour, 1));
        painter.drawLine(QPointF(chart.plotLeft, line.y), QPointF(chart.plotRight, line.y));
        painter.setPen(m_labelColour);
        // The label box is 22 high and centred on its grid line. It ends 8 short of the label
        // column, and the max keeps a narrow column from giving a negative width.
        const QRectF box(0, line.y - LabelPixelSize, std::max(0.0, chart.labelWidth - 8), 2.0 * LabelPixelSize);
        const QString text = painter.fontMetrics().elidedText(line.label, Qt::ElideRight, int(box.width()));
        painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }

    painter.setPen(Qt::NoPen);
    for (const finance_geometry::Bar &bar : chart.bars) {
        // The gradient spans this bar's own height, so a short bar shows both end colours too.
        QLinearGradient fill(bar.rect.topLeft(), bar.rect.bottomLeft());
        fill.setColorAt(0, QColor::fromRgba(bar.negative ? NegativeTop : PositiveTop));
        fill.setColorAt(1, QColor::fromRgba(bar.negative ? NegativeBottom : PositiveBottom));
        QPainterPath path;
        path.addRoundedRect(bar.rect, finance_geometry::BarCornerRadius, finance_geometry::BarCornerRadius);
        painter.fillPath(path, fill);
    }
    painter.restore();
}
