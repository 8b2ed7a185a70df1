/*
 * Drives the cafe's shell the way a user would and checks what comes of it. Before each test a new
 * till fixture is started and a new Shell is built on its session; the test opens a page by its
 * key, clicks and types in its widgets, then reads the page's desk object, the session's stock,
 * the posted requests or the fake printer's jobs. Pages reload asynchronously, so tests wait until
 * the desk is no longer busy and look their cards up again afterwards. Record pickers and the date
 * range picker are answered through static hooks, which outlive a test and are therefore cleared
 * in cleanup().
 */
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "base/hospitality/accommodation_desk.h"
#include "base/hospitality/production_desk.h"
#include "base/hospitality/recipe_form.h"
#include "base/platform/platform.h"
#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_cart_panel.h"
#include "gui/hospitality/accommodation_desk_page.h"
#include "gui/hospitality/production_desk_page.h"
#include "gui/hospitality/production_dialogs.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/records/date_pickers.h"
#include "gui/records/sheet_dialog.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/record_picker_choice.h"
#include "support/gui/till_fixture.h"
#include "support/gui/records_dialogs.h"
#include "support/gui/till_probe.h"
#include "support/receipt_fakes.h"

using records_dialogs::named;
using records_dialogs::type;

// The rooms and production pages in the running shell of the cafe: a stay reserved, paid at the
// till, checked in and out; rooms registered and made ready; statements and schedules printed at
// their own page size; a recipe revised and a production run recorded, after which the till's
// stock shows it; older batches loaded on request.
class RoomsAndProductionPagesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    // Works on the session owned by m_till, so it is declared after it and must be destroyed
    // before it.
    std::unique_ptr<Shell> m_shell;
    // Registered by address in init(), so this one object serves the whole run and its job list
    // has to be emptied between tests.
    receipt_fakes::FakePrintService m_printer;

    // Valid only between init() and cleanup(), since m_till is null outside them.
    Session &session() { return m_till->session(); }

    // Gives null when there is no workspace yet or when the current page is of another type, so a
    // test can poll it while the shell is still changing pages.
    template <typename Page>
    Page *page()
    {
        return m_shell->workspace() ? qobject_cast<Page *>(m_shell->workspace()->currentPage()) : nullptr;
    }
    // Matches the accessible name exactly and skips hidden buttons. Null therefore means that the
    // user is not offered the action, which the tests also use to check that a button is gone. A
    // caller that clicks the result directly relies on the button being there.
    static QPushButton *button(QWidget *within, const QString &text)
    {
        for (QPushButton *candidate : within->findChildren<QPushButton *>()) {
            if (candidate->accessibleName() == text && candidate->isVisible())
                return candidate;
        }
        return nullptr;
    }
    // Searches every widget of the application, because a dialog is a window of its own and need
    // not be found below the page. A closed dialog can exist for a while before it is deleted, so
    // only visible ones count.
    static DeskWriteDialog *openDialog(const QString &title)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<DeskWriteDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        }
        return nullptr;
    }
    // The card of the list whose title starts with the text.
    static QWidget *card(DeskListView *list, const QString &title)
    {
        // Room cards are looked up with the separator included: "Lake View 5 · " cannot match a
        // room called "Lake View 50". Where several cards match, the first in list order is
        // returned.
        for (QWidget *candidate : list->cards()) {
            if (candidate->accessibleName().startsWith(title))
                return candidate;
        }
        return nullptr;
    }
    // Presses a card's button and confirms the form it opens with its main button.
    bool confirmForm(QWidget *card, const QString &action, const QString &title)
    {
        // A null card is accepted, so callers can pass the result of card() straight in and get
        // false instead of a crash.
        QPushButton *pressed = card ? button(card, action) : nullptr;
        if (!pressed)
            return false;
        pressed->click();
        DeskWriteDialog *dialog = nullptr;
        // The lambda stores the dialog as well as testing it, so the pointer is set once the wait
        // succeeds.
        if (!QTest::qWaitFor([&] { return (dialog = openDialog(title)); }, 5000))
            return false;
        dialog->mainButton()->click();
        // Success means that the dialog has gone. A form that is still open after ten seconds, for
        // instance because it was not accepted, gives false.
        return QTest::qWaitFor([&] { return !openDialog(title); }, 10000);
    }
    static void choose(QComboBox *box, int index)
    {
        // Qt sends activated() only when a user picks an entry, not when the index is set from
        // code. Both steps are needed for slots connected to that signal to run.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    QString productId(const QString &name)
    {
        // The name must match exactly. An unknown name gives an empty string, which some tests
        // check before they go on.
        for (const CompactRecord product : session().products()) {
            if (product.text("name") == name)
                return product.id();
        }
        return QString();
    }
    // The counterpart of openDialog() for sheets, such as the branch chooser that comes before the
    // room schedule.
    static SheetDialog *openSheet(const QString &title)
    {
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *dialog = qobject_cast<SheetDialog *>(widget);
            if (dialog && dialog->isVisible() && dialog->windowTitle() == title)
                return dialog;
        }
        return nullptr;
    }
    // Goes from the product's name to its id, then to the stock row that has both this id and the
    // session's current branch. The quantity comes back as text, and is empty when there is no
    // such row. A branch must be set, because it is dereferenced.
    QString stockHere(const QString &productName)
    {
        const QString id = productId(productName);
        for (const CompactRecord row : session().stock()) {
            if (row.text("product") == id && row.text("branch") == *session().branch())
                return row.text("quantity");
        }
        return QString();
    }

private Q_SLOTS:
    // Runs once before the first test, so the pages are registered a single time although each
    // test builds its own Shell.
    void initTestCase() { registerApplicationPages(pageRegistry()); }
    // Runs before each test. The session must be signed in and the shift open before the Shell is
    // built on it.
    void init()
    {
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe")),
                 qPrintable(m_till->failure()));
        QVERIFY(m_till->openShift());
        // The fixture's own platform prints and shares through the fake.
        platform::registry().registerPrintService(&m_printer);
        // The Shell keeps working on the fixture's session, so the fixture has to be started
        // first.
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 900);
        // Qt reports a widget as visible only once its window is shown, and the lookup helpers
        // skip hidden widgets, so without this they would find nothing.
        m_shell->show();
    }
    // Runs after each test. It first waits for a checkout still under way, so that the session is
    // not destroyed in the middle of it.
    void cleanup()
    {
        QTRY_VERIFY(!session().checkoutBusy());
        // These answers are static. Left in place, they would reply to pickers opened by the next
        // test.
        date_pickers_seam::setRangeAnswer({});
        SearchableRecordPicker::setAnswerer({});
        m_printer.jobs.clear();
        // The Shell goes before the till, because the till owns the session that the Shell uses.
        m_shell.reset();
        m_till.reset();
    }

    // Follows one stay through its whole life: reserved, paid, checked in, checked out. Each stage
    // waits for the desk to reload, since the next button appears only on the refreshed card.
    void stayIsReservedPaidAndCheckedOut()
    {
        m_shell->openPage(QStringLiteral("Rooms & accommodation"));
        AccommodationDeskPage *desk = page<AccommodationDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && desk->desk().generation() > 0);

        // "Find room & reserve": Lake View 5 is free from today for two nights.
        const QDate today = QDate::currentDate();
        // Answers only when the picker is opened with exactly these bounds, today up to 1096 days
        // ahead. With other bounds no dates are chosen, and the test stops at the wait for the
        // availability button.
        date_pickers_seam::setRangeAnswer([today](QDate first, QDate last, std::optional<DateRange>) {
            return first == today && last == today.addDays(1096) ? std::optional<DateRange>({today, today.addDays(2)})
                                                                 : std::nullopt;
        });
        const QString guestId = session().customers()[0].id();
        // Gives the same guest whatever title or list the picker passes, so the session needs at
        // least one customer.
        SearchableRecordPicker::setAnswerer([guestId](const QString &, const CompactList &) { return std::optional<QString>(guestId); });
        desk->reserveButton()->click();
        DeskWriteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("Find room & reserve"))));
        // Takes the first combo box in the dialog, so the branch choice has to come before any
        // other.
        auto *branch = dialog->findChild<QComboBox *>();
        branch->setCurrentIndex(0);
        emit branch->activated(0);
        dialog->findChild<SearchableRecordPicker *>()->button()->click();
        button(dialog, QStringLiteral("Choose arrival and departure dates"))->click();
        // Waits first, because button() gives null until the dates are set and the next line
        // clicks its result.
        QTRY_VERIFY(button(dialog, QStringLiteral("Check room availability")));
        button(dialog, QStringLiteral("Check room availability"))->click();
        QComboBox *rooms = nullptr;
        // The room list may appear later than the click, so the lookup is repeated until a visible
        // box with this name is found, and the pointer is stored on the way.
        QTRY_VERIFY((rooms = [&]() -> QComboBox * {
            for (QComboBox *box : dialog->findChildren<QComboBox *>()) {
                if (box->accessibleName() == QLatin1String("Available room / nightly rate") && box->isVisible())
                    return box;
            }
            return nullptr;
        }()));
        // The whole text has to match, so this checks the nightly rate as well as the room.
        // findText() gives -1 when the room is not offered.
        const int free = rooms->findText(QStringLiteral("Lake View 5 · 6500.00 / night"));
        QVERIFY(free >= 0);
        rooms->setCurrentIndex(free);
        emit rooms->activated(free);
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("Find room & reserve")));

        // The new stay is listed first (newest first): pay it at the till and come back.
        QTRY_VERIFY(!desk->desk().busy() && card(desk->list(), QStringLiteral("Lake View 5 · ")));
        QWidget *stay = card(desk->list(), QStringLiteral("Lake View 5 · "));
        button(stay, QStringLiteral("Take payment"))->click();
        // Two things are awaited: the checkout page being current, and its till having taken over
        // the stay to be paid.
        QTRY_VERIFY(page<CheckoutPage>() && page<CheckoutPage>()->till().handOver());
        // Two nights at 6500.00 make 13000.00.
        QCOMPARE(page<CheckoutPage>()->till().total().toFixed(2), QStringLiteral("13000.00"));
        till_probe::clickComplete(page<CheckoutPage>());
        // Nothing here navigates back; the shell has to return to the rooms page by itself once
        // the sale is complete.
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Rooms & accommodation"));
        // The desk is fetched again on each poll, because the page pointer from before the
        // checkout may no longer be valid.
        QTRY_VERIFY((desk = page<AccommodationDeskPage>()) && !desk->desk().busy() && desk->desk().generation() > 0);
        stay = card(desk->list(), QStringLiteral("Lake View 5 · "));
        QVERIFY(stay);
        // A paid stay must offer neither another payment nor a cancellation, although checking in
        // is still possible.
        QVERIFY(!button(stay, QStringLiteral("Take payment")));
        QVERIFY(!button(stay, QStringLiteral("Cancel reservation")));

        QVERIFY(confirmForm(stay, QStringLiteral("Check in"), QStringLiteral("Check guest in")));
        // The card is looked up anew on each poll, because a reload may replace the widgets and
        // leave the old pointer dangling.
        QTRY_VERIFY(!desk->desk().busy() && (stay = card(desk->list(), QStringLiteral("Lake View 5 · "))) &&
                    button(stay, QStringLiteral("Check out")));
        QVERIFY(confirmForm(stay, QStringLiteral("Check out"), QStringLiteral("Check guest out")));
        // Record 0 is this stay, since the newest comes first. The room name below confirms that,
        // and the balance shows that the payment was booked against it.
        QTRY_COMPARE(json::textAt(desk->desk().records().at(0), "status"), QStringLiteral("checked_out"));
        QCOMPARE(json::textAt(desk->desk().records().at(0), "room_name"), QStringLiteral("Lake View 5"));
        QCOMPARE(json::textAt(desk->desk().records().at(0), "balance"), QStringLiteral("0.00"));
    }

    // Records a double run of Chapati and follows the result into the session's stock and the
    // batches tab.
    void recordedRunShowsInTheTillsStock()
    {
        m_shell->openPage(QStringLiteral("Production"));
        ProductionDeskPage *desk = page<ProductionDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && !desk->desk().recipes().empty());
        // Read before the run, because the final check is on the difference and not on a fixed
        // quantity.
        const QString before = stockHere(QStringLiteral("Chapati"));
        QWidget *recipe = card(desk->list(), QStringLiteral("Chapati"));
        QVERIFY(recipe);
        button(recipe, QStringLiteral("Record production"))->click();
        ProductionRunDialog *dialog = nullptr;
        // The cast also checks the dialog's type: another dialog under the same title would not be
        // accepted.
        QTRY_VERIFY((dialog = qobject_cast<ProductionRunDialog *>(openDialog(QStringLiteral("Produce Chapati")))));
        QTRY_COMPARE(dialog->branchChoice()->currentIndex(), 0);  // the one branch that produces
        // Selecting the content first makes the typed 2 replace the multiplier instead of being
        // added to it.
        dialog->multiplierField()->selectAll();
        QTest::keyClicks(dialog->multiplierField(), QStringLiteral("2"));
        // The actual quantity follows the multiplier: with 2 it shows 24, which is 12 for a single
        // run.
        QCOMPARE(dialog->actualField()->text(), QStringLiteral("24"));
        QVERIFY(!dialog->batchField());  // Chapati is not batch-tracked
        // Remembered before confirming, so that the later wait can tell a real reload from a desk
        // that simply has not started one yet.
        const int shown = desk->desk().generation();
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("Produce Chapati")));
        // Quantities are compared as decimals, so a different number of trailing zeros does not
        // matter.
        QTRY_COMPARE(Decimal::parse(stockHere(QStringLiteral("Chapati"))), Decimal::parse(before) + Decimal(24));
        // The desk reloads once the Session's refresh is over.
        QTRY_VERIFY(!desk->desk().busy() && desk->desk().generation() > shown);
        QVERIFY(desk->desk().error().isEmpty());
        desk->batchesTab()->click();
        QVERIFY(card(desk->list(), QStringLiteral("Chapati")));
    }

    // Covers the rooms tab: its own controls, a housekeeping change and the registration of a
    // room.
    void roomsAreRegisteredAndMadeReady()
    {
        m_shell->openPage(QStringLiteral("Rooms & accommodation"));
        AccommodationDeskPage *desk = page<AccommodationDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && desk->desk().generation() > 0);
        QVERIFY(!desk->registerButton()->isVisible());  // rooms are registered from their own tab
        desk->roomsTab()->click();
        // The tab switch loads a different list, so a known room is awaited before the buttons are
        // checked.
        QTRY_VERIFY(!desk->desk().busy() && card(desk->list(), QStringLiteral("Lake View 6 · ")));
        QVERIFY(desk->registerButton()->isVisible());
        QVERIFY(!desk->searchField()->isVisible());

        // Lake View 2 is not ready: housekeeping marks it ready.
        QVERIFY(confirmForm(card(desk->list(), QStringLiteral("Lake View 2 · ")), QStringLiteral("Mark ready"),
                            QStringLiteral("Housekeeping status")));
        // The button offers the opposite of the current state, so "Mark needs cleaning" on the
        // card shows that the room is now ready.
        QTRY_VERIFY(!desk->desk().busy() && card(desk->list(), QStringLiteral("Lake View 2 · ")) &&
                    button(card(desk->list(), QStringLiteral("Lake View 2 · ")), QStringLiteral("Mark needs cleaning")));

        // A new room, billed through the cafe's "Room night" service.
        desk->registerButton()->click();
        DeskWriteDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = openDialog(QStringLiteral("Register room"))));
        // The branch is chosen first, before the fee service is looked up in its own box.
        choose(named<QComboBox>(dialog, QStringLiteral("Branch")), 0);
        QComboBox *service = named<QComboBox>(dialog, QStringLiteral("Accommodation fee service"));
        const int night = service->findText(QStringLiteral("Room night"));
        QVERIFY(night >= 0);
        choose(service, night);
        type(named<QLineEdit>(dialog, QStringLiteral("Room name / number")), QStringLiteral("Lake View 7"));
        type(named<QLineEdit>(dialog, QStringLiteral("Maximum guests")), QStringLiteral("3"));
        type(named<QLineEdit>(dialog, QStringLiteral("Nightly rate (uses service tax settings)")), QStringLiteral("5500"));
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("Register room")));
        QTRY_VERIFY(!desk->desk().busy() && card(desk->list(), QStringLiteral("Lake View 7 · ")));
        // Exactly one request may have been posted; a form submitted twice would give 2 here even
        // if the list looked right.
        QCOMPARE(m_till->platform().postedBodies(QStringLiteral("/api/industry/accommodation/rooms/")).size(), 1);
    }

    // Prints two documents through the fake printer and checks their names, and for the statement
    // also its content type and page size.
    void statementAndSchedulePrintAtTheirOwnSize()
    {
        m_shell->openPage(QStringLiteral("Rooms & accommodation"));
        AccommodationDeskPage *desk = page<AccommodationDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && !desk->desk().records().empty());
        // The expected room and reference come from the first listed stay, so the test does not
        // depend on particular sample data.
        const Json first = desk->desk().records().at(0);
        QWidget *stay = card(desk->list(), json::textAt(first, "room_name") + QStringLiteral(" · "));
        QVERIFY(stay);
        button(stay, QStringLiteral("Statement PDF"))->click();
        QTRY_COMPARE(m_printer.count(QStringLiteral("dialog")), 1);
        const receipt_fakes::PrintJob statement = m_printer.jobs.last();
        QCOMPARE(statement.name, QStringLiteral("TAVOLY_") + json::textAt(first, "reference"));
        // A PDF file starts with these four characters, so this shows that a real document was
        // passed on and not an empty one.
        QVERIFY(statement.pdf.startsWith("%PDF"));
        // A4 is 210 by 297 mm. The tolerance of less than 1 mm leaves room for rounding between
        // units.
        QVERIFY(qAbs(statement.pageSizeMm.width() - 210) < 1 && qAbs(statement.pageSizeMm.height() - 297) < 1);

        // The schedule asks for the branch first.
        desk->scheduleButton()->click();
        SheetDialog *branches = nullptr;
        QTRY_VERIFY((branches = openSheet(QStringLiteral("Daily room schedule · choose branch"))));
        // Takes the sheet's first button, which therefore has to be a branch and not a control
        // such as close.
        branches->findChildren<QPushButton *>().first()->click();
        // The count runs on within a test: the statement was the first job, so the schedule makes
        // it 2.
        QTRY_COMPARE(m_printer.count(QStringLiteral("dialog")), 2);
        QCOMPARE(m_printer.jobs.last().name, QStringLiteral("TAVOLY_Room_Schedule"));
    }

    // Searches by room name and checks the records as well as the cards drawn from them.
    void searchFindsStaysByRoom()
    {
        m_shell->openPage(QStringLiteral("Rooms & accommodation"));
        AccommodationDeskPage *desk = page<AccommodationDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && desk->desk().generation() > 0);
        // The wait below looks for fewer records than this, so the unfiltered list must also hold
        // stays in other rooms.
        const int all = int(desk->desk().records().size());
        QTest::keyClicks(desk->searchField(), QStringLiteral("Lake View 3"));
        QTest::keyClick(desk->searchField(), Qt::Key_Return);
        QTRY_VERIFY(!desk->desk().busy() && int(desk->desk().records().size()) < all);
        // Needed because the loop below would pass without checking anything if the search had
        // found nothing.
        QVERIFY(!desk->desk().records().empty());
        for (const Json &found : desk->desk().records())
            QCOMPARE(json::textAt(found, "room_name"), QStringLiteral("Lake View 3"));
        QCOMPARE(desk->list()->cards().size(), int(desk->desk().records().size()));
    }

    // Creates a recipe for a product that already has one, and checks that it becomes the next
    // revision with just the material that was kept.
    void recipeIsRevisedWithItsMaterials()
    {
        m_shell->openPage(QStringLiteral("Production"));
        ProductionDeskPage *desk = page<ProductionDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && !desk->desk().recipes().empty());
        const QString mandazi = productId(QStringLiteral("Mandazi"));
        const QString sugar = productId(QStringLiteral("Sugar"));
        QVERIFY(!mandazi.isEmpty() && !sugar.isEmpty());
        // Answers the output picker with the finished product. It is removed again before any
        // material is added, or it would answer the material picker too.
        SearchableRecordPicker::setAnswerer([mandazi](const QString &, const CompactList &) { return std::optional<QString>(mandazi); });

        desk->newRecipeButton()->click();
        RecipeDialog *dialog = nullptr;
        // Waits for the picker to have its records as well as to be visible, since a material can
        // be chosen only from a loaded list.
        QTRY_VERIFY((dialog = qobject_cast<RecipeDialog *>(openDialog(QStringLiteral("New production recipe")))) &&
                    dialog->materialPicker()->isVisible() && !dialog->materialPicker()->records().empty());
        type(dialog->nameField(), QStringLiteral("Mandazi (less sugar)"));
        dialog->outputPicker()->button()->click();
        type(dialog->yieldField(), QStringLiteral("30"));
        SearchableRecordPicker::setAnswerer({});
        // The raw materials are searched and added one by one; the finished product is refused
        // as its own material, and a material added by mistake is removed again.
        // (The field adds and keeps no choice of its own: chooseInPicker's answer says nothing.)
        const auto add = [dialog](const QString &product) { chooseInPicker(dialog->materialPicker(), product); };
        add(mandazi);
        // A quantity field exists for each material taken in, so its absence shows that the
        // product was refused.
        QVERIFY(!dialog->quantityField(mandazi));
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("The finished product cannot be one of its own raw materials."));
        const QString flour = productId(QStringLiteral("Wheat flour"));
        QVERIFY(!flour.isEmpty());
        add(flour);
        QVERIFY(dialog->quantityField(flour));
        // Adding a valid material clears the earlier refusal.
        QVERIFY(!dialog->errorLabel()->isVisible());
        // The focus moves to the new material's quantity, ready for typing.
        QTRY_VERIFY(dialog->quantityField(flour)->hasFocus());
        dialog->removeButton(flour)->click();
        QVERIFY(!dialog->quantityField(flour));
        // The field on screen and the form behind it are checked separately; a material left in
        // the form would still be submitted.
        QVERIFY(!dialog->form().holds(flour));
        add(sugar);
        QVERIFY(dialog->quantityField(sugar));
        // The unit is part of the accessible name, so 0.25 below means a quarter of a kilogram.
        QCOMPARE(dialog->quantityField(sugar)->accessibleName(), QStringLiteral("Sugar · quantity in kg"));
        type(dialog->quantityField(sugar), QStringLiteral("0.25"));
        dialog->mainButton()->click();
        QTRY_VERIFY(!openDialog(QStringLiteral("New production recipe")));

        // The new revision of Mandazi is listed with its one material.
        QTRY_VERIFY(!desk->desk().busy() && card(desk->list(), QStringLiteral("Mandazi (less sugar)")));
        QWidget *revised = card(desk->list(), QStringLiteral("Mandazi (less sugar)"));
        QStringList lines;
        for (QLabel *label : revised->findChildren<QLabel *>())
            lines << label->text();
        // The card's texts are joined into one string so that a failure prints all of them.
        // Revision 2 shows that the existing recipe was followed up and not replaced by an
        // unrelated one.
        QVERIFY2(lines.join(QLatin1Char('|')).contains(QStringLiteral("Revision 2 · Produces 30")), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY2(lines.join(QLatin1Char('|')).contains(QStringLiteral("Sugar")), qPrintable(lines.join(QLatin1Char('|'))));
    }

    // Pages through the batches, then prints the record of the first one.
    void olderBatchesLoadOnRequestAndPrint()
    {
        // With 20 to a page, the 30 batches need two loads; a larger page would show them all at
        // once and never offer the button.
        QVERIFY(m_till->platform().changeListSettings(Json{{"page_size", 20}}));
        m_shell->openPage(QStringLiteral("Production"));
        ProductionDeskPage *desk = page<ProductionDeskPage>();
        QVERIFY(desk);
        QTRY_VERIFY(!desk->desk().busy() && !desk->desk().recipes().empty());
        desk->batchesTab()->click();
        QTRY_VERIFY(!desk->desk().busy() && desk->list()->cards().size() == 20);
        QVERIFY(desk->list()->loadMoreButton()->isVisible());
        desk->list()->loadMoreButton()->click();
        // The second page is added to the first, 20 + 10 = 30, and the button goes because nothing
        // is left to load.
        QTRY_VERIFY(!desk->desk().busy() && desk->list()->cards().size() == 30);
        QVERIFY(!desk->list()->loadMoreButton()->isVisible());
        QVERIFY(m_till->platform().changeListSettings(Json{{"page_size", 100}}));

        button(desk->list()->cards().first(), QStringLiteral("Production record PDF"))->click();
        QTRY_COMPARE(m_printer.jobs.size(), 1);
        QVERIFY(m_printer.jobs.last().pdf.startsWith("%PDF"));
        // A slash separates folders in a path, so a job name containing one could not serve as a
        // file name.
        QVERIFY(!m_printer.jobs.last().name.contains(QLatin1Char('/')));
    }
};

// Supplies main() with a QApplication. The .moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(RoomsAndProductionPagesTest)
#include "tst_rooms_and_production_pages.moc"
