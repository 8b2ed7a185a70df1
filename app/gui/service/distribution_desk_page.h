#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/distribution_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QLineEdit;
class QPushButton;

// "Delivery dispatch": delivery orders of recorded sales, their dispatch, delivery, failure,
// reassignment, cancellation and returned custody, preparing a sale for delivery and the
// dispatch note. Every delivery form posts one frozen request; the list reloads after every form
// has closed, however it closed.
class DistributionDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit DistributionDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~DistributionDeskPage() override;

    DistributionDesk *desk() const { return m_desk; }
    QPushButton *prepareButton() const { return m_prepare; }
    QLineEdit *searchField() const { return m_search; }
    DeskListView *list() const { return m_list; }

    QCoro::Task<> act(Json order, DistributionDesk::Action action);
    QCoro::Task<> prepare();
    QCoro::Task<> printNote(Json order);

private:
    void redraw();
    QWidget *card(const Json &order);

    PageContext m_context;
    DistributionDesk *m_desk = nullptr;
    QPushButton *m_prepare = nullptr;
    QPushButton *m_refresh = nullptr;
    QLineEdit *m_search = nullptr;
    DeskListView *m_list = nullptr;
};
