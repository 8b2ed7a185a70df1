#pragma once

#include <QPointer>
#include <QRgb>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "base/session/navigation_group_states.h"
#include "base/session/navigation_layout.h"
#include "base/util/page_label.h"

class QAbstractButton;
class QScrollArea;
class QVBoxLayout;

// The side navigation of the workspace's side panel: the fixed top entries, the four
// collapsible groups and the remaining pages of the shell's page list, with the current page
// marked and scrolled wholly into view. It is drawn for the navy panel in every display mode.
// Picking an entry reports its key (also when it is already current); marking the new page is
// the shell's call to setCurrent or setPages.
class FinanceNavigation : public QWidget {
    Q_OBJECT
public:
    using TitleFunction = std::function<QString(const QString &)>;
    using SelectAction = std::function<void(const QString &)>;

    static constexpr QRgb SelectedBackground = 0xFF009DA5;
    static constexpr QRgb IdleTitle = 0xFFD8E5EF;
    static constexpr QRgb IdleSymbol = 0xFF9EDFE5;

    explicit FinanceNavigation(const QStringList &pages, const QString &current,
                               TitleFunction title = label, SelectAction select = {},
                               QWidget *parent = nullptr);

    // A new page list: entries are rebuilt; groups already shown keep their open state.
    void setPages(const QStringList &pages, const QString &current);
    void setCurrent(const QString &current);

    QStringList pages() const { return m_pages; }
    QString current() const { return m_current; }
    const NavigationLayout &layoutOfPages() const { return m_layout; }
    bool isGroupExpanded(const QString &groupTitle) const;
    // The button of a page entry or a group header, for tests and focus handling.
    QAbstractButton *entryButton(const QString &pageKey) const;
    QAbstractButton *groupButton(const QString &groupTitle) const;

Q_SIGNALS:
    void pageSelected(const QString &pageKey);

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct GroupView {
        QAbstractButton *header = nullptr;
        QWidget *body = nullptr;
    };

    void rebuild();
    QAbstractButton *addEntry(QVBoxLayout *layout, const QString &key, bool nested);
    void addGroup(QVBoxLayout *layout, const NavigationGroup &group);
    void select(const QString &key);
    // Once the list is laid out: scrolls the current entry wholly into view.
    void revealCurrentSoon();

    QStringList m_pages;
    QString m_current;
    TitleFunction m_title;
    SelectAction m_select;
    NavigationLayout m_layout;
    NavigationGroupStates m_groupStates;
    QScrollArea *m_scroll = nullptr;
    QHash<QString, QPointer<QAbstractButton>> m_entries;
    QHash<QString, GroupView> m_groups;
};
