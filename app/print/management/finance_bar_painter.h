#pragma once

#include <QColor>
#include <QList>
#include <QSizeF>

class QPainter;

// Draws a daily sales series: five labelled grid lines from the lowest to the highest value
// (zero always on the axis), then one rounded bar per value that is not 0, rising from the zero
// line in teal or hanging below it in red. The geometry is finance_geometry::barChart's.
class FinanceBarPainter {
public:
    static constexpr QRgb PositiveTop = 0xFF4DCCBE;
    static constexpr QRgb PositiveBottom = 0xFF009DA5;
    static constexpr QRgb NegativeTop = 0xFFCA5D63;
    static constexpr QRgb NegativeBottom = 0xFFA73845;
    static constexpr int LabelPixelSize = 11;

    FinanceBarPainter(QList<double> values, QColor labelColour, QColor gridColour)
        : m_values(std::move(values)), m_labelColour(std::move(labelColour)), m_gridColour(std::move(gridColour)) {}

    const QList<double> &values() const { return m_values; }
    // Draws into the area (0, 0) to size.
    void paint(QPainter &painter, const QSizeF &size) const;
    // A new painter replaces the old one on every rebuild, so the drawing always follows it.
    bool shouldRepaint(const FinanceBarPainter &) const { return true; }

private:
    QList<double> m_values;
    QColor m_labelColour;
    QColor m_gridColour;
};
