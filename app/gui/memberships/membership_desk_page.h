#pragma once

#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/memberships/membership_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QButtonGroup;
class QLineEdit;
class QPushButton;
class QWidget;

// "Memberships": members' terms, the offers they are quoted from and the attendance log, with
// the actions each card allows for the user's role. Requests go through the desk's own dialog
// (MembershipRequestDialog); freezes through the business action form.
class MembershipDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit MembershipDeskPage(const PageContext &context, QWidget *parent = nullptr);

    MembershipDesk &desk() { return *m_desk; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *viewButton(MembershipDesk::View view) const;
    DeskListView *listView() const { return m_listView; }

    // The actions behind the buttons, for the buttons and for tests.
    QCoro::Task<> enroll(Json previous = Json());
    QCoro::Task<> offer(std::optional<Json> existing = std::nullopt);
    QCoro::Task<> statement(Json enrollment);
    QCoro::Task<> status(Json enrollment, QString newStatus);
    QCoro::Task<> freezeTerm(Json enrollment, bool resume);
    QCoro::Task<> checkin(Json enrollment);
    QCoro::Task<> visitAction(Json entry, bool correction);

private:
    void redraw();
    void showCards();
    QWidget *termCard(const Json &enrollment);
    QWidget *offerCard(const Json &offer);
    QWidget *visitCard(const Json &entry);

    MembershipDesk *m_desk = nullptr;
    DeskListView *m_listView = nullptr;
    QButtonGroup *m_views = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_enroll = nullptr;
    QPushButton *m_createOffer = nullptr;
    QWidget *m_searchRow = nullptr;
    QLineEdit *m_search = nullptr;
    Json m_shown;
    int m_shownView = -1;
};
