#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/json.h"
#include "gui/shell/page_context.h"

class DiningDesk;
class DiningOrderCards;
class FlowLayout;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class VirtualCardList;

// The "Tables & kitchen" page: the orders of the chosen status, one card each with the actions
// that apply, or the tables as a grid; the new order dialog, the menu choice groups, the table
// actions and the bill handed to the till. The page draws its DiningDesk and forwards the user's
// actions to it and to the dialogs.
class HospitalityDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit HospitalityDeskPage(const PageContext &context, QWidget *parent = nullptr);
    ~HospitalityDeskPage() override;

    DiningDesk &desk() const { return *m_desk; }
    VirtualCardList *ordersList() const { return m_orders; }
    QWidget *tablesGrid() const { return m_tablesContent; }
    QComboBox *statusChoice() const { return m_status; }
    QPushButton *toggleButton() const { return m_toggle; }
    QPushButton *newOrderButton() const { return m_newOrder; }
    QPushButton *menuChoicesButton() const { return m_menuChoices; }
    QPushButton *addTableButton() const { return m_addTable; }
    QPushButton *reportButton() const { return m_report; }
    QLabel *errorLabel() const { return m_error; }
    QLabel *emptyLabel() const { return m_empty; }
    // The menu choice groups page while it is shown over the desk; nullptr otherwise.
    QWidget *choicesPage() const;

    // The actions of the page; the card and tile buttons call them too.
    QCoro::Task<> changeStatus(Json order, QString status);
    QCoro::Task<> bill(Json order);
    QCoro::Task<> moveTable(Json order);
    QCoro::Task<> assignWaiter(Json order);
    QCoro::Task<> closeRemainder(Json order, bool releaseOnly);
    QCoro::Task<> openReceipt(Json bill);
    QCoro::Task<> newOrder();
    QCoro::Task<> addTable();
    void showChoices();

private:
    void buildHeader(QWidget *desk, class QVBoxLayout *column);
    void redraw();
    void fillOrders();
    void fillTables();
    void run(QCoro::Task<> task);

    PageContext m_context;
    DiningDesk *m_desk;
    QStackedWidget *m_pages;
    QStackedWidget *m_content;
    QLabel *m_title;
    QPushButton *m_toggle;
    QPushButton *m_menuChoices;
    QPushButton *m_newOrder;
    QPushButton *m_addTable;
    QPushButton *m_report;
    QComboBox *m_status;
    QToolButton *m_refresh;
    QProgressBar *m_progress;
    QLabel *m_error;
    QWidget *m_ordersPanel;
    VirtualCardList *m_orders;
    QLabel *m_empty;
    QScrollArea *m_tablesScroll;
    QWidget *m_tablesContent;
    FlowLayout *m_tiles;
    // What the lists were last filled from: a redraw that changes neither rebuilds nothing.
    int m_shownGeneration = -1;
    bool m_shownLoading = false;
    std::unique_ptr<DiningOrderCards> m_cards;
};
