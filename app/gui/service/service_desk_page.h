#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/service_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QLabel;
class QPushButton;
class SegmentedSwitch;

// "Service desk": bookings and job cards as cards with the state changes the platform allows,
// the create and reschedule dialogs, the job card PDF, billing at the till and the receipt of a
// billed job card. The model (ServiceDesk) holds the records; this page draws them.
class ServiceDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit ServiceDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~ServiceDeskPage() override;

    const std::shared_ptr<ServiceDesk> &desk() const { return m_desk; }
    QPushButton *bookingsButton() const { return m_bookings; }
    QPushButton *jobCardsButton() const { return m_jobCards; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *refreshButton() const { return m_refresh; }
    DeskListView *list() const { return m_list; }

    // What the card buttons and the header do; public so tests can await them.
    QCoro::Task<> create();
    QCoro::Task<> createJobCard(Json booking);
    QCoro::Task<> reschedule(Json booking);
    QCoro::Task<> changeState(Json record, QString status);
    QCoro::Task<> shareJobCard(Json record);
    QCoro::Task<> viewReceipt(Json record);
    void openCheckout(const Json &record);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();
    QWidget *card(const Json &record);
    // A dialog's work is done: reload while the page is still shown.
    void reloadAfterDialog(bool changed);

    PageContext m_context;
    std::shared_ptr<ServiceDesk> m_desk;
    SegmentedSwitch *m_views = nullptr;
    QPushButton *m_bookings = nullptr;
    QPushButton *m_jobCards = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_refresh = nullptr;
    DeskListView *m_list = nullptr;
};
