/*
 * Sorts a page list into fixed top entries, titled groups and a trailing rest. The fixed tables
 * dictate the order of the first two parts, and the page list dictates the order of the third. A
 * set of placed keys links the three passes: whatever the first two put somewhere is kept out of
 * the last.
 */
#include "base/session/navigation_layout.h"

#include <QSet>

const QStringList &NavigationLayout::fixedTop()
{
    static const QStringList top{QStringLiteral("Dashboard"), QStringLiteral("Checkout"),
                                 QStringLiteral("Catalogue studio")};
    return top;
}

const QList<NavigationGroup> &NavigationLayout::fixedGroups()
{
    // Members are matched exactly, including case, so "sales" lands in its group while "Sales"
    // would end up among the trailing pages. A new page needs its key here spelled as the page
    // list spells it.
    static const QList<NavigationGroup> groups{
        {QStringLiteral("Inventory"),
         Symbol::StorageBox,
         {QStringLiteral("products"), QStringLiteral("stock"), QStringLiteral("suppliers"),
          QStringLiteral("purchases"), QStringLiteral("transfers"), QStringLiteral("Restocking"),
          QStringLiteral("Stock serials"), QStringLiteral("Production")}},
        {QStringLiteral("Services & operations"),
         Symbol::ServiceGears,
         {QStringLiteral("Service desk"), QStringLiteral("Staff commissions"),
          QStringLiteral("Rooms & accommodation"), QStringLiteral("Tables & kitchen"),
          QStringLiteral("Rentals & hire"), QStringLiteral("Delivery dispatch"),
          QStringLiteral("Memberships"), QStringLiteral("Membership classes"),
          QStringLiteral("Returnable containers"), QStringLiteral("Warranties"),
          QStringLiteral("Quotations"), QStringLiteral("Approved prices"),
          QStringLiteral("Customer loyalty rewards"), QStringLiteral("Customer prepaid balances")}},
        {QStringLiteral("Sales & customers"),
         Symbol::TwoPeople,
         {QStringLiteral("sales"), QStringLiteral("M-Pesa payment requests"),
          QStringLiteral("customers"), QStringLiteral("refunds"), QStringLiteral("approvals"),
          QStringLiteral("expenses")}},
        {QStringLiteral("Administration"),
         Symbol::SettingsCog,
         {QStringLiteral("branches"), QStringLiteral("devices"), QStringLiteral("staff"),
          QStringLiteral("audit"), QStringLiteral("Workspace appearance"),
          QStringLiteral("M-Pesa configuration"), QStringLiteral("shifts"), QStringLiteral("Sync"),
          QStringLiteral("Account")}},
    };
    return groups;
}

NavigationLayout NavigationLayout::arrange(const QStringList &pages)
{
    // The set serves membership tests only; it has no usable order, which is why the last pass
    // walks the list itself.
    const QSet<QString> offered(pages.cbegin(), pages.cend());
    QSet<QString> placed;
    NavigationLayout layout;

    for (const QString &key : fixedTop()) {
        if (offered.contains(key)) {
            layout.top.append(key);
            placed.insert(key);
        }
    }
    for (const NavigationGroup &group : fixedGroups()) {
        // A fresh group with the same title and symbol collects the offered members, leaving the
        // shared static table unchanged.
        NavigationGroup shown{group.title, group.symbol, {}};
        // This pass does not consult the placed keys, so a key entered in two groups of the table
        // would show in both.
        for (const QString &key : group.members) {
            if (offered.contains(key)) {
                shown.members.append(key);
                placed.insert(key);
            }
        }
        if (!shown.members.isEmpty())
            layout.groups.append(shown);
    }
    // For the pages "Reports", "sales", "Checkout", "Reports", the top gets "Checkout", "Sales &
    // customers" gets "sales", and one "Reports" remains here.
    for (const QString &key : pages) {
        if (!placed.contains(key)) {
            layout.trailing.append(key);
            placed.insert(key);  // a key listed twice shows once
        }
    }
    return layout;
}
