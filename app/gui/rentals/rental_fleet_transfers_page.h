#pragma once

#include <QWidget>

#include "base/rentals/fleet_transfers.h"

class DeskListView;
class QPushButton;

// "Hire fleet transfers": moves of hire assets between branches, opened over the rentals desk.
// Each card confirms receipt at the destination or the return to the source where that branch
// runs rentals, through the desk's confirmation dialog; the page stays busy for the whole
// dialog and reloads afterwards. "Back to rentals" closes it.
class RentalFleetTransfersPage : public QWidget {
    Q_OBJECT
public:
    explicit RentalFleetTransfersPage(FleetTransfers::Inputs inputs, QWidget *parent = nullptr);

    FleetTransfers &transfers() const { return *m_transfers; }
    DeskListView *listView() const { return m_view; }
    QPushButton *filterChip() const { return m_filter; }

Q_SIGNALS:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void redraw();

    FleetTransfers *m_transfers;
    DeskListView *m_view;
    QPushButton *m_filter;
    QPushButton *m_refresh;
    bool m_started = false;
};
