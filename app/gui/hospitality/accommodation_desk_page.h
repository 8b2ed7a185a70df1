#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "base/util/json.h"
#include "gui/shell/page_context.h"

class AccommodationDesk;
class DeskListView;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The "Rooms & accommodation" page: the stays (searched, with statement, payment at the till,
// check-in, check-out and cancellation) or the rooms (with housekeeping and settings), one page
// at a time with "Load more", and the daily room schedule. It draws its AccommodationDesk; every
// form it opens reloads the list when it closes.
class AccommodationDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit AccommodationDeskPage(const PageContext &context, QWidget *parent = nullptr);

    AccommodationDesk &desk() const { return *m_desk; }
    DeskListView *list() const { return m_list; }
    QPushButton *reservationsTab() const { return m_reservations; }
    QPushButton *roomsTab() const { return m_rooms; }
    QPushButton *reserveButton() const { return m_reserve; }
    QPushButton *registerButton() const { return m_register; }
    QPushButton *scheduleButton() const { return m_schedule; }
    QLineEdit *searchField() const { return m_search; }

    QCoro::Task<> stayAction(Json stay, QString name);
    QCoro::Task<> housekeeping(Json room);
    QCoro::Task<> roomForm(std::optional<Json> room);
    QCoro::Task<> reserve();
    void takePayment(const Json &stay);

private:
    void redraw();
    QWidget *stayCard(const Json &stay);
    QWidget *roomCard(const Json &room);
    void run(QCoro::Task<> task);

    PageContext m_context;
    AccommodationDesk *m_desk;
    QPushButton *m_reservations;
    QPushButton *m_rooms;
    QToolButton *m_refresh;
    QPushButton *m_reserve;
    QPushButton *m_register;
    QPushButton *m_schedule;
    QLabel *m_searchLabel;
    QLineEdit *m_search;
    DeskListView *m_list;
    QList<QPointer<QPushButton>> m_cardButtons;  // disabled while the desk loads
    int m_shownGeneration = -1;
};
