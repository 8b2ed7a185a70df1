/*
 * Draws the whole track ring first and the value arcs over it, using the ring rectangle and angles
 * that finance_geometry works out. The painter's state is restored at the end.
 */
#include "print/management/finance_donut_painter.h"

#include <QPainter>

#include <numbers>

#include "base/management/finance_geometry.h"

namespace {

// QPainter measures arcs in sixteenths of a degree, counter-clockwise from three o'clock; the
// geometry's angles run clockwise on screen, so both change sign.
int sixteenths(double radians)
{
    // Example: -π/2 gives 90 × 16 = 1440, which is twelve o'clock for QPainter.
    return qRound(-radians * 180.0 / std::numbers::pi * 16.0);
}

}  // namespace

QList<QColor> FinanceDonutPainter::segmentColours()
{
    QList<QColor> colours;
    for (const quint32 colour : finance_geometry::SegmentColours)
        colours.append(QColor::fromRgba(colour));
    return colours;
}

void FinanceDonutPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // The geometry is told the number of colours because arc.colour serves as an index into
    // m_colours below.
    const finance_geometry::Donut donut =
        finance_geometry::donut(m_values, int(m_colours.size()), size.width(), size.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    QColor track = m_trackColour;
    track.setAlphaF(track.alphaF() * 0.5f);
    painter.setPen(QPen(track, finance_geometry::DonutStroke, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(donut.ring);
    for (const finance_geometry::DonutArc &arc : donut.arcs) {
        // A flat cap ends the stroke at its angle; a square or round one would reach into the gap.
        painter.setPen(QPen(m_colours.at(arc.colour), finance_geometry::DonutStroke, Qt::SolidLine, Qt::FlatCap));
        painter.drawArc(donut.ring, sixteenths(arc.start), sixteenths(arc.sweep));
    }
    painter.restore();
}
