/*
 * Exercises one desk page through its widgets and public actions and checks the outcome in three
 * places: the records and cards on screen, the platform's request log, and the hooks the page is
 * given for refreshing the session and handing over to checkout. open() replaces the current page
 * and waits for its first load. Faults and list settings on the platform bring about slow, failing
 * or paged answers, and cleanup() undoes them. The request log, the refresh counter and the
 * recorded print jobs carry over from test to test, so tests clear the log or compare with a saved
 * count.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <ctime>

#include "base/desk_kit/desk_write.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/util/describe.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/memberships/membership_desk_page.h"
#include "gui/memberships/membership_form.h"
#include "gui/records/business_action_form.h"
#include "gui/records/record_search_bar.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"
#include "support/request_watch.h"
#include "support/session_fixture.h"

namespace {

// Records the jobs handed to the print dialog.
class RecordingPrintService : public PrintService {
public:
    QStringList names;
    // Filled together with names, so the same index gives a job's name and its PDF.
    QList<QByteArray> documents;
    bool canPrintDirectly() const override { return false; }
    bool canListPrinters() const override { return false; }
    QCoro::Task<QList<PrinterInfo>> printers() override { co_return QList<PrinterInfo>(); }
    // Answers true, as if the user had confirmed the dialog, and finishes without waiting for
    // anything.
    QCoro::Task<bool> printWithDialog(QWidget *, QByteArray pdf, QString jobName, QSizeF) override
    {
        names << jobName;
        documents << pdf;
        co_return true;
    }
    QCoro::Task<> printDirect(PrinterInfo, QByteArray, QString, QSizeF) override { co_return; }
    QCoro::Task<bool> share(QWidget *, QByteArray, QString) override { co_return true; }
};

// Lists the accessible names in child order. Hidden buttons are included, so an action that is not
// allowed must have no button at all rather than an invisible one.
QStringList buttonsOf(QWidget *card)
{
    QStringList names;
    for (QPushButton *button : card->findChildren<QPushButton *>())
        names << button->accessibleName();
    return names;
}

}  // namespace

// The "Memberships" page against the stand-in platform, signed in as the shop's supervisor: the
// views and their cards, the search, the same-origin rule, the request dialog's frozen body and
// retry, the refresh and reload after any close, the hand-over to the till, freezes and
// statements.
class MembershipDeskPageTest : public QObject {
    Q_OBJECT
private:
    SessionFixture m_fixture;
    PlatformRegistry m_registry;
    RecordingPrintService m_printer;
    // The one page under test. Widgets and pointers taken from it are dead once open() is called
    // again or cleanup() has run.
    std::unique_ptr<MembershipDeskPage> m_page;
    // The maps given to the checkout hook, in order of arrival; emptied after each test.
    QList<Json> m_handedOver;
    // Counts attempts, failed ones included, and is not reset between tests. Tests save it first
    // and compare with the saved value.
    int m_refreshes = 0;
    // Makes the refresh hook throw. Set it after open() and leave the reset to cleanup().
    bool m_refreshFails = false;

    StandinPlatform &platform() { return m_fixture.platform(); }
    // The record picker's search dialog, while one is open over the page.
    SheetDialog *openPicker() const
    {
        // Looked up by object name in the page's window. A dialog that has been closed may still
        // be found until it is deleted, so callers check isVisible() as well.
        return m_page ? m_page->window()->findChild<SheetDialog *>(QStringLiteral("record-picker")) : nullptr;
    }

    // The role steers the page alone, while the session remains the supervisor's. The two hooks
    // stand where the surrounding shell would be.
    PageContext context(const QString &role)
    {
        PageContext context;
        context.session = &m_fixture.session();
        context.api = m_fixture.session().api();
        context.role = role;
        context.describe = describeFunction();
        context.refreshSession = [this]() -> QCoro::Task<> {
            // Counted before the failure is raised, so a refresh that throws is counted too.
            ++m_refreshes;
            if (m_refreshFails)
                throw AppError(QStringLiteral("The workspace could not be refreshed."));
            QCoro::Task<> refreshing = m_fixture.session().refresh();
            co_await std::move(refreshing);
        };
        context.onCheckout = [this](Json map) { m_handedOver.append(std::move(map)); };
        return context;
    }
    // Assigning the new page destroys the previous one. The returned pointer is not owned by the
    // caller.
    MembershipDeskPage *open(const QString &role = QStringLiteral("supervisor"))
    {
        m_page = std::make_unique<MembershipDeskPage>(context(role));
        m_page->resize(1100, 800);
        m_page->show();
        waitLoaded();
        return m_page.get();
    }
    // Waits for work that has already begun: if the list is idle it returns at once. Call it after
    // the step that starts a load. A timeout leaves this function only, and the calling test goes
    // on although it is marked failed.
    void waitLoaded()
    {
        QTRY_VERIFY(!m_page->desk().list().busy());
    }
    QList<QWidget *> cards() const { return m_page->listView()->cards(); }
    // The card whose title holds the text.
    QWidget *card(const QString &titlePart) const
    {
        for (QWidget *widget : cards()) {
            if (static_cast<DeskCard *>(widget)->title()->text().contains(titlePart))
                return widget;
        }
        return nullptr;
    }
    // The first loaded record whose key has the value, or null. It searches what the page holds
    // now, so after a change it can be polled until the reload has arrived.
    Json termWith(const char *key, const QString &value) const
    {
        for (const Json &term : m_page->desk().list().records()) {
            if (json::textAt(term, key) == value)
                return term;
        }
        return Json();
    }
    // The body of the newest POST or PUT on the path, or null. Looking from the end skips the GETs
    // that a reload adds afterwards.
    Json lastBody(const QString &path)
    {
        const Json log = platform().requests(path);
        for (auto entry = log.rbegin(); entry != log.rend(); ++entry) {
            if (json::textAt(*entry, "method") == QLatin1String("POST") || json::textAt(*entry, "method") == QLatin1String("PUT"))
                return json::at(*entry, "body");
        }
        return Json();
    }

private Q_SLOTS:
    // The zone is fixed before the session starts. The sign-in must stay that of a supervisor,
    // because the offer test counts on the platform refusing this user what an administrator may
    // do.
    void initTestCase()
    {
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("supervisor"), QStringLiteral("supervisor123")),
                 qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        m_registry.registerSecureStore(&m_fixture.secureStore());
        m_registry.registerPrintService(&m_printer);
        platform::install(&m_registry);
    }
    // The page goes first, so none is left while the answerer and the platform are put back. The
    // list settings are restored here because one test cuts the page size to 2, which would hide
    // records from the tests after it.
    void cleanup()
    {
        m_page.reset();
        business_action_form_seam::setAnswerer({});
        QVERIFY(platform().clearFaults());
        QVERIFY(platform().changeListSettings(Json{{"next_links", "relative"}, {"next_base", ""}, {"page_size", 100}}));
        m_handedOver.clear();
        m_refreshFails = false;
    }

    void membersShowTheirTermsAndTheButtonsTheRoleAllows()
    {
        open();
        QVERIFY(cards().size() >= 5);
        const Json frozen = termWith("effective_status", QStringLiteral("frozen"));
        QWidget *frozenCard = card(json::textAt(frozen, "customer_name"));
        QVERIFY(frozenCard);
        // A full comparison, which also proves that "Check in" and a second freeze are not offered
        // for a frozen term.
        QCOMPARE(buttonsOf(frozenCard),
                 (QStringList{"Statement PDF", "Resume freeze early", "Suspend", "Quote next term"}));
        const Json inGym = termWith("status", QStringLiteral("active"));
        QVERIFY(!inGym.is_null());

        // This destroys the supervisor's page, so frozenCard must not be used from here on. Only
        // the widgets go; the Json records are copies.
        open(QStringLiteral("employee"));
        for (QWidget *widget : cards()) {
            // Checks for a subset: a card may show fewer of these buttons, but none outside the
            // list.
            for (const QString &name : buttonsOf(widget))
                QVERIFY2((QStringList{"Statement PDF", "Pay & activate", "Check in", "Quote next term"}).contains(name),
                         qPrintable(name));
        }
    }

    void searchTravelsFormEncodedAndEmptyViewsSaySo()
    {
        open();
        // The log still holds the load made by open() and requests of earlier tests.
        QVERIFY(platform().clearRequests());
        m_page->searchField()->setText(QStringLiteral("Zumba & co+"));
        QTest::keyClick(m_page->searchField(), Qt::Key_Return);
        waitLoaded();
        const Json log = platform().requests(QStringLiteral("/api/industry/memberships/enrollments/"));
        // Form encoding turns each space into "+", so the typed "+" has to travel as %2B and "&"
        // as %26. Left bare, the ampersand would end the q parameter after "Zumba ".
        QCOMPARE(json::textAt(log.back(), "path"), QStringLiteral("/api/industry/memberships/enrollments/?q=Zumba+%26+co%2B"));
        QVERIFY(cards().isEmpty());
        QVERIFY(m_page->listView()->emptyLabel()->isVisible());
        QCOMPARE(m_page->listView()->emptyLabel()->text(), QStringLiteral("No records in this view."));
    }

    void switchingViewsEmptiesTheListBeforeTheNewPage()
    {
        open();
        // The delay of 400 ms holds the answer back, so the checks after the click see the page
        // while its load is under way.
        QVERIFY(platform().setFault("GET", "/api/industry/memberships/offers/", "delay", Json{{"ms", 400}}));
        m_page->viewButton(MembershipDesk::View::Offers)->click();
        QVERIFY(m_page->desk().list().records().empty());
        // An empty list that is still loading must not claim to have no records; the label belongs
        // to a finished load.
        QVERIFY(!m_page->listView()->emptyLabel()->isVisible());
        QVERIFY(!m_page->viewButton(MembershipDesk::View::Members)->isEnabled());
        waitLoaded();
        QCOMPARE(cards().size(), 2);
        // A supervisor sees the offers but neither creates nor edits them.
        QVERIFY(buttonsOf(cards().first()).isEmpty());
    }

    void loadMoreFollowsOnlyTheServersOwnAddresses()
    {
        // Must come before open(), since the size applies to the first load. Two records per page
        // give 2 cards, and following the link once adds 2 more for 4.
        QVERIFY(platform().changeListSettings(Json{{"page_size", 2}}));
        open();
        QCOMPARE(cards().size(), 2);
        QVERIFY(m_page->listView()->loadMoreButton()->isVisible());
        m_page->listView()->loadMoreButton()->click();
        waitLoaded();
        QCOMPARE(cards().size(), 4);

        // From here the next link names another host. The list has to be loaded again to receive
        // such a link, and the log is cleared after that load so that it can show only what "load
        // more" sends.
        QVERIFY(platform().changeListSettings(Json{{"next_links", "absolute"}, {"next_base", "http://other.example:80"}}));
        m_page->desk().load();
        waitLoaded();
        QVERIFY(platform().clearRequests());
        m_page->listView()->loadMoreButton()->click();
        waitLoaded();
        // The link is refused before anything is sent: the error is set, the 2 cards already shown
        // stay, and the log is still empty.
        QCOMPARE(m_page->desk().list().error().value_or(QString()), QStringLiteral("Invalid pagination address"));
        QCOMPARE(cards().size(), 2);
        QVERIFY(platform().requests(QStringLiteral("/api/industry/memberships/enrollments/")).empty());
    }

    void quoteRefusesMissingChoicesThenRetriesTheSameBody()
    {
        open();
        m_page->enroll();
        QTRY_VERIFY(openMembershipForm());
        DeskWriteDialog *dialog = openMembershipForm();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Quote a membership term"));
        auto *start = dialog->findChild<QPushButton *>();
        QVERIFY(start);
        // Pressing with nothing chosen is refused inside the dialog. The button keeps the text
        // "Confirm" and the offer can still be changed, because the body is frozen only once a
        // request has been sent.
        dialog->press();
        QCOMPARE(dialog->errorLabel()->text(), QStringLiteral("Choose an offer and customer."));
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("Confirm"));
        const QList<QComboBox *> choices = dialog->findChildren<QComboBox *>();
        QCOMPARE(choices.size(), 1);
        QVERIFY(choices.at(0)->isEnabled());
        choices.at(0)->setCurrentIndex(0);

        // The customer is searched, by keyboard alone: Tab from the offer reaches the field, Enter
        // opens the search, Escape leaves it unchanged, Down and Enter choose.
        auto *customer = dialog->findChild<SearchableRecordPicker *>();
        QVERIFY(customer);
        QCOMPARE(customer->button()->accessibleName(), QStringLiteral("Customer"));
        QCOMPARE(customer->shownText(), QStringLiteral("Search and choose a customer"));
        const QString wantedId = m_fixture.session().customers()[3].id();
        const QString wantedName = m_fixture.session().customers()[3].text("name");
        // The inner lambda returns nothing because QTRY_VERIFY cannot stand in one that returns a
        // pointer. The assignment sits inside the condition so that each poll looks the dialog up
        // afresh.
        const auto search = [this] {
            SheetDialog *picking = nullptr;
            [&] { QTRY_VERIFY((picking = openPicker()) && picking->isVisible()); }();
            return picking;
        };
        // Key and focus checks need an active window, or hasFocus() stays false.
        dialog->activateWindow();
        choices.at(0)->setFocus();
        QTest::keyClick(choices.at(0), Qt::Key_Tab);
        QTRY_VERIFY(customer->button()->hasFocus());
        QTest::keyClick(customer->button(), Qt::Key_Return);
        SheetDialog *picking = search();
        QTest::keyClick(picking, Qt::Key_Escape);
        QTRY_VERIFY(!openPicker() || !openPicker()->isVisible());
        // Escape must leave the field without a value and give the focus back to its button, from
        // where the search is opened again.
        QCOMPARE(customer->value(), std::nullopt);
        QTRY_VERIFY(customer->button()->hasFocus());
        // Lets pending events run before the search is opened a second time.
        QTest::qWait(1);
        QTest::keyClick(customer->button(), Qt::Key_Return);
        picking = search();
        auto *field = picking->findChild<RecordSearchBar *>()->field();
        QTRY_VERIFY(field->hasFocus());
        // Typing the full name narrows the list; Down then moves from the field into the list, and
        // Enter there takes the entry.
        QTest::keyClicks(field, wantedName);
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(picking->findChild<QListView *>(QStringLiteral("record-picker-list")), Qt::Key_Return);
        QTRY_COMPARE(customer->value(), std::optional(wantedId));
        QCOMPARE(customer->shownText(), wantedName);
        QTRY_VERIFY(customer->button()->hasFocus());

        QVERIFY(platform().clearRequests());
        // A count of 1 makes the fault answer the first POST alone, so the retry reaches the real
        // handler.
        QVERIFY(platform().setFault("POST", "/api/industry/memberships/enrollments/", "status",
                                    Json{{"status", 503}, {"body", {{"detail", "Try again shortly."}}}, {"count", 1}}));
        dialog->press();
        QTRY_COMPARE(dialog->mainButton()->text(), QStringLiteral("Retry same request"));
        QVERIFY(dialog->errorLabel()->text().endsWith(
            QLatin1String("\nRetry preserves this request. Close and reopen to edit.")));
        // After a failed send the inputs are locked, so what they show cannot drift from the body
        // that will be sent again.
        QVERIFY(!choices.at(0)->isEnabled());
        QVERIFY(!customer->button()->isEnabled());
        dialog->press();
        QTRY_VERIFY(!openMembershipForm());
        const Json posts = platform().requests(QStringLiteral("/api/industry/memberships/enrollments/"));
        QList<QByteArray> bodies;
        for (const Json &entry : posts) {
            if (json::textAt(entry, "method") == QLatin1String("POST"))
                bodies << json::toBytes(json::at(entry, "body"));
        }
        // Two POSTs, one failed and one accepted, with equal bytes. The body carries its own id,
        // so the retry repeats that id instead of making a second quote under a new one.
        QCOMPARE(bodies.size(), 2);
        QCOMPARE(bodies.at(0), bodies.at(1));
        QCOMPARE(json::textAt(json::parse(bodies.at(0)), "customer"), wantedId);
        // The new quote shows after the refresh and reload.
        QTRY_VERIFY(!termWith("id", json::textAt(json::parse(bodies.at(0)), "id")).is_null());
    }

    void closingWithoutSendingStillRefreshesAndReloads()
    {
        open();
        const Json quote = termWith("status", QStringLiteral("pending"));
        // The counter runs on through all tests, hence a difference of one and not a fixed number.
        const int refreshes = m_refreshes;
        QVERIFY(platform().clearRequests());
        m_page->status(quote, QStringLiteral("cancelled"));
        QTRY_VERIFY(openMembershipForm());
        openMembershipForm()->closeButton()->click();
        QTRY_COMPARE(m_refreshes, refreshes + 1);
        // The log was emptied before the dialog opened, so an entry here was made after it. The
        // newest being a GET shows the reload came last.
        QTRY_VERIFY(!platform().requests(QStringLiteral("/api/industry/memberships/enrollments/")).empty());
        QCOMPARE(json::textAt(platform().requests(QStringLiteral("/api/industry/memberships/enrollments/")).back(), "method"),
                 QStringLiteral("GET"));
    }

    void failedRefreshAfterADialogSkipsTheReload()
    {
        open();
        // Set after open(), just before the flow whose refresh is to fail.
        m_refreshFails = true;
        QVERIFY(platform().clearRequests());
        m_page->checkin(termWith("status", QStringLiteral("pending")));
        QTRY_VERIFY(openMembershipForm());
        // Created once the dialog is open, so it covers the time after closing. It counts what the
        // client sends, while the platform's log shows what arrived; a request still on its way
        // would appear only in the first.
        const RequestWatch reloads(m_fixture.session().api()->client(), "GET", QStringLiteral("/api/industry/memberships/enrollments/"));
        openMembershipForm()->closeButton()->click();
        // The failure ends the flow: the reload would have left with it.
        QTRY_COMPARE(m_page->desk().list().error().value_or(QString()), QStringLiteral("The workspace could not be refreshed."));
        QCOMPARE(reloads.sent(), 0);
        QVERIFY(platform().requests(QStringLiteral("/api/industry/memberships/enrollments/")).empty());
    }

    void payAndActivateHandsTheTermOverOrSaysWhyNot()
    {
        open();
        const Json quote = termWith("status", QStringLiteral("pending"));
        // The separator is added so that a customer whose name merely begins the same way does not
        // match.
        QWidget *quoteCard = card(json::textAt(quote, "customer_name") + QStringLiteral(" · "));
        QVERIFY(quoteCard);
        for (QPushButton *button : quoteCard->findChildren<QPushButton *>()) {
            if (button->accessibleName() == QLatin1String("Pay & activate"))
                button->click();
        }
        // Checked directly after the click, without waiting: the hand-over happens within the
        // click itself.
        QCOMPARE(m_handedOver.size(), 1);
        Json map = m_handedOver.first();
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("membership"));
        // The till gets an array holding the quote's charge line unchanged, compared as text so
        // that key order and number format count too.
        QCOMPARE(json::toText(map.at("lines")), json::toText(Json::array({quote.at("charge_line")})));

        Json broken = quote;
        // With no charge line there is nothing to bill. The count of hand-overs stays at 1 and the
        // reason appears as the list's error.
        broken["charge_line"] = nullptr;
        m_page->desk().payAndActivate(broken);
        QCOMPARE(m_handedOver.size(), 1);
        QCOMPARE(m_page->desk().list().error().value_or(QString()),
                 QStringLiteral("This membership quote has no billable line. Refresh the desk or ask an administrator "
                                "to review the offer."));
    }

    void freezeSendsWholeDaysAndReloadsWithoutARefresh()
    {
        open();
        // The form returns the days as typed, "+1", and the body must carry the number 1. The
        // check on the initial value ties the form to its default of 7 days.
        business_action_form_seam::setAnswerer([](const QList<ActionField> &fields, const QString &title) {
            Q_ASSERT(title == QLatin1String("Approve membership freeze"));
            Q_ASSERT(fields.first().initial == Json("7"));
            return std::optional<Json>(Json{{"days", "+1"}, {"reason", "Travel"}});
        });
        // A term with no open visit (the freeze is refused with one open); one day keeps the
        // seeded class bookings of the coming days outside the freeze.
        Json target;
        // Goes through the whole list without stopping, so the last suitable term is taken.
        for (const Json &term : m_page->desk().list().records()) {
            if (json::textAt(term, "effective_status") == QLatin1String("active") && json::textAt(term, "open_visit").isEmpty())
                target = term;
        }
        QVERIFY(!target.is_null());
        const int refreshes = m_refreshes;
        m_page->freezeTerm(target, false);
        QTRY_COMPARE(json::textAt(termWith("id", json::textAt(target, "id")), "effective_status"), QStringLiteral("frozen"));
        // Unlike the dialogs above, a freeze reloads the list but does not refresh the session, so
        // the counter must not move.
        QCOMPARE(m_refreshes, refreshes);
        const Json body = lastBody(QStringLiteral("/api/industry/memberships/enrollments/") + json::textAt(target, "id")
                                   + QStringLiteral("/freezes/"));
        QCOMPARE(json::toText(body.at("days")), QStringLiteral("1"));
        // The revision sent is that of the record passed in, and target is a copy from before the
        // reload, so it still holds that value.
        QCOMPARE(json::toText(body.at("revision")), json::toText(target.at("revision")));
    }

    void offerFormStartsWithDefaultsAndDropsTaxKeysForADedicatedService()
    {
        // An administrator's page over a supervisor's session: the page offers the form, and the
        // platform decides on the sender's real role.
        open(QStringLiteral("administrator"));
        m_page->viewButton(MembershipDesk::View::Offers)->click();
        waitLoaded();
        m_page->offer();
        QTRY_VERIFY(openMembershipForm());
        DeskWriteDialog *dialog = openMembershipForm();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create membership offer"));
        // Finds inputs by accessible name, which must match to the letter, including the dash in
        // "1–3660".
        const auto field = [dialog](const QString &name) {
            for (QLineEdit *line : dialog->findChildren<QLineEdit *>()) {
                if (line->accessibleName() == name)
                    return line;
            }
            return static_cast<QLineEdit *>(nullptr);
        };
        QCOMPARE(field(QStringLiteral("Term in days (1–3660)"))->text(), QStringLiteral("30"));
        QCOMPARE(field(QStringLiteral("Visit allowance (0 = unlimited)"))->text(), QStringLiteral("0"));
        QCOMPARE(field(QStringLiteral("Tax percentage for the shared fee service"))->text(), QStringLiteral("0"));
        QVERIFY(field(QStringLiteral("Fee at the service tax basis"))->text().isEmpty());
        // The boxes are told apart by position alone, branch first and service second, so adding a
        // box before them shifts these indices.
        QComboBox *branch = dialog->findChildren<QComboBox *>().at(0);
        QComboBox *service = dialog->findChildren<QComboBox *>().at(1);
        QCOMPARE(service->currentText(), QStringLiteral("Create / reuse shared membership fees service"));
        branch->setCurrentIndex(1);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user. It is emitted by hand so that the form reacts as it would to a click.
        Q_EMIT branch->activated(1);
        QTest::keyClicks(field(QStringLiteral("Offer name")), QStringLiteral("Evening swim"));
        QTest::keyClicks(field(QStringLiteral("Fee at the service tax basis")), QStringLiteral("1500.00"));
        // Entry 0 is the shared fees service checked above; entry 1 is a service of its own, for
        // which the tax field disappears.
        service->setCurrentIndex(1);
        Q_EMIT service->activated(1);
        QVERIFY(field(QStringLiteral("Tax percentage for the shared fee service"))->isHidden());
        // Signed in as the supervisor, the platform refuses what the page offered an
        // administrator; the body stays for an identical retry.
        dialog->press();
        QTRY_COMPARE(dialog->mainButton()->text(), QStringLiteral("Retry same request"));
        QVERIFY(dialog->errorLabel()->text().startsWith(QLatin1String("Only an administrator may do this.")));
        const Json body = lastBody(QStringLiteral("/api/industry/memberships/offers/"));
        // The keys have to be missing altogether; a hidden field's "0" must not be sent along.
        QVERIFY(!body.contains("tax_rate") && !body.contains("tax_inclusive"));
        // The box shows a name, but the id kept as item data is what is sent. The term, "30" in
        // its field, goes out as a number.
        QCOMPARE(json::textAt(body, "service"), service->itemData(1).toString());
        QCOMPARE(json::toText(body.at("duration_days")), QStringLiteral("30"));
        QCOMPARE(json::textAt(body, "name"), QStringLiteral("Evening swim"));
        // The offer was refused, so the dialog is still open and has to be closed before the test
        // ends.
        dialog->closeButton()->click();
        QTRY_VERIFY(!openMembershipForm());
    }

    void statementGoesToThePrintDialogUnderItsReference()
    {
        open();
        const Json term = m_page->desk().list().records().at(0);
        m_page->statement(term);
        // An exact count, valid because no other test here prints and the recorder is not emptied
        // between tests.
        QTRY_COMPARE(m_printer.names.size(), 1);
        QCOMPARE(m_printer.names.first(), QStringLiteral("TAVOLY_") + json::textAt(term, "reference"));
        // A PDF file begins with these bytes, so this shows that a document came through and not
        // an error text.
        QVERIFY(m_printer.documents.first().startsWith("%PDF-"));
    }
};

// Q_OBJECT in a .cpp file needs the generated .moc included after the class.
QTEST_MAIN(MembershipDeskPageTest)
#include "tst_membership_desk_page.moc"
