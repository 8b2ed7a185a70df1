#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/catalogue/pricing_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QPushButton;

// "Approved prices & promotions": the approved price rules, page by page; an administrator
// approves a new rule and stops or enables one through the business action form.
class PricingDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit PricingDeskPage(const PageContext &context, QWidget *parent = nullptr);

    PricingDesk &desk() { return *m_desk; }
    DeskListView *listView() const { return m_listView; }
    QPushButton *approveButton() const { return m_approve; }
    QPushButton *refreshButton() const { return m_refresh; }

    QCoro::Task<> create();
    QCoro::Task<> state(Json rule);

private:
    void redraw();
    QCoro::Task<> reload();

    PricingDesk *m_desk = nullptr;
    DeskListView *m_listView = nullptr;
    QPushButton *m_approve = nullptr;
    QPushButton *m_refresh = nullptr;
};
