#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/memberships/member_class_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QButtonGroup;
class QPushButton;

// "Membership classes": the class schedule and the bookings, with scheduling, place
// reservations, class check-in, no-shows, cancellations and rosters; every change through the
// business action form.
class MemberClassDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit MemberClassDeskPage(const PageContext &context, QWidget *parent = nullptr);

    MemberClassDesk &desk() { return *m_desk; }
    DeskListView *listView() const { return m_listView; }
    QPushButton *viewButton(MemberClassDesk::View view) const;

    QCoro::Task<> create();
    QCoro::Task<> book(Json session);
    // action: "attend", "no-show", "cancel"; with session the class itself is cancelled.
    QCoro::Task<> action(Json record, QString action, bool session = false);
    QCoro::Task<> roster(Json session);

private:
    void redraw();
    QWidget *classCard(const Json &session, bool busy);
    QWidget *bookingCard(const Json &booking, bool busy);
    QCoro::Task<> reload();

    MemberClassDesk *m_desk = nullptr;
    DeskListView *m_listView = nullptr;
    QButtonGroup *m_views = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_schedule = nullptr;
};
