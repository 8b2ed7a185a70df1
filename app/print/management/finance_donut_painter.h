#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>

class QPainter;

// Draws the payment mix ring: the whole ring in the track colour at half opacity, then one arc
// per value in its colour (colour i mod the number of colours), clockwise from twelve o'clock,
// with flat ends and a small gap between neighbours. The geometry is finance_geometry::donut's.
class FinanceDonutPainter {
public:
    FinanceDonutPainter(QList<double> values, QList<QColor> colours, QColor trackColour)
        : m_values(std::move(values)), m_colours(std::move(colours)), m_trackColour(std::move(trackColour)) {}

    void paint(QPainter &painter, const QSizeF &size) const;
    bool shouldRepaint(const FinanceDonutPainter &) const { return true; }

    // The segment colours of the payment mix, in order.
    static QList<QColor> segmentColours();

private:
    QList<double> m_values;
    QList<QColor> m_colours;
    QColor m_trackColour;
};
