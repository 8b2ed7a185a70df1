/*
 * Drives the side navigation panel through its entry and group buttons, as a user would, and reads
 * back marking, visibility, geometry and reported keys. Each test builds its own panel from a list
 * of page keys plus the current key; that pair decides which group starts open. Open groups are
 * also kept in NavigationGroupMemory, which outlives a panel, so it is cleared before each test.
 * The last test uses the real page rules and a laid-out window, because its subject is wrapped
 * titles and scrolling.
 */
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QAbstractScrollArea>

#include "gui/shell/finance_navigation.h"

namespace {

// These keys serve both as the page list and for looking entries up, so their mixed spelling and
// case matter. What the user reads comes from label(key).
const QStringList EmployeePages{"Checkout", "products", "stock", "sales", "M-Pesa payment requests",
                                "customers", "shifts", "Sync", "Account"};

}  // namespace

class FinanceNavigationTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The memory is shared by the whole process. Without this, Administration opened in
    // pickingAnEntryReportsItsKey would still be open in the next test, whose click would then
    // close it.
    void init() { NavigationGroupMemory::shared().clear(); }

    void entriesShowTitlesAndMarkCurrentPage()
    {
        // "sales" is chosen because it lies inside a group: the panel has to open that group by
        // itself, while the others stay closed.
        FinanceNavigation navigation(EmployeePages, "sales");
        navigation.resize(248, 700);
        navigation.show();
        for (const QString &key : EmployeePages) {
            QAbstractButton *entry = navigation.entryButton(key);
            QVERIFY2(entry, qPrintable(key));
            QCOMPARE(entry->accessibleName(), label(key));
            QCOMPARE(entry->property("current").toBool(), key == QLatin1String("sales"));
        }
        // The title is derived from the key: the hyphen becomes a space and each word gets a
        // capital. Lookup still takes the untouched key.
        QCOMPARE(navigation.entryButton("M-Pesa payment requests")->text(),
                 QStringLiteral("M Pesa Payment Requests"));
        QCOMPARE(navigation.groupButton("Sales & customers")->accessibleName(),
                 QStringLiteral("Sales & customers"));
        QVERIFY(navigation.isGroupExpanded("Sales & customers"));
        QVERIFY(!navigation.isGroupExpanded("Inventory"));
        QVERIFY(navigation.entryButton("customers")->isVisible());
        // A closed group hides its entries but keeps their buttons, so entryButton("stock") is not
        // null here and can be asked for its visibility.
        QVERIFY(!navigation.entryButton("stock")->isVisible());

        navigation.setCurrent("Checkout");
        QVERIFY(navigation.entryButton("Checkout")->property("current").toBool());
        QVERIFY(!navigation.entryButton("sales")->property("current").toBool());
    }

    void pickingAnEntryReportsItsKey()
    {
        QStringList picked;
        // The two further arguments are the function that makes titles and a callback for picks.
        // The signal spied on below must report the same picks.
        FinanceNavigation navigation(EmployeePages, "Checkout", label,
                                     [&picked](const QString &key) { picked << key; });
        QSignalSpy selected(&navigation, &FinanceNavigation::pageSelected);
        navigation.resize(248, 700);
        navigation.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigation));

        // Checkout is already current, yet pressing it is still reported.
        QTest::mouseClick(navigation.entryButton("Checkout"), Qt::LeftButton);
        // Sync belongs to this group, so the group is opened first to bring the entry on screen.
        // The press on the group itself is not a pick: three clicks give two keys and two signals.
        QTest::mouseClick(navigation.groupButton("Administration"), Qt::LeftButton);
        QTest::mouseClick(navigation.entryButton("Sync"), Qt::LeftButton);
        QCOMPARE(picked, (QStringList{"Checkout", "Sync"}));
        QCOMPARE(selected.count(), 2);
        // The navigation leaves marking the new page to the shell.
        QVERIFY(navigation.entryButton("Checkout")->property("current").toBool());
    }

    void groupStateSurvivesNewPagesAndIsRemembered()
    {
        // "refunds" is not in the list, so no listed page is current and Inventory has no reason
        // to open.
        FinanceNavigation navigation(EmployeePages, "refunds");
        navigation.show();
        QVERIFY(!navigation.isGroupExpanded("Inventory"));
        navigation.groupButton("Administration")->click();
        QVERIFY(navigation.isGroupExpanded("Administration"));
        QVERIFY(navigation.entryButton("Sync")->isVisible());

        // A refresh brings another list while the panel stays: groups keep their state.
        navigation.setPages(EmployeePages + QStringList{"Wines & spirits"}, "stock");
        // "stock" is now current and belongs to Inventory, but setPages leaves the group closed. A
        // new panel with the same current page opens it, as the drawer below shows.
        QVERIFY(!navigation.isGroupExpanded("Inventory"));
        QVERIFY(navigation.isGroupExpanded("Administration"));
        QVERIFY(navigation.entryButton("Wines & spirits"));

        // A new panel (the drawer opened again) follows the current page and the user's choices.
        FinanceNavigation drawer(EmployeePages, "stock");
        QVERIFY(drawer.isGroupExpanded("Inventory"));
        QVERIFY(drawer.isGroupExpanded("Administration"));
        // Neither reason to open applies here: the current page is elsewhere and the user never
        // opened this group.
        QVERIFY(!drawer.isGroupExpanded("Sales & customers"));
    }

    // The current entry is scrolled wholly into view, and every shown entry is as tall as its
    // title needs at the width it got, whether the list scrolls or not: a title on two lines
    // keeps its second line.
    void titlesKeepTheirLines_data()
    {
        // Each row pairs the page that is current with a window height. The short heights force
        // scrolling, the tall one leaves room, and both cases must give wrapped titles their full
        // height.
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("height");
        QTest::newRow("returnables open, list scrolls") << "Returnable containers" << 520;
        QTest::newRow("returnables open, room for all") << "Returnable containers" << 1400;
        QTest::newRow("loyalty open, list scrolls") << "Customer loyalty rewards" << 360;
    }
    void titlesKeepTheirLines()
    {
        QFETCH(QString, current);
        QFETCH(int, height);
        // The fixed top pages and the members of each fixed group together give the full list, so
        // long titles from any group are present.
        QStringList pages = NavigationLayout::fixedTop();
        for (const NavigationGroup &group : NavigationLayout::fixedGroups())
            pages += group.members;
        QWidget panel;
        auto *column = new QVBoxLayout(&panel);
        // The side margins leave the navigation 248 - 14 - 14 = 220 pixels, and titles wrap at
        // that width or less.
        column->setContentsMargins(14, 0, 14, 0);
        // The layout hands the navigation to panel as its child, so it is deleted with panel at
        // the end of the test.
        auto *navigation = new FinanceNavigation(pages, current);
        column->addWidget(navigation);
        panel.resize(248, height);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QVERIFY(navigation->entryButton(current)->isVisible());
        // The current entry is in view whole, both its lines.
        const QAbstractButton *shown = navigation->entryButton(current);
        const QWidget *viewport = navigation->findChild<QAbstractScrollArea *>()->viewport();
        // The entry's rectangle is moved into viewport coordinates before comparing. It is retried
        // because scrolling and layout may settle after the window is exposed.
        QTRY_VERIFY(viewport->rect().contains(QRect(shown->mapTo(viewport, QPoint(0, 0)), shown->size())));
        for (const QString &key : pages) {
            const QAbstractButton *entry = navigation->entryButton(key);
            if (!entry || !entry->isVisible())
                continue;
            // Height is compared with what the entry asks for at its present width, since a
            // narrower entry wraps sooner and needs more. Entries in closed groups were skipped
            // above, as they have no settled size.
            QTRY_VERIFY2(entry->height() >= entry->heightForWidth(entry->width()),
                         qPrintable(QStringLiteral("%1: %2 high, needs %3 at %4 wide").arg(key)
                                        .arg(entry->height()).arg(entry->heightForWidth(entry->width()))
                                        .arg(entry->width())));
        }
    }
};

QTEST_MAIN(FinanceNavigationTest)
#include "tst_finance_navigation.moc"
