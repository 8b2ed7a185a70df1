/*
 * Drives the desk and the till through one shell by pressing their buttons, then compares what the
 * pages show with what the platform has recorded. Each test calls start(), which builds the
 * fixture, the print fake's registration and the shell in that order, and then opens the desk. The
 * helpers wait for the desk to be loaded, find an order by its reference and scroll its card into
 * view before anything is pressed. The shell swaps pages and the desk reloads its orders, so
 * pages, cards and tiles are looked up afresh after a change instead of being kept. cleanup()
 * takes the shell and the fixture down again, so each test starts from newly started data.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/hospitality/dining_desk.h"
#include "base/hospitality/dining_order_form.h"
#include "base/platform/platform.h"
#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/hospitality/dining_create_dialog.h"
#include "gui/hospitality/dining_table_tile.h"
#include "gui/hospitality/hospitality_desk_page.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/virtual_card_list.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/till_fixture.h"
#include "support/gui/records_dialogs.h"
#include "support/gui/till_probe.h"
#include "support/receipt_fakes.h"

using records_dialogs::named;

// The "Tables & kitchen" page in the running shell of the cafe: an order billed at the till in
// two bills, each time back at the desk with the order's unpaid quantities and receipts, also
// with the local engine, whose queue replays the sales to the platform; a new order taken with
// its menu choices; status, table and waiter changes; the table grid; the kitchen documents.
class HospitalityDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    // Holds a pointer to the fixture's session, so it must be destroyed before m_till. Its place
    // after m_till gives that order to the destructor too.
    std::unique_ptr<Shell> m_shell;
    // One fake serves the whole class and is registered by address, so its recorded jobs would run
    // on from test to test if cleanup() did not clear them.
    receipt_fakes::FakePrintService m_printer;

    // Valid only between start() and cleanup(), while the fixture exists.
    Session &session() { return m_till->session(); }

    // The cafe's administrator in the shell, with a shift open in Lakeside (opened on the till,
    // so that with the engine the engine records it) unless told otherwise.
    bool start(bool withEngine, bool withShift = true)
    {
        m_till = std::make_unique<TillFixture>();
        const bool started =
            withEngine ? m_till->startWithEngine(false, QStringLiteral("admin"), QStringLiteral("admin123"),
                                                 QStringLiteral("Lakeside Cafe"))
                       : m_till->start(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe"));
        // The test macros return without a value and cannot be used in a function that returns
        // bool, so the reason is logged here and the caller's QVERIFY fails.
        if (!started) {
            qWarning("%s", qPrintable(m_till->failure()));
            return false;
        }
        // The fixture's own platform prints and shares through the fake.
        platform::registry().registerPrintService(&m_printer);
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 900);
        m_shell->show();
        // Without a shift the shell is left as it came up, and the test opens the desk itself.
        if (!withShift)
            return true;
        m_shell->openPage(QStringLiteral("Checkout"));
        if (!till())
            return false;
        QTest::mouseClick(till()->cartPanel()->openShiftButton(), Qt::LeftButton);
        // Waits for the session to have the shift, not for the page to look right, because billing
        // depends on the session.
        return QTest::qWaitFor([this] { return session().shift().has_value(); }, 10000);
    }
    HospitalityDeskPage *desk()
    {
        // The cast gives null when another page is shown, so a result from desk() or till() also
        // tells which page is on screen; bill() relies on this to notice the change of page.
        return m_shell->workspace() ? qobject_cast<HospitalityDeskPage *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    CheckoutPage *till()
    {
        return m_shell->workspace() ? qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    // The desk, loaded.
    HospitalityDeskPage *loadedDesk()
    {
        // Not loading is not enough by itself: it also holds for a desk that has yet to begin its
        // first load. The generation above 0 rules that out.
        if (!QTest::qWaitFor([this] { return desk() && desk()->desk().generation() > 0 && !desk()->desk().loading(); }, 10000))
            return nullptr;
        return desk();
    }
    int rowOf(HospitalityDeskPage *page, const QString &reference)
    {
        // The position in orders() is also the row in the card list, so the result can go straight
        // to scrollToRow() and cardAt(). It holds only until the next reload, and -1 means that
        // the order is not in the list shown.
        const Json &orders = page->desk().orders();
        for (std::size_t i = 0; i < orders.size(); ++i) {
            if (json::textAt(orders.at(i), "reference") == reference)
                return int(i);
        }
        return -1;
    }
    static QPushButton *button(QWidget *within, const QString &text)
    {
        // Matches the whole accessible name at any depth and returns the first hit, or null.
        // Search within one card or dialog, since the cards of other orders have buttons of the
        // same name.
        for (QPushButton *candidate : within->findChildren<QPushButton *>()) {
            if (candidate->accessibleName() == text)
                return candidate;
        }
        return nullptr;
    }
    // The card of an order of the list shown, scrolled into view.
    QWidget *orderCard(const QString &reference)
    {
        HospitalityDeskPage *page = loadedDesk();
        const int row = page ? rowOf(page, reference) : -1;
        if (row < 0)
            return nullptr;
        page->ordersList()->scrollToRow(row);
        QWidget *card = nullptr;
        // The card may not exist until the list has scrolled, so cardAt() is polled for up to five
        // seconds and the last answer is kept in card. Ask again after a reload instead of keeping
        // the pointer.
        return QTest::qWaitFor([&] { return (card = page->ordersList()->cardAt(row)) != nullptr; }, 5000) ? card : nullptr;
    }
    // Shows the orders of a status filter ("" for the active ones).
    bool showOrders(const QString &filter)
    {
        HospitalityDeskPage *page = loadedDesk();
        if (!page)
            return false;
        const int index = page->statusChoice()->findData(filter);
        page->statusChoice()->setCurrentIndex(index);
        // A combo box emits activated() only for a user's choice, not for setCurrentIndex(), so
        // the signal has to be sent by hand for the page to act on the new filter.
        emit page->statusChoice()->activated(index);
        // The filter is compared as well, so that the list loaded before the change is not taken
        // for the new one.
        return QTest::qWaitFor([&] { return (page = loadedDesk()) && page->desk().statusFilter() == filter; }, 10000);
    }
    static QStringList buttonTexts(QWidget *within)
    {
        QStringList texts;
        // Names every button, in order, for counting them and for failure messages that show what
        // the card did offer.
        for (QPushButton *candidate : within->findChildren<QPushButton *>())
            texts << candidate->accessibleName();
        return texts;
    }
    static SheetDialog *openDialog(const QString &title)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<SheetDialog *>(widget);
            // Visibility matters: a dialog that was closed but not yet deleted is still among the
            // application's widgets. It also lets the tests use a null result as proof that the
            // dialog has closed.
            if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        }
        return nullptr;
    }
    // Bills the order through its card: the quantities typed into the bill dialog's entries in
    // order, then "Open checkout" and "Complete sale"; back at the desk afterwards.
    bool bill(const QString &reference, const QStringList &quantities)
    {
        if (!chooseBill(reference, quantities))
            return false;
        // The hand-over has to be at the till before the sale is completed; the page alone could
        // be shown without the order's lines.
        if (!QTest::qWaitFor([this] { return till() && till()->till().handOver(); }, 5000))
            return false;
        till_probe::clickComplete(till());
        // Success means only that the shell came back to the desk. Callers check on the platform
        // what was billed.
        return QTest::qWaitFor([this] { return desk() != nullptr; }, 15000);
    }
    // The order's bill dialog, filled in and confirmed with "Open checkout".
    bool chooseBill(const QString &reference, const QStringList &quantities)
    {
        HospitalityDeskPage *page = loadedDesk();
        const int row = page ? rowOf(page, reference) : -1;
        if (row < 0)
            return false;
        page->ordersList()->scrollToRow(row);
        if (!QTest::qWaitFor([&] { return page->ordersList()->cardAt(row) != nullptr; }, 5000))
            return false;
        QPushButton *billButton = button(page->ordersList()->cardAt(row), QStringLiteral("Bill / split bill"));
        if (!billButton)
            return false;
        billButton->click();
        SheetDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = openDialog(QStringLiteral("Select items for this bill"))); }, 5000))
            return false;
        const QList<QLineEdit *> entries = dialog->findChildren<QLineEdit *>();
        // One text is needed for each entry, so a bill that groups the order's lines differently
        // from what the test expects stops here instead of putting quantities on the wrong items.
        if (entries.size() != quantities.size())
            return false;
        for (int i = 0; i < entries.size(); ++i) {
            // Selecting the text first makes the typed quantity replace what the entry holds
            // instead of being added to it.
            entries.at(i)->selectAll();
            QTest::keyClicks(entries.at(i), quantities.at(i));
        }
        button(dialog, QStringLiteral("Open checkout"))->click();
        return true;
    }
    Json cloudOrder(const QString &reference)
    {
        // The orders are asked for one status at a time, so an order is found wherever it has
        // moved to. The result is a copy taken at that moment: call again to see a change, as the
        // polling checks do. An unknown reference gives a null value.
        for (const char *status : {"kitchen", "preparing", "ready", "served", "billed", "cancelled"}) {
            const Json page = m_till->cloud("GET", QStringLiteral("/api/industry/dining/orders/?status=%1").arg(QLatin1String(status))).json;
            for (const Json &order : json::at(page, "results")) {
                if (json::textAt(order, "reference") == reference)
                    return order;
            }
        }
        return Json();
    }
    static QString unpaid(const Json &order)
    {
        QStringList left;
        // Paid lines stay in the text as 0, so the position shows which line still owes what:
        // "0,1,0.5" is a paid first line, 1 left on the second and 0.5 on the third.
        for (const Json &line : json::at(order, "lines"))
            left << json::textAt(line, "remaining_quantity");
        return left.join(QLatin1Char(','));
    }

    static QStringList descriptions(const Json &order)
    {
        QStringList shown;
        for (const Json &line : json::at(order, "lines"))
            shown << json::textAt(line, "description");
        return shown;
    }
    QList<DiningTableTile *> tiles()
    {
        return desk() ? desk()->tablesGrid()->findChildren<DiningTableTile *>() : QList<DiningTableTile *>();
    }
    static bool showsText(QWidget *within, const QString &text)
    {
        // Looks for the text inside longer labels too, so a name is found within a line that says
        // more.
        for (QLabel *label : within->findChildren<QLabel *>()) {
            if (label->text().contains(text))
                return true;
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    void cleanup()
    {
        // A sale may still be finishing when the test's last check passes, and it uses the session
        // that is about to go. The fixture is missing if start() was never reached.
        if (m_till)
            QTRY_VERIFY(!session().checkoutBusy());
        SearchableRecordPicker::setAnswerer({});
        m_printer.jobs.clear();
        // The shell goes first because it points to the fixture's session.
        m_shell.reset();
        m_till.reset();
    }

    void orderIsBilledInTwoBillsBackAtTheDesk()
    {
        // Without the engine the sale goes straight to the platform, so the order can be checked
        // there as soon as the bill is done.
        QVERIFY(start(false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        HospitalityDeskPage *page = loadedDesk();
        QVERIFY(page);
        QVERIFY(page->newOrderButton()->isEnabled());
        QVERIFY(page->menuChoicesButton()->isVisible());

        // Two unpaid lines of Chapati (2 and 1) bill as one entry of 3: 2.5 now, the rest later.
        QVERIFY(bill(QStringLiteral("DO-0004"), {QStringLiteral("2.5"), QStringLiteral("0")}));
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Tables & kitchen"));
        // The shell must let go of the hand-over once the sale is made, or the order would still
        // be waiting to be billed.
        QVERIFY(!m_shell->heldHandOver());
        QCOMPARE(m_till->receipts.size(), 1);
        // The sale names the order by its id; this is what ties the payment to the order on the
        // platform.
        QCOMPARE(json::textAt(m_till->postedSales().last(), "dining_order"), json::textAt(cloudOrder("DO-0004"), "id"));
        // The 2.5 of Chapati fills the lines in order: 2 on the first and 0.5 of the 1 on the
        // third, which leaves 0 and 0.5. The second line was billed at 0 and keeps its 1.
        QCOMPARE(unpaid(cloudOrder(QStringLiteral("DO-0004"))), QStringLiteral("0,1,0.5"));

        page = loadedDesk();
        QVERIFY(page);
        const int row = rowOf(page, QStringLiteral("DO-0004"));
        QVERIFY(row >= 0);
        page->ordersList()->scrollToRow(row);
        QTRY_VERIFY(page->ordersList()->cardAt(row));
        const QStringList shown = buttonTexts(page->ordersList()->cardAt(row));
        // One receipt button for the one bill made so far.
        QVERIFY2(shown.filter(QStringLiteral("Receipt ")).size() == 1, qPrintable(shown.join(QLatin1Char('|'))));

        // The stew's line comes first now: Chapati's unpaid half is on the third line.
        QVERIFY(bill(QStringLiteral("DO-0004"), {QStringLiteral("1"), QStringLiteral("0.5")}));
        const Json order = cloudOrder(QStringLiteral("DO-0004"));
        QCOMPARE(json::textAt(order, "status"), QStringLiteral("billed"));
        // Both part payments stay on the order as bills of their own, and only the second one,
        // which leaves nothing unpaid, turns its status to billed.
        QCOMPARE(json::at(order, "bills").size(), std::size_t(2));
        page = loadedDesk();
        QVERIFY(page);
        QCOMPARE(rowOf(page, QStringLiteral("DO-0004")), -1);  // no longer among the active orders
    }

    void billRefusedByTheShellLeavesTheDesk()
    {
        // No open shift: the shell refuses the hand-over with the desk's words.
        QVERIFY(start(false, false));
        QVERIFY(!session().shift());
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        // chooseBill() is used instead of bill(), which would wait for a till page that must not
        // appear here.
        QVERIFY(chooseBill(QStringLiteral("DO-0005"), {QStringLiteral("1"), QStringLiteral("1")}));
        QTRY_VERIFY(till_probe::messages(m_shell.get()).contains(QStringLiteral("Open a shift in Lakeside before billing this order.")));
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Tables & kitchen"));
        // A refused hand-over must not be kept, or it could turn up at the till later.
        QVERIFY(!m_shell->heldHandOver());
    }

    void billThroughTheEngineReachesTheOrderWhenReplayed()
    {
        QVERIFY(start(true));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        QVERIFY(bill(QStringLiteral("DO-0005"), {QStringLiteral("1"), QStringLiteral("1")}));
        // The customer's receipt does not wait for the platform, which still has the order as
        // ready in the next check.
        QCOMPARE(m_till->receipts.size(), 1);
        // The engine holds the sale until its queue is replayed to the platform.
        QCOMPARE(json::textAt(cloudOrder(QStringLiteral("DO-0005")), "status"), QStringLiteral("ready"));
        // Replays the queue; only now does the platform learn of the sale and close the order.
        QVERIFY(outcomeOf(session().sync()).succeeded());
        const Json order = cloudOrder(QStringLiteral("DO-0005"));
        QCOMPARE(json::textAt(order, "status"), QStringLiteral("billed"));
        // Exactly one bill: the replay must not record the sale twice.
        QCOMPARE(json::at(order, "bills").size(), std::size_t(1));
    }

    void newOrderIsTakenWithItsMenuChoices()
    {
        QVERIFY(start(false, false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        HospitalityDeskPage *page = loadedDesk();
        QVERIFY(page);
        QString burger;
        for (const CompactRecord product : session().products()) {
            if (product.text("name") == QLatin1String("Chicken Burger"))
                burger = product.id();
        }
        QVERIFY(!burger.isEmpty());
        // Answers only the picker labelled "Menu item" and leaves any other without a choice. The
        // id is captured by value, so the answer does not depend on the test's local variable.
        SearchableRecordPicker::setAnswerer([burger](const QString &label, const CompactList &) {
            return label == QLatin1String("Menu item") ? std::optional<QString>(burger) : std::nullopt;
        });

        page->newOrderButton()->click();
        DiningCreateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<DiningCreateDialog *>(openDialog(QStringLiteral("New table / takeaway order")))) &&
                    dialog->ready());
        dialog->branchChoice()->setCurrentIndex(0);
        emit dialog->branchChoice()->activated(0);
        // The waiters are loaded for the chosen branch, so the branch comes first and the list
        // must have arrived before one is picked.
        QTRY_VERIFY(!dialog->form().waitersLoading() && dialog->waiterChoice()->count() > 0);
        dialog->tableChoice()->setCurrentIndex(0);
        emit dialog->tableChoice()->activated(0);
        dialog->waiterChoice()->setCurrentIndex(0);
        emit dialog->waiterChoice()->activated(0);
        dialog->lineCards().first()->findChild<SearchableRecordPicker *>()->button()->click();

        // The burger's active groups offer their options by their labels; the inactive one none.
        QCheckBox *hot = nullptr;
        QTRY_VERIFY((hot = named<QCheckBox>(dialog, QStringLiteral("Hot"))));
        // "Brown bun" belongs to the inactive group. It is checked only after "Hot" has appeared,
        // since before that no option would be there at all.
        QVERIFY(!named<QCheckBox>(dialog, QStringLiteral("Brown bun")));
        hot->click();
        named<QCheckBox>(dialog, QStringLiteral("Chips"))->click();
        QTRY_VERIFY(dialog->mainButton()->isEnabled());
        // Read while the dialog is open; its fields are not to be relied on after the main button
        // closes it.
        const QString table = dialog->tableChoice()->currentText();
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("New table / takeaway order")));

        // The order goes to the kitchen, the paid side on a line of its own.
        QVERIFY(showOrders(QStringLiteral("kitchen")));
        const Json &orders = loadedDesk()->desk().orders();
        auto made = std::find_if(orders.begin(), orders.end(), [](const Json &order) {
            return json::textAt(order, "reference") == QLatin1String("DO-0009");
        });
        QVERIFY(made != orders.end());
        QCOMPARE(json::textAt(*made, "table_name"), table);
        // Both choices are named on the burger's line, but only Chips costs extra, so it alone
        // gets a second line.
        QCOMPARE(descriptions(*made), QStringList({QStringLiteral("Chicken Burger (Hot, Chips)"),
                                                   QStringLiteral("Chips (extra for Chicken Burger)")}));
        // One click sends one order, with no second request.
        QCOMPARE(m_till->platform().postedBodies(QStringLiteral("/api/industry/dining/orders/")).size(), 1);
    }

    void statusButtonsMoveOrdersOn_data()
    {
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("reason");
        // The empty reason also tells the test that the dialog must not ask for one.
        QTest::newRow("kitchen to preparing") << QStringLiteral("DO-0001") << QStringLiteral("preparing") << QString();
        QTest::newRow("cancelled with a reason") << QStringLiteral("DO-0002") << QStringLiteral("cancelled")
                                                 << QStringLiteral("Customer left");
    }
    void statusButtonsMoveOrdersOn()
    {
        QFETCH(QString, reference);
        QFETCH(QString, status);
        QFETCH(QString, reason);
        QVERIFY(start(false, false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        QVERIFY(showOrders(QStringLiteral("kitchen")));
        QWidget *card = orderCard(reference);
        QVERIFY(card);
        // The buttons carry the status itself as their name, so the value from the table finds the
        // button as well as the expected result.
        QPushButton *pressed = button(card, status);
        QVERIFY2(pressed, qPrintable(buttonTexts(card).join(QLatin1Char('|'))));
        pressed->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("Mark order %1?").arg(status))));
        QLineEdit *reasonField = named<QLineEdit>(dialog, QStringLiteral("Cancellation reason"));
        // The field must be there for the cancelled row and absent for the preparing row.
        QCOMPARE(reasonField != nullptr, !reason.isEmpty());
        if (reasonField)
            QTest::keyClicks(reasonField, reason);
        button(dialog, QStringLiteral("Confirm"))->click();

        // The kitchen queue reloads without the order, which has moved on.
        QTRY_VERIFY(loadedDesk() && rowOf(loadedDesk(), reference) < 0);
        QCOMPARE(json::textAt(cloudOrder(reference), "status"), status);
        const QStringList sent =
            m_till->platform().postedBodies(QStringLiteral("/api/industry/dining/orders/%1/").arg(json::textAt(cloudOrder(reference), "id")));
        QCOMPARE(sent.size(), 1);
        // Any text contains an empty reason, so this check has force only in the cancelled row,
        // where "Customer left" must have been sent.
        QVERIFY2(sent.first().contains(reason), qPrintable(sent.first()));
    }

    void tableAndWaiterChangesReachTheOrder()
    {
        QVERIFY(start(false, false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        // A copy from before the changes, against which the offered tables and the new waiter are
        // compared.
        const Json before = cloudOrder(QStringLiteral("DO-0003"));

        // "Move table": the dialog closes first, then the move is sent and the list reloads.
        button(orderCard(QStringLiteral("DO-0003")), QStringLiteral("Move table"))->click();
        SheetDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("Move order to another table"))));
        QComboBox *tables = named<QComboBox>(dialog, QStringLiteral("Destination table"));
        QVERIFY(tables && tables->count() > 0);
        QVERIFY(tables->findData(json::textAt(before, "table")) < 0);  // not the table it is at
        tables->setCurrentIndex(tables->count() - 1);
        // The id is taken now because the dialog closes before the move is sent, and the combo box
        // goes with it.
        const QString destination = tables->currentData().toString();
        QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("Reason")), QStringLiteral("Window seat"));
        button(dialog, QStringLiteral("Move table"))->click();
        // Each poll asks the platform again, so this waits for the move to be recorded, not just
        // for the dialog to close.
        QTRY_COMPARE(json::textAt(cloudOrder(QStringLiteral("DO-0003")), "table"), destination);

        // "Assign waiter" offers the other waiter of the branch.
        QTRY_VERIFY(loadedDesk() && !loadedDesk()->desk().loading());
        button(orderCard(QStringLiteral("DO-0003")), QStringLiteral("Assign waiter"))->click();
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("Transfer waiter responsibility"))));
        QComboBox *waiters = named<QComboBox>(dialog, QStringLiteral("New waiter"));
        QVERIFY(waiters);
        QCOMPARE(waiters->count(), 1);
        // The dialog is gone once the change is sent: keep the chosen waiter's id, not the combo box.
        const QString waiter = waiters->itemData(0).toString();
        QVERIFY(waiter != json::textAt(before, "waiter"));
        waiters->setCurrentIndex(0);
        button(dialog, QStringLiteral("Assign waiter"))->click();
        QTRY_COMPARE(json::textAt(cloudOrder(QStringLiteral("DO-0003")), "waiter"), waiter);
        // The platform has the new waiter already; this waits for the desk to reload and show the
        // name on the card.
        QTRY_VERIFY(loadedDesk() && showsText(orderCard(QStringLiteral("DO-0003")),
                                              json::textAt(cloudOrder(QStringLiteral("DO-0003")), "waiter_name")));
    }

    void tableGridClosesAndAddsTables()
    {
        QVERIFY(start(false, false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        HospitalityDeskPage *page = loadedDesk();
        QVERIFY(page);
        page->toggleButton()->click();
        QTRY_VERIFY(page->tablesGrid()->isVisible());
        QCOMPARE(page->toggleButton()->accessibleName(), QStringLiteral("Orders"));
        QCOMPARE(tiles().size(), 10);

        // An administrator closes an open table from its tile.
        DiningTableTile *open = nullptr;
        for (DiningTableTile *tile : tiles()) {
            // A tile can be without this button, so it is checked before its name is read. With
            // several open tables the last one is taken; which one does not matter.
            if (tile->availabilityButton() && tile->availabilityButton()->accessibleName() == QLatin1String("Close table"))
                open = tile;
        }
        QVERIFY(open);
        // Counted before the click, so the test does not depend on how many tables are closed to
        // begin with.
        const int closedBefore = int(std::count_if(page->desk().tables().begin(), page->desk().tables().end(),
                                                   [](const Json &table) { return json::at(table, "active") == Json(false); }));
        open->availabilityButton()->click();
        // Waits for the reload to end and for exactly one more closed table than before; a count
        // taken during loading could still be the old one.
        QTRY_VERIFY(!page->desk().loading() &&
                    std::count_if(page->desk().tables().begin(), page->desk().tables().end(), [](const Json &table) {
                        return json::at(table, "active") == Json(false);
                    }) == closedBefore + 1);

        // "Add table" makes a table in the chosen branch, shown in the grid.
        page->addTableButton()->click();
        DeskWriteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = qobject_cast<DeskWriteDialog *>(openDialog(QStringLiteral("Add dining table")))));
        QComboBox *branch = named<QComboBox>(dialog, QStringLiteral("Branch"));
        branch->setCurrentIndex(0);
        emit branch->activated(0);
        QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("Table name / number")), QStringLiteral("Terrace 1"));
        // Selecting first lets the 6 replace a number already in the field; otherwise it would be
        // typed next to it.
        named<QLineEdit>(dialog, QStringLiteral("Seats"))->selectAll();
        QTest::keyClicks(named<QLineEdit>(dialog, QStringLiteral("Seats")), QStringLiteral("6"));
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("Add dining table")));
        // The 10 tiles from before and the new one. The closed table keeps its tile, so closing
        // does not lower the count.
        QTRY_COMPARE(tiles().size(), 11);
        // Fetched again, since the tiles from before the reload may have been replaced.
        const QList<DiningTableTile *> shown = tiles();
        QVERIFY(std::any_of(shown.begin(), shown.end(), [](DiningTableTile *tile) { return showsText(tile, QStringLiteral("Terrace 1")); }));
        QCOMPARE(m_till->platform().postedBodies(QStringLiteral("/api/industry/dining/tables/")).size(), 1);
    }

    void kitchenTicketAndReportAreShared()
    {
        QVERIFY(start(false, false));
        m_shell->openPage(QStringLiteral("Tables & kitchen"));
        button(orderCard(QStringLiteral("DO-0001")), QStringLiteral("Kitchen PDF"))->click();
        QTRY_COMPARE(m_printer.count(QStringLiteral("share")), 1);
        // A PDF document begins with these four characters, so this tells a real document from an
        // empty or failed one.
        QVERIFY(m_printer.jobs.last().pdf.startsWith("%PDF"));
        QVERIFY2(m_printer.jobs.last().name.contains(QStringLiteral("DO-0001")), qPrintable(m_printer.jobs.last().name));
        // The name is used for a file, where a slash would be read as a folder.
        QVERIFY(!m_printer.jobs.last().name.contains(QLatin1Char('/')));
        loadedDesk()->reportButton()->click();
        // The jobs add up within a test: the ticket is the first share and the report the second,
        // so last() below is the report.
        QTRY_COMPARE(m_printer.count(QStringLiteral("share")), 2);
        QVERIFY(m_printer.jobs.last().pdf.startsWith("%PDF"));
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after the
// class because a Q_OBJECT class defined in a source file needs its generated code there.
QTEST_MAIN(HospitalityDeskPageTest)
#include "tst_hospitality_desk_page.moc"
