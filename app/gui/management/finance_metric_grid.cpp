/*
 * Lays metric cards out through FinanceGridLayout, which asks finance_geometry for the arrangement
 * that suits the card count, the width and the column limit.
 */
#include "gui/management/finance_metric_grid.h"

#include "gui/management/finance_grid_layout.h"

FinanceMetricGrid::FinanceMetricGrid(const QList<QWidget *> &cards, int maxColumns, QWidget *parent)
    : QWidget(parent), m_maxColumns(maxColumns), m_cards(cards)
{
    m_layout = new FinanceGridLayout(
        [maxColumns](int count, double width) { return finance_geometry::metricGrid(count, width, maxColumns); },
        int(finance_geometry::MetricGap), true, this);
    for (QWidget *card : cards)
        m_layout->addWidget(card);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // sizePolicy() returns a copy, so the height-for-width flag takes effect only once the changed
    // copy is set again.
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (cards.isEmpty())
        setFixedHeight(0);
}

int FinanceMetricGrid::columns() const
{
    return m_layout->columns();
}
