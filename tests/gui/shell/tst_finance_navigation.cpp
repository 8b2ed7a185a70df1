#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include "gui/shell/finance_navigation.h"

namespace {

const QStringList EmployeePages{"Checkout", "products", "stock", "sales", "M-Pesa payment requests",
                                "customers", "shifts", "Sync", "Account"};

}  // namespace

class FinanceNavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { NavigationGroupMemory::shared().clear(); }

    void entriesShowTitlesAndMarkCurrentPage()
    {
        FinanceNavigation navigation(EmployeePages, "sales");
        navigation.resize(248, 700);
        navigation.show();
        for (const QString &key : EmployeePages) {
            QAbstractButton *entry = navigation.entryButton(key);
            QVERIFY2(entry, qPrintable(key));
            QCOMPARE(entry->accessibleName(), label(key));
            QCOMPARE(entry->property("current").toBool(), key == QLatin1String("sales"));
        }
        QCOMPARE(navigation.entryButton("M-Pesa payment requests")->text(),
                 QStringLiteral("M Pesa Payment Requests"));
        QCOMPARE(navigation.groupButton("Sales & customers")->accessibleName(),
                 QStringLiteral("Sales & customers"));
        QVERIFY(navigation.isGroupExpanded("Sales & customers"));
        QVERIFY(!navigation.isGroupExpanded("Inventory"));
        QVERIFY(navigation.entryButton("customers")->isVisible());
        QVERIFY(!navigation.entryButton("stock")->isVisible());

        navigation.setCurrent("Checkout");
        QVERIFY(navigation.entryButton("Checkout")->property("current").toBool());
        QVERIFY(!navigation.entryButton("sales")->property("current").toBool());
    }

    void pickingAnEntryReportsItsKey()
    {
        QStringList picked;
        FinanceNavigation navigation(EmployeePages, "Checkout", label,
                                     [&picked](const QString &key) { picked << key; });
        QSignalSpy selected(&navigation, &FinanceNavigation::pageSelected);
        navigation.resize(248, 700);
        navigation.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigation));

        QTest::mouseClick(navigation.entryButton("Checkout"), Qt::LeftButton);
        QTest::mouseClick(navigation.groupButton("Administration"), Qt::LeftButton);
        QTest::mouseClick(navigation.entryButton("Sync"), Qt::LeftButton);
        QCOMPARE(picked, (QStringList{"Checkout", "Sync"}));
        QCOMPARE(selected.count(), 2);
        // The navigation leaves marking the new page to the shell.
        QVERIFY(navigation.entryButton("Checkout")->property("current").toBool());
    }

    void groupStateSurvivesNewPagesAndIsRemembered()
    {
        FinanceNavigation navigation(EmployeePages, "refunds");
        navigation.show();
        QVERIFY(!navigation.isGroupExpanded("Inventory"));
        navigation.groupButton("Administration")->click();
        QVERIFY(navigation.isGroupExpanded("Administration"));
        QVERIFY(navigation.entryButton("Sync")->isVisible());

        // A refresh brings another list while the panel stays: groups keep their state.
        navigation.setPages(EmployeePages + QStringList{"Wines & spirits"}, "stock");
        QVERIFY(!navigation.isGroupExpanded("Inventory"));
        QVERIFY(navigation.isGroupExpanded("Administration"));
        QVERIFY(navigation.entryButton("Wines & spirits"));

        // A new panel (the drawer opened again) follows the current page and the user's choices.
        FinanceNavigation drawer(EmployeePages, "stock");
        QVERIFY(drawer.isGroupExpanded("Inventory"));
        QVERIFY(drawer.isGroupExpanded("Administration"));
        QVERIFY(!drawer.isGroupExpanded("Sales & customers"));
    }
};

QTEST_MAIN(FinanceNavigationTest)
#include "tst_finance_navigation.moc"
