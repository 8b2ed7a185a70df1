#pragma once

#include <QWidget>

#include "base/management/finance_geometry.h"
#include "base/util/json.h"

class QLabel;

// A series of daily totals: the bar drawing across the full width, 205 px high, the first and
// last day's dates under it and, when there are no rows or every value is 0, the line "No
// synchronised sales in this period.". The currency is carried but not shown (the axis labels
// are plain numbers).
class FinanceBarChart : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *EmptyLine = "No synchronised sales in this period.";

    FinanceBarChart(const Json &days, QString currency, QWidget *parent = nullptr);

    const finance_geometry::BarSeries &series() const { return m_series; }
    QWidget *canvas() const { return m_canvas; }
    QLabel *emptyLabel() const { return m_empty; }
    QString currency() const { return m_currency; }

private:
    finance_geometry::BarSeries m_series;
    QString m_currency;
    QWidget *m_canvas;
    QLabel *m_empty = nullptr;
};
