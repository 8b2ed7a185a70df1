#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/serial_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QLineEdit;
class QPushButton;

// "Stock serials": serial units page by page, the offline-sale exceptions to match first, unit
// quarantine, release and write-off, the unit history PDF and, for administrators, switching a
// product to exact serial tracking. After every change dialog the Session's lists are refreshed
// and the desk reloads.
class SerialDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit SerialDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~SerialDeskPage() override;

    const std::shared_ptr<SerialDesk> &desk() const { return m_desk; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *initializeButton() const { return m_initialize; }
    DeskListView *list() const { return m_list; }

    QCoro::Task<> changeState(Json unit, QString action);
    QCoro::Task<> assign(Json exception);
    QCoro::Task<> initialize();
    QCoro::Task<> printHistory(Json unit);

private:
    void redraw();
    QWidget *exceptionCard(const Json &exception);
    QWidget *unitCard(const Json &unit);
    // After a change dialog closed: the Session's lists first, then the desk.
    QCoro::Task<> refreshAfterChange();

    PageContext m_context;
    std::shared_ptr<SerialDesk> m_desk;
    QLineEdit *m_search = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_initialize = nullptr;
    DeskListView *m_list = nullptr;
};
