/*
 * Arranges panels through FinanceGridLayout by the rule in finance_geometry::panelGrid, and marks
 * the widget's height as depending on its width so that stacked panels get the room they need.
 */
#include "gui/management/finance_panel_grid.h"

#include "gui/management/finance_grid_layout.h"

FinancePanelGrid::FinancePanelGrid(const QList<QWidget *> &panels, QWidget *parent) : QWidget(parent), m_panels(panels)
{
    m_layout = new FinanceGridLayout(finance_geometry::panelGrid, int(finance_geometry::PanelGap), false, this);
    for (QWidget *panel : panels)
        m_layout->addWidget(panel);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int FinancePanelGrid::columns() const
{
    return m_layout->columns();
}
