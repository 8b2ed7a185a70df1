#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/memberships/prepaid_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QPushButton;

// "Customer prepaid balances": customers' prepaid accounts with their balances and daily
// limits; opening accounts, top-ups, withdrawals and spending controls through the business
// action form.
class PrepaidDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit PrepaidDeskPage(const PageContext &context, QWidget *parent = nullptr);

    PrepaidDesk &desk() { return *m_desk; }
    DeskListView *listView() const { return m_listView; }

    QCoro::Task<> create();
    // kind: "topup" or "withdrawal".
    QCoro::Task<> movement(Json account, QString kind);
    QCoro::Task<> settings(Json account);
    QCoro::Task<> statement(Json account);

private:
    void redraw();
    QCoro::Task<> reload();

    PrepaidDesk *m_desk = nullptr;
    DeskListView *m_listView = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_refresh = nullptr;
};
