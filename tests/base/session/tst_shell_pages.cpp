/*
 * Checks the pure functions that decide which pages the shell lists, which class shows a page,
 * where it goes when the current page is missing and how a checkout is identified. Role and module
 * set are the only inputs to the page list, so the tables pin whole lists, order included. The
 * later tests feed such lists to the fallback and look at single decisions that depend on both
 * role and module.
 */
#include <QTest>

#include "base/session/shell_pages.h"

using shell_pages::PageClass;

class ShellPagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The expected lists are complete and in display order, so adding, removing or moving a page
    // means changing each row it touches.
    void pageListFollowsRoleAndModules_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("modules");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("employee without modules")
            << "employee" << QStringList()
            << QStringList{"Checkout", "products", "stock", "sales", "M-Pesa payment requests",
                           "customers", "shifts", "Sync", "Account"};
        QTest::newRow("administrator without modules")
            << "administrator" << QStringList()
            << QStringList{"Dashboard", "Checkout", "products", "stock", "sales",
                           "M-Pesa payment requests", "customers", "suppliers", "purchases",
                           "transfers", "expenses", "refunds", "approvals", "Restocking", "Reports",
                           "branches", "devices", "staff", "ERP workspace", "audit",
                           "Workspace appearance", "M-Pesa configuration", "shifts", "Sync", "Account"};
        // Four modules add three pages, because "units" brings none. The pages come in the shell's
        // own order, Rentals & hire before Production, although production is named earlier in the
        // module list. Compared with the administrator, the ERP workspace, audit, appearance and
        // M-Pesa configuration pages are missing.
        QTest::newRow("supervisor with modules")
            << "supervisor" << QStringList{"units", "production", "rentals", "job_cards"}
            << QStringList{"Dashboard", "Checkout", "Rentals & hire", "Service desk", "Production",
                           "products", "stock", "sales", "M-Pesa payment requests", "customers",
                           "suppliers", "purchases", "transfers", "expenses", "refunds", "approvals",
                           "Restocking", "Reports", "branches", "devices", "staff", "shifts", "Sync",
                           "Account"};
        // The Production page is missing although its module is on, while the other three modules
        // bring their pages. Role and module must therefore both allow a page.
        QTest::newRow("employee keeps module desks but not production")
            << "employee" << QStringList{"memberships", "production", "liquor", "hospitality"}
            << QStringList{"Checkout", "Memberships", "Membership classes", "Tables & kitchen",
                           "Wines & spirits", "products", "stock", "sales", "M-Pesa payment requests",
                           "customers", "shifts", "Sync", "Account"};
    }
    void pageListFollowsRoleAndModules()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, modules);
        QFETCH(QStringList, pages);
        // The list becomes a set first, so the order in which modules are named cannot influence
        // the pages.
        QCOMPARE(shell_pages::pageList(role, QSet<QString>(modules.begin(), modules.end())), pages);
    }

    void administratorCatalogueStudioNeedsACatalogueModule()
    {
        const QStringList with = shell_pages::pageList(QStringLiteral("administrator"), {QStringLiteral("batches")});
        // Checking the first three entries also fixes the place: without the module, Checkout
        // follows Dashboard directly.
        QCOMPARE(with.mid(0, 3), (QStringList{"Dashboard", "Catalogue studio", "Checkout"}));
        QVERIFY(!shell_pages::pageList(QStringLiteral("supervisor"), {QStringLiteral("batches")})
                     .contains(QStringLiteral("Catalogue studio")));
    }

    void liquorDashboardOnlyForAdministrators_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("liquor");
        // The enum is carried as a number, so the table needs no registered type. A mismatch
        // prints as two numbers, to be looked up in PageClass.
        QTest::addColumn<int>("pageClass");
        // The key "Dashboard" leads to the liquor page only when both conditions hold. The next
        // two rows take away the module and then the role, and each falls back to the ordinary
        // dashboard.
        QTest::newRow("admin dashboard with liquor") << "Dashboard" << "administrator" << true << int(PageClass::Liquor);
        QTest::newRow("admin dashboard without") << "Dashboard" << "administrator" << false << int(PageClass::Dashboard);
        QTest::newRow("supervisor dashboard with liquor") << "Dashboard" << "supervisor" << true << int(PageClass::Dashboard);
        QTest::newRow("wines and spirits") << "Wines & spirits" << "employee" << true << int(PageClass::Liquor);
        QTest::newRow("record kind") << "suppliers" << "administrator" << false << int(PageClass::Records);
        QTest::newRow("staff activity") << "audit" << "administrator" << false << int(PageClass::StaffActivity);
    }
    void liquorDashboardOnlyForAdministrators()
    {
        QFETCH(QString, key);
        QFETCH(QString, role);
        QFETCH(bool, liquor);
        QFETCH(int, pageClass);
        const QSet<QString> modules = liquor ? QSet<QString>{QStringLiteral("liquor")} : QSet<QString>{};
        QCOMPARE(int(shell_pages::pageClassFor(key, role, modules)), pageClass);
    }

    void missingCurrentPageFallsBackToFirst()
    {
        const QStringList employee = shell_pages::pageList(QStringLiteral("employee"), {});
        // An employee's list has neither Dashboard nor Reports, so both fall back to its first
        // entry, Checkout. A page that is in the list, such as stock, is kept.
        QCOMPARE(shell_pages::currentOrFirst(QStringLiteral("Dashboard"), employee), QStringLiteral("Checkout"));
        QCOMPARE(shell_pages::currentOrFirst(QStringLiteral("Reports"), employee), QStringLiteral("Checkout"));
        QCOMPARE(shell_pages::currentOrFirst(QStringLiteral("stock"), employee), QStringLiteral("stock"));
    }

    void checkoutIdentityNamesTheHandedOverRecord()
    {
        // An empty record gets the fixed ending "regular-checkout", so an ordinary checkout has an
        // identity different from that of a handed-over record in the same scope.
        QCOMPARE(shell_pages::checkoutIdentity(QStringLiteral("7:b1"), QString()),
                 QStringLiteral("7:b1:regular-checkout"));
        QCOMPARE(shell_pages::checkoutIdentity(QStringLiteral("7:b1"), QStringLiteral("job-4")),
                 QStringLiteral("7:b1:job-4"));
    }
};

QTEST_GUILESS_MAIN(ShellPagesTest)
#include "tst_shell_pages.moc"
