/*
 * Declares the widget that puts a WarrantyDesk on screen through a view switch, a search field,
 * refresh and register buttons and a list. Records travel as Json, and the operations a user
 * starts are coroutines that return a QCoro task.
 */
#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/service/warranty_desk.h"
#include "gui/shell/page_context.h"

class DeskListView;
class QLabel;
class QLineEdit;
class QPushButton;
class SegmentedSwitch;

// "Warranties": registered items (searchable) and claims, registering a sold serial, receiving
// and moving claims, voiding a registration and printing its warranty document.
class WarrantyDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit WarrantyDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~WarrantyDeskPage() override;

    WarrantyDesk *desk() const { return m_desk; }
    SegmentedSwitch *viewSwitch() const { return m_views; }
    QLineEdit *searchField() const { return m_search; }
    QPushButton *registerButton() const { return m_register; }
    DeskListView *list() const { return m_list; }

    QCoro::Task<> registration();
    // The record, the action and the state are passed by value because a coroutine keeps its own
    // copy of such parameters, so the caller's objects may go away while the task is suspended.
    QCoro::Task<> noteAction(Json record, WarrantyDesk::NoteAction action, QString state = QString());
    QCoro::Task<> printWarranty(Json registration);

private:
    void redraw();
    QWidget *card(const Json &record);

    PageContext m_context;
    WarrantyDesk *m_desk = nullptr;
    SegmentedSwitch *m_views = nullptr;
    QLabel *m_searchLabel = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_register = nullptr;
    DeskListView *m_list = nullptr;
};
