/*
 * Decides whether a navigation group is open by asking the panel's own states first, then the
 * remembered choices, then whether the current page is a member. A click writes to both the panel
 * and the memory.
 */
#include "base/session/navigation_group_states.h"

NavigationGroupMemory &NavigationGroupMemory::shared()
{
    static NavigationGroupMemory memory;
    return memory;
}

std::optional<bool> NavigationGroupMemory::choice(const QString &groupTitle) const
{
    const auto it = m_choices.constFind(key(groupTitle));
    if (it == m_choices.constEnd())
        return std::nullopt;
    return *it;
}

void NavigationGroupMemory::remember(const QString &groupTitle, bool expanded)
{
    m_choices.insert(key(groupTitle), expanded);
}

bool NavigationGroupStates::isExpanded(const NavigationGroup &group, const QString &currentPage)
{
    const auto it = m_states.constFind(group.title);
    if (it != m_states.constEnd())
        return *it;
    const bool expanded =
        m_memory.choice(group.title).value_or(group.members.contains(currentPage));
    // Only the panel stores this derived answer; the memory stays untouched, so a new panel can
    // again follow its current page.
    m_states.insert(group.title, expanded);
    return expanded;
}

void NavigationGroupStates::setExpanded(const QString &groupTitle, bool expanded)
{
    m_states.insert(groupTitle, expanded);
    m_memory.remember(groupTitle, expanded);
}
