#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/management/staff_commissions.h"
#include "gui/shell/page_context.h"

class DeskCard;
class DeskListView;
class QPushButton;

// "Staff commissions": earned, paid and unpaid per staff member with their statements, the
// configured service rates (administrators) and the recorded payouts. Rates and payouts are
// entered in CommissionEditDialog; the page reloads after it saved and after any close that
// followed a request.
class StaffCommissionsPage : public QWidget {
    Q_OBJECT
public:
    explicit StaffCommissionsPage(const PageContext &context, QWidget *parent = nullptr);

    StaffCommissions &desk() { return *m_desk; }
    DeskListView *listView() const { return m_list; }
    QPushButton *setRateButton() const { return m_setRate; }
    QPushButton *refreshButton() const { return m_refresh; }

    // Rate mode with neither; a rule to change; a summary row to pay.
    QCoro::Task<> edit(std::optional<Json> rule, std::optional<Json> row);
    QCoro::Task<> statement(Json row);

private:
    void redraw();
    DeskCard *summaryCard(const Json &row);
    DeskCard *ruleCard(const Json &rule);
    DeskCard *payoutCard(const Json &payout);

    PageContext m_context;
    StaffCommissions *m_desk;
    DeskListView *m_list;
    QPushButton *m_setRate;
    QPushButton *m_refresh;
};
