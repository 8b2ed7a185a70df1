/*
 * Checks how a flat page list is arranged into a top list, titled groups and a trailing list, and
 * when those groups are open. shellPages() builds the list for a role, NavigationLayout::arrange()
 * sorts it and describe() turns the result into lines to compare. The open state is tested with
 * several panels over one NavigationGroupMemory: a panel settles a group's state when first asked
 * about it, and only choices made with setExpanded() pass on to the next panel.
 */
#include <QSet>
#include <QTest>

#include "base/session/navigation_group_states.h"
#include "base/session/navigation_layout.h"

namespace {

// The shell's page list for a role and a set of enabled modules, in the shell's order.
QStringList shellPages(const QString &role, const QSet<QString> &modules)
{
    // Any other role, such as supervisor, sets neither flag: it gets the pages closed to employees
    // but not those kept for administrators.
    const bool administrator = role == QLatin1String("administrator");
    const bool employee = role == QLatin1String("employee");
    auto has = [&modules](const char *module) { return modules.contains(QLatin1String(module)); };
    QStringList pages;
    if (!employee)
        pages << "Dashboard";
    // One of these five modules is enough, but only for an administrator; a supervisor with units
    // gets no Catalogue studio.
    if (administrator && (has("services") || has("catalogue_photos") || has("units")
                          || has("batches") || has("catalogue_fields")))
        pages << "Catalogue studio";
    pages << "Checkout";
    // A list and not a map, because the pages must come out in this order. One module can bring
    // several pages, as memberships does.
    const QList<std::pair<const char *, QStringList>> moduleDesks{
        {"warranties", {"Warranties"}},
        {"serials", {"Stock serials"}},
        {"quotations", {"Quotations"}},
        {"memberships", {"Memberships", "Membership classes"}},
        {"returnables", {"Returnable containers"}},
        {"pricing", {"Approved prices"}},
        {"loyalty", {"Customer loyalty rewards"}},
        {"prepaid", {"Customer prepaid balances"}},
        {"accommodation", {"Rooms & accommodation"}},
        {"distribution", {"Delivery dispatch"}},
        {"rentals", {"Rentals & hire"}},
        {"hospitality", {"Tables & kitchen"}},
    };
    for (const auto &[module, desks] : moduleDesks) {
        if (has(module))
            pages << desks;
    }
    if (has("appointments") || has("job_cards"))
        pages << "Service desk";
    if (has("commissions"))
        pages << "Staff commissions";
    // Needs both the module and the role: an employee gets no Production page even with the module
    // on.
    if (!employee && has("production"))
        pages << "Production";
    if (has("liquor"))
        pages << "Wines & spirits";
    pages << "products" << "stock" << "sales" << "M-Pesa payment requests" << "customers";
    if (!employee)
        pages << "suppliers" << "purchases" << "transfers" << "expenses" << "refunds" << "approvals"
              << "Restocking" << "Reports" << "branches" << "devices" << "staff";
    if (administrator)
        pages << "ERP workspace" << "audit" << "Workspace appearance" << "M-Pesa configuration";
    pages << "shifts" << "Sync" << "Account";
    return pages;
}

// The layout as lines of text, so a mismatch shows where it is.
QStringList describe(const NavigationLayout &layout)
{
    // The top and trailing lines are written even when empty, while a group has a line only if the
    // layout contains it. An empty page list therefore gives exactly "top: " and "trailing: ".
    QStringList lines{QStringLiteral("top: ") + layout.top.join(QStringLiteral(", "))};
    for (const NavigationGroup &group : layout.groups)
        lines << group.title + QStringLiteral(": ") + group.members.join(QStringLiteral(", "));
    lines << QStringLiteral("trailing: ") + layout.trailing.join(QStringLiteral(", "));
    return lines;
}

// Enough to bring out each module page of shellPages(), though not each module it asks for:
// services alone gives Catalogue studio, and appointments alone gives Service desk, so units or
// job_cards are not needed.
const QSet<QString> AllModules{"services", "warranties", "serials", "quotations", "memberships",
                               "returnables", "pricing", "loyalty", "prepaid", "accommodation",
                               "distribution", "rentals", "hospitality", "appointments",
                               "commissions", "production", "liquor"};

}  // namespace

class NavigationLayoutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void arrangesEachRolesPages_data()
    {
        QTest::addColumn<QStringList>("pages");
        QTest::addColumn<QStringList>("layout");

        // No page belongs to Services & operations here, so that group is left out rather than
        // shown empty.
        QTest::newRow("employee, no modules")
            << shellPages("employee", {})
            << QStringList{"top: Checkout",
                           "Inventory: products, stock",
                           "Sales & customers: sales, M-Pesa payment requests, customers",
                           "Administration: shifts, Sync, Account",
                           "trailing: "};
        // production changes nothing for an employee. Wines & spirits belongs to no group and goes
        // to the trailing list.
        QTest::newRow("employee, liquor")
            << shellPages("employee", {"liquor", "production"})
            << QStringList{"top: Checkout",
                           "Inventory: products, stock",
                           "Sales & customers: sales, M-Pesa payment requests, customers",
                           "Administration: shifts, Sync, Account",
                           "trailing: Wines & spirits"};
        // Within a group the layout's own order counts, not the shell's: Stock serials comes early
        // in the page list but stands after Restocking here.
        QTest::newRow("administrator, every module")
            << shellPages("administrator", AllModules)
            << QStringList{
                   "top: Dashboard, Checkout, Catalogue studio",
                   "Inventory: products, stock, suppliers, purchases, transfers, Restocking, "
                   "Stock serials, Production",
                   "Services & operations: Service desk, Staff commissions, Rooms & accommodation, "
                   "Tables & kitchen, Rentals & hire, Delivery dispatch, Memberships, "
                   "Membership classes, Returnable containers, Warranties, Quotations, "
                   "Approved prices, Customer loyalty rewards, Customer prepaid balances",
                   "Sales & customers: sales, M-Pesa payment requests, customers, refunds, "
                   "approvals, expenses",
                   "Administration: branches, devices, staff, audit, Workspace appearance, "
                   "M-Pesa configuration, shifts, Sync, Account",
                   "trailing: Wines & spirits, Reports, ERP workspace"};
        QTest::newRow("administrator, no modules")
            << shellPages("administrator", {})
            << QStringList{
                   "top: Dashboard, Checkout",
                   "Inventory: products, stock, suppliers, purchases, transfers, Restocking",
                   "Sales & customers: sales, M-Pesa payment requests, customers, refunds, "
                   "approvals, expenses",
                   "Administration: branches, devices, staff, audit, Workspace appearance, "
                   "M-Pesa configuration, shifts, Sync, Account",
                   "trailing: Reports, ERP workspace"};
        // units brings no Catalogue studio without the administrator role. The shell lists Rentals
        // & hire before Tables & kitchen, and the group turns them round.
        QTest::newRow("supervisor, some modules")
            << shellPages(
                   "supervisor", { "units", "rentals", "hospitality", "serials", "production" })
            << QStringList { "top: Dashboard, Checkout",
                   "Inventory: products, stock, suppliers, purchases, transfers, Restocking, "
                   "Stock serials, Production",
                   "Services & operations: Tables & kitchen, Rentals & hire",
                   "Sales & customers: sales, M-Pesa payment requests, customers, refunds, "
                   "approvals, expenses",
                   "Administration: branches, devices, staff, shifts, Sync, Account",
                   "trailing: Reports" };
        QTest::newRow("fixed top keeps its own order")
            << QStringList{"Catalogue studio", "Reports", "Checkout", "Dashboard"}
            << QStringList{"top: Dashboard, Checkout, Catalogue studio", "trailing: Reports"};
        // Pages the layout does not know are kept, so a new desk cannot vanish from the
        // navigation. They keep the order of the list, and the repeated Zeta desk appears once.
        QTest::newRow("unknown keys trail in list order")
            << QStringList{"Zeta desk", "stock", "Alpha desk", "Zeta desk"}
            << QStringList{"top: ", "Inventory: stock", "trailing: Zeta desk, Alpha desk"};
        QTest::newRow("empty list") << QStringList{} << QStringList{"top: ", "trailing: "};
    }
    void arrangesEachRolesPages()
    {
        QFETCH(QStringList, pages);
        QFETCH(QStringList, layout);
        QCOMPARE(describe(NavigationLayout::arrange(pages)), layout);
    }

    // The wide layout keeps one panel; the compact layout makes a new one per drawer opening.
    void groupsOpenForTheCurrentPageWhenFirstShown()
    {
        // Shared by both panels below and declared before them, so that it outlives them.
        NavigationGroupMemory memory;
        const NavigationLayout layout = NavigationLayout::arrange(shellPages("administrator", {}));
        // Looks a group up by title and returns a copy. An unknown title gives an empty group,
        // which would fail the checks that expect an open one.
        auto group = [&layout](const QString &title) {
            for (const NavigationGroup &g : layout.groups) {
                if (g.title == title)
                    return g;
            }
            return NavigationGroup{};
        };

        NavigationGroupStates widePanel(memory);
        // The first question about a group settles it for this panel: refunds is in Sales &
        // customers, so that one opens and the other two stay closed.
        QVERIFY(widePanel.isExpanded(group("Sales & customers"), "refunds"));
        QVERIFY(!widePanel.isExpanded(group("Inventory"), "refunds"));
        QVERIFY(!widePanel.isExpanded(group("Administration"), "refunds"));
        // A desk opens "stock": the panel on screen keeps Inventory closed.
        QVERIFY(!widePanel.isExpanded(group("Inventory"), "stock"));
        // The group opened for refunds also stays open after the page has changed to stock.
        QVERIFY(widePanel.isExpanded(group("Sales & customers"), "stock"));

        // The next drawer opens on "stock" with Inventory open.
        NavigationGroupStates drawer(memory);
        // The new panel works out its states afresh for stock. What widePanel had opened by itself
        // was not put into the memory; otherwise Sales & customers would be open here too.
        QVERIFY(drawer.isExpanded(group("Inventory"), "stock"));
        QVERIFY(!drawer.isExpanded(group("Sales & customers"), "stock"));
    }

    void usersChoiceOutlivesThePanel()
    {
        NavigationGroupMemory memory;
        const NavigationLayout layout = NavigationLayout::arrange(shellPages("supervisor", {}));
        // With no modules on there is no Services & operations group, so the order is Inventory,
        // Sales & customers, Administration. The two title checks below guard these indexes.
        const NavigationGroup inventory = layout.groups.at(0);
        const NavigationGroup administration = layout.groups.at(2);
        QCOMPARE(inventory.title, QStringLiteral("Inventory"));
        QCOMPARE(administration.title, QStringLiteral("Administration"));

        NavigationGroupStates first(memory);
        QVERIFY(first.isExpanded(inventory, "stock"));
        // A choice by hand beats the current page: Inventory stays closed although stock is one of
        // its members.
        first.setExpanded("Inventory", false);
        first.setExpanded("Administration", true);
        QVERIFY(!first.isExpanded(inventory, "stock"));
        QCOMPARE(NavigationGroupMemory::key("Inventory"), QStringLiteral("finance-nav-Inventory"));

        // A second panel over the same memory takes over both choices. Dashboard is in no group,
        // so Administration can be open here only because of the earlier setExpanded().
        NavigationGroupStates next(memory);
        QVERIFY(!next.isExpanded(inventory, "stock"));         // closed by hand, stays closed
        QVERIFY(next.isExpanded(administration, "Dashboard"));  // opened by hand, stays open
    }
};

QTEST_GUILESS_MAIN(NavigationLayoutTest)
#include "tst_navigation_layout.moc"
