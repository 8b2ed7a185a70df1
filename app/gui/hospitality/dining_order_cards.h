#pragma once

#include <QString>

#include <functional>

#include "base/session/branch_access.h"
#include "base/util/json.h"

class QWidget;

// The order cards of the tables desk: the card of an order with the buttons that apply to it,
// and an estimate of its height from its counts alone, so that a list of 20,000 orders is laid
// out without building a card for each.
class DiningOrderCards {
public:
    // What the cards' buttons do.
    struct Actions {
        std::function<void(const Json &order, const QString &status)> changeStatus;
        std::function<void(const Json &order)> ticket;
        std::function<void(const Json &order)> bill;
        std::function<void(const Json &order)> moveTable;
        std::function<void(const Json &order)> assignWaiter;
        std::function<void(const Json &order, bool releaseOnly)> closeRemainder;
        std::function<void(const Json &billEntry)> openReceipt;
    };

    DiningOrderCards(int lineHeight, Actions actions) : m_lineHeight(lineHeight), m_actions(std::move(actions)) {}

    int estimatedHeight(const Json &order, const QString &role, const BranchAccess &access, int width) const;
    // The card; its status buttons are disabled while the desk loads.
    QWidget *card(const Json &order, const QString &role, const BranchAccess &access, bool loading) const;

private:
    int m_lineHeight;
    Actions m_actions;
};
