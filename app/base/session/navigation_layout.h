#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "base/util/symbol.h"

struct NavigationGroup {
    QString title;
    Symbol symbol = Symbol::DashboardTiles;
    QStringList members;  // page keys, in the order they are listed
};

// How the side navigation arranges a page list: a few fixed entries at the top, four
// collapsible groups, then whatever pages belong to neither, in page-list order.
class NavigationLayout {
public:
    // The fixed top entries and the four groups with all their members, in display order.
    static const QStringList &fixedTop();
    static const QList<NavigationGroup> &fixedGroups();

    // The layout of one page list: only pages in the list appear, and a group without any of
    // its members in the list is left out.
    static NavigationLayout arrange(const QStringList &pages);

    QStringList top;
    QList<NavigationGroup> groups;
    QStringList trailing;
};
