#pragma once

#include <QWidget>

#include "gui/kit/deferred_redraw.h"

#include "base/rentals/rental_desk.h"
#include "gui/shell/page_context.h"

class DeskCard;
class DeskHeader;
class DeskListView;
class QPushButton;
class QStackedWidget;
class RentalFleetTransfersPage;

// "Rentals & hire": hire agreements or the hire fleet, page by page, with the actions each
// record's status and the user's role allow. Every action opens its dialog over the page; the
// fleet transfers page opens over it and reloads the desk when closed. A returned hire is
// settled at the till through the shell's hand-over.
class RentalDeskPage : public QWidget {
    Q_OBJECT
public:
    explicit RentalDeskPage(const PageContext &context, QWidget *parent = nullptr);

    RentalDesk &desk() const { return *m_desk; }
    DeskListView *listView() const { return m_view; }
    RentalFleetTransfersPage *transfersPage() const { return m_transfers; }
    // The header's controls by their labels (tests and the keyboard order).
    QPushButton *toolButton(const QString &label) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    RentalDesk::Hooks hooks();
    void redraw();
    QWidget *agreementCard(const Json &agreement);
    QWidget *assetCard(const Json &asset);
    void openTransfers();
    void closeTransfers();

    PageContext m_context;
    RentalDesk *m_desk = nullptr;
    QStackedWidget *m_stack = nullptr;
    QWidget *m_body = nullptr;
    DeskHeader *m_header = nullptr;
    DeskListView *m_view = nullptr;
    RentalFleetTransfersPage *m_transfers = nullptr;
    QList<QPushButton *> m_tools;
    QPushButton *m_agreementsTab = nullptr;
    QPushButton *m_fleetTab = nullptr;
    QPushButton *m_filter = nullptr;
    bool m_started = false;
    DeferredRedraw m_redraw{this, [this] { redraw(); }};
};
