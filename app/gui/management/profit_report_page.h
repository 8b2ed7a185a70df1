#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/management/profit_report.h"
#include "gui/shell/page_context.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class ReportDownloadMenu;

// "Reports and downloads": the platform's profit figures for a period and branch, with the
// server-made report downloads, "Today", the period and branch choices, refresh and "Copy
// report"; then the heading lines, the draft-expense note, three headline figures, the
// expandable breakdown of the thirteen figures and what they mean.
class ProfitReportPage : public QWidget {
    Q_OBJECT
public:
    explicit ProfitReportPage(const PageContext &context, QWidget *parent = nullptr);

    ProfitReport &report() { return *m_report; }
    QCoro::Task<> chooseDates();
    void copyReport();

    ReportDownloadMenu *downloadButton() const { return m_download; }
    QPushButton *todayButton() const { return m_today; }
    QPushButton *periodButton() const { return m_period; }
    QComboBox *branchChoice() const { return m_branch; }
    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *copyButton() const { return m_copy; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *draftExpensesLabel() const { return m_draft; }
    QToolButton *breakdownToggle() const { return m_toggle; }
    QWidget *breakdown() const { return m_breakdown; }
    // The value labels of the headline figures and of the breakdown rows, by figure key.
    QLabel *figureValue(const QString &key) const;

private:
    QWidget *toolbar();
    QWidget *headlines();
    QWidget *breakdownSection();
    void redraw();
    void fillBranches();

    ProfitReport *m_report;
    DescribeFunction m_describe;
    ReportDownloadMenu *m_download = nullptr;
    QPushButton *m_today = nullptr;
    QPushButton *m_period = nullptr;
    QComboBox *m_branch = nullptr;
    QToolButton *m_refresh = nullptr;
    QPushButton *m_copy = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_counts = nullptr;
    QLabel *m_draft = nullptr;
    QToolButton *m_toggle = nullptr;
    QWidget *m_breakdown = nullptr;
    QHash<QString, QLabel *> m_headlineValues;
    QHash<QString, QLabel *> m_rowValues;
};
