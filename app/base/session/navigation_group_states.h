#pragma once

#include <QHash>
#include <QString>

#include <optional>

#include "base/session/navigation_layout.h"

// The groups the user opened or closed by hand, remembered for the rest of the application's
// run under "finance-nav-" + the group's title.
class NavigationGroupMemory {
public:
    static NavigationGroupMemory &shared();

    static QString key(const QString &groupTitle)
    {
        return QStringLiteral("finance-nav-") + groupTitle;
    }
    std::optional<bool> choice(const QString &groupTitle) const;
    void remember(const QString &groupTitle, bool expanded);
    void clear() { m_choices.clear(); }

private:
    QHash<QString, bool> m_choices;
};

// Whether each group of one side panel is open, for as long as that panel stays on screen.
// A group takes its state the first time it is shown: the user's remembered choice, else open
// exactly when the current page is one of its members. After that it keeps the state whatever
// page becomes current; a new panel (the drawer opened anew) starts over.
class NavigationGroupStates {
public:
    explicit NavigationGroupStates(NavigationGroupMemory &memory = NavigationGroupMemory::shared())
        : m_memory(memory)
    {
    }

    bool isExpanded(const NavigationGroup &group, const QString &currentPage);
    // The user opened or closed the group.
    void setExpanded(const QString &groupTitle, bool expanded);

private:
    NavigationGroupMemory &m_memory;
    QHash<QString, bool> m_states;
};
