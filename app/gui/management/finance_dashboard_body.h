#pragma once

#include <QWidget>

#include <functional>

#include "base/management/dashboard_figures.h"

class FinanceMetricGrid;
class FinancePanel;
class FinancePanelGrid;

// The dashboard's figures for one reply: the headline cards, the sales trend and payment mix,
// recent sales and low stock, the secondary cards, the business activity of the desks the
// business runs, best sellers and a closing note on what the figures include. Sections with
// nothing to show take no space. Links go through openPage.
class FinanceDashboardBody : public QWidget {
    Q_OBJECT
public:
    FinanceDashboardBody(const Json &reply, std::function<void(const QString &)> openPage, QWidget *parent = nullptr);

    const DashboardFigures &figures() const { return m_figures; }
    FinanceMetricGrid *headline() const { return m_headline; }
    FinancePanelGrid *charts() const { return m_charts; }
    FinancePanelGrid *lists() const { return m_lists; }
    FinanceMetricGrid *activity() const { return m_activity; }
    FinancePanel *bestSellers() const { return m_bestSellers; }
    QList<QWidget *> secondaryCards() const { return m_secondary; }

private:
    QWidget *recentSales();
    QWidget *topProducts();
    QWidget *metric(const DashboardFigures::Metric &metric);

    DashboardFigures m_figures;
    std::function<void(const QString &)> m_openPage;
    FinanceMetricGrid *m_headline = nullptr;
    FinancePanelGrid *m_charts = nullptr;
    FinancePanelGrid *m_lists = nullptr;
    FinanceMetricGrid *m_activity = nullptr;
    FinancePanel *m_bestSellers = nullptr;
    QList<QWidget *> m_secondary;
};
