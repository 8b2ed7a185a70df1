#pragma once

#include <QFrame>

#include "base/util/json.h"

class QPushButton;

// One table of the grid: its symbol (teal when free, orange with open orders, grey when
// closed), name, branch and seats, its occupancy and, for an administrator, "Close table" or
// "Reopen table". At most 300 by 200 logical pixels.
class DiningTableTile : public QFrame {
    Q_OBJECT
public:
    DiningTableTile(const Json &table, const QString &role, QWidget *parent = nullptr);

    // "Close table" / "Reopen table", or nullptr for other roles.
    QPushButton *availabilityButton() const { return m_availability; }

private:
    QPushButton *m_availability = nullptr;
};
