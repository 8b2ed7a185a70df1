#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/management/dashboard_model.h"
#include "gui/shell/page_context.h"

class FinanceDashboardBody;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// "Business overview": the manager's start page. The header with the business name and the two
// shortcuts ("New sale", "View reports"), the period presets, a date range and the branch
// filter, the source of the figures, and the figures themselves (FinanceDashboardBody) for the
// reply the model holds. The workspace card shows only in a window at least 1250 px wide.
class DashboardPage : public QWidget, public ShellPage {
    Q_OBJECT
public:
    explicit DashboardPage(const PageContext &context, QWidget *parent = nullptr);

    DashboardModel &model() { return *m_model; }
    void contextChanged(const PageContext &context) override;

    // Asks for a range and loads it; a cancelled picker changes nothing.
    QCoro::Task<> dateRange();

    QPushButton *presetButton(const QString &key) const { return m_presets.value(key); }
    QPushButton *chooseDatesButton() const { return m_chooseDates; }
    QComboBox *branchChoice() const { return m_branch; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *newSaleButton() const { return m_newSale; }
    QPushButton *viewReportsButton() const { return m_viewReports; }
    QLabel *businessNameLabel() const { return m_businessName; }
    QLabel *sourceLabel() const { return m_source; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *periodLabel() const { return m_period; }
    QProgressBar *progressBar() const { return m_progress; }
    QWidget *workspaceCard() const { return m_workspaceCard; }
    FinanceDashboardBody *body() const { return m_body; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *header();
    QWidget *filters();
    QWidget *makeWorkspaceCard();
    void redraw();
    void fillBranches();
    void placeWorkspaceCard();

    PageContext m_context;
    DashboardModel *m_model;
    QVBoxLayout *m_column = nullptr;
    QLabel *m_businessName = nullptr;
    QLabel *m_industry = nullptr;
    QWidget *m_workspaceCard = nullptr;
    QLabel *m_workspaceBranch = nullptr;
    QPushButton *m_newSale = nullptr;
    QPushButton *m_viewReports = nullptr;
    QHash<QString, QPushButton *> m_presets;
    QPushButton *m_chooseDates = nullptr;
    QComboBox *m_branch = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_source = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_figures = nullptr;
    QLabel *m_period = nullptr;
    FinanceDashboardBody *m_body = nullptr;
    int m_bodyGeneration = -1;
    QPointer<QWidget> m_watchedWindow;
};
