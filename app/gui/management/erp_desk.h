#pragma once

#include <QHash>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/management/erp_workspace.h"
#include "gui/shell/page_context.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// "ERP workspace": the administrator's view of the business's ledger. Before activation it
// explains the ledger and offers "Activate ERP accounts"; afterwards seven tabs show the
// overview, supplier bills, salary profiles, attendance, payroll, the trial balance and the
// journals, with the nine action forms that change them. The page reloads after every form
// closes; a reload asked for while one runs follows it.
class ERPDesk : public QWidget {
    Q_OBJECT
public:
    explicit ERPDesk(const PageContext &context, QWidget *parent = nullptr);

    ErpWorkspace &workspace() { return *m_workspace; }
    // Prepares the form of a kind (loading its choices) and shows it; reloads once it closed.
    QCoro::Task<> action(QString kind, Json record = Json());

    QToolButton *refreshButton() const { return m_refresh; }
    QPushButton *activateButton() const { return m_activate; }
    QPushButton *tabChip(const QString &tab) const { return m_chips.value(tab); }
    QWidget *tabContent() const { return m_tabContent; }
    QLabel *errorLabel() const { return m_error; }

private:
    void redraw();
    void fillTab();
    QWidget *overviewTab();
    QPushButton *addButton(QVBoxLayout *column, const QString &text, const QString &kind);

    PageContext m_context;
    ErpWorkspace *m_workspace;
    QToolButton *m_refresh = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_activation = nullptr;
    QPushButton *m_activate = nullptr;
    QWidget *m_ledger = nullptr;
    QLabel *m_accounts = nullptr;
    QHash<QString, QPushButton *> m_chips;
    QVBoxLayout *m_tabColumn = nullptr;
    QWidget *m_tabContent = nullptr;
};
