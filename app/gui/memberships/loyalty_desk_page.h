#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/memberships/loyalty_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QLabel;
class QPushButton;

// "Customer loyalty rewards": the programme's rates and the enrolled customers with their
// points; enrolment, rate changes and account corrections through the business action form.
class LoyaltyDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit LoyaltyDeskPage(const PageContext &context, QWidget *parent = nullptr);

    LoyaltyDesk &desk() { return *m_desk; }
    DeskListView *listView() const { return m_listView; }
    QPushButton *settingsButton() const { return m_settings; }
    QLabel *programLine() const { return m_program; }

    QCoro::Task<> enroll();
    QCoro::Task<> settings();
    QCoro::Task<> controls(Json account);
    QCoro::Task<> statement(Json account);

private:
    void redraw();
    QCoro::Task<> reload();

    LoyaltyDesk *m_desk = nullptr;
    DeskListView *m_listView = nullptr;
    QPushButton *m_enroll = nullptr;
    QPushButton *m_settings = nullptr;
    QPushButton *m_refresh = nullptr;
    QLabel *m_program = nullptr;
};
