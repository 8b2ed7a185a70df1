/*
 * Works the rentals desk by pressing its card and tool buttons and filling in the dialogs they
 * open, then checks the cards, the platform's records or the requests it logged. The tests share
 * one signed-in fixture and one fake printer, while the page is built anew in each test and
 * destroyed in cleanup(). Agreements and transfers stay on the platform between tests, so the hire
 * tests each work with an asset of their own. Checkout and printing end in m_handedOver and
 * m_printer, where the tests can read them.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QUuid>

#include "base/rentals/fleet_transfer_card.h"
#include "base/rentals/rental_desk_rules.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "base/session/session.h"
#include "gui/rentals/agreement_dialogs.h"
#include "gui/rentals/rental_desk_page.h"
#include "gui/rentals/rental_fleet_transfers_page.h"
#include "gui/rentals/rental_form_dialog.h"
#include "gui/rentals/rental_settle_dialog.h"
#include "gui/rentals/reservation_dialog.h"
#include "gui/records/searchable_record_picker.h"
#include "support/gui/record_picker_choice.h"
#include "support/receipt_fakes.h"
#include "support/session_fixture.h"
#include "rental_page_probe.h"

using namespace rental_probe;

// The rentals desk against the stand-in platform: its lists and paging, the reservation
// dialog's frozen request, an agreement from hand-over to the settle hand-over, the fleet
// transfers page and the reload a closing dialog asks for while a load runs.
class RentalDeskPageTest : public QObject {
    Q_OBJECT
private:
    // Declared before the page, so it is destroyed after it: the page holds pointers into this
    // fixture's session.
    SessionFixture m_fixture;
    receipt_fakes::FakePrintService m_printer;
    std::unique_ptr<RentalDeskPage> m_page;
    // What the desk passed to checkout, in order. Emptied after each test, so a test can expect an
    // exact count.
    QList<Json> m_handedOver;

    StandinPlatform &platform() { return m_fixture.platform(); }
    Session &session() { return m_fixture.session(); }

    // The page gets its role from this argument alone; the session stays signed in as the
    // administrator. The returned pointer is borrowed from m_page and ends with cleanup() or the
    // next open().
    RentalDeskPage *open(const QString &role = QStringLiteral("administrator"))
    {
        PageContext context;
        context.session = &session();
        context.api = session().api();
        context.role = role;
        context.describe = describeFunction();
        Session *current = &session();
        context.refreshSession = [current]() -> QCoro::Task<> { co_await current->refresh(); };
        // Stands in for the checkout page: it only keeps the map, so the test can check what would
        // be charged.
        context.onCheckout = [this](Json map) { m_handedOver.append(std::move(map)); };
        m_page = std::make_unique<RentalDeskPage>(context);
        followWorkspaceTheme(m_page.get());
        m_page->resize(1200, 800);
        m_page->show();
        return m_page.get();
    }
    // False also when there is no page, so it can be polled at any time.
    bool idle() { return m_page && !m_page->desk().loading(); }
    // Opens the page on the Agreements tab, waits for the first page.
    RentalDeskPage *openLoaded(const QString &role = QStringLiteral("administrator"))
    {
        open(role);
        // QTRY_VERIFY leaves its function with a plain return, which does not compile in one that
        // returns a pointer, hence the lambda. On a timeout only the lambda ends, and the page is
        // still returned.
        [&] { QTRY_VERIFY(idle() && !cards(m_page->listView()).isEmpty()); }();
        return m_page.get();
    }
    // Signs in on first use and keeps the token, apart from the page's own requests. A business
    // must be open in the session, because its id is read without a check.
    Json call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        if (m_access.isEmpty())
            m_access = json::textAt(platform().signIn(QStringLiteral("admin"), QStringLiteral("admin123")), "access");
        return platform().request(method, path, body, StandinPlatform::authHeaders(m_access, *session().api()->businessId())).json;
    }
    // Reads only the first page of results, so it asks for up to 1000. An unknown tag gives a null
    // Json.
    Json asset(const QString &tag)
    {
        const Json assets = json::at(call("GET", QStringLiteral("/api/industry/rentals/assets/?page_size=1000")), "results");
        for (const Json &entry : assets) {
            if (json::textAt(entry, "tag") == tag)
                return entry;
        }
        return Json();
    }
    // A reservation made on the platform for one asset, from start to due.
    Json reserved(const QString &tag, int customer, const QDateTime &start, const QDateTime &due)
    {
        const Json unit = asset(tag);
        // The customer argument is a position in the customer list, not an id.
        const Json buyer = json::at(call("GET", QStringLiteral("/api/customers/")), "results").at(customer);
        // The caller makes up the agreement's id, as a fresh UUID each time. The branch is copied
        // from the asset, so both agree.
        return call("POST", QStringLiteral("/api/industry/rentals/contracts/"),
                    Json{{"id", json::toStd(newId())}, {"branch", unit.at("branch")}, {"customer", buyer.at("id")},
                         {"assets", Json::array({unit.at("id")})}, {"starts_at", json::toStd(start.toString(Qt::ISODateWithMs))},
                         {"due_at", json::toStd(due.toString(Qt::ISODateWithMs))}, {"notes", ""}});
    }
    // Empty until the first call() signs in, then kept for the rest of the run.
    QString m_access;
    // QUuid adds braces by default; the platform is sent the bare form.
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        // The registry is given the address of this member, so what the desk prints is collected
        // in m_printer.jobs.
        platform::registry().registerPrintService(&m_printer);
    }
    void cleanup()
    {
        // The page goes first, because its checkout callback writes to m_handedOver and its
        // requests should not meet the settings restored below.
        m_page.reset();
        m_handedOver.clear();
        QVERIFY(platform().clearFaults());
        // Undoes the small page size and the foreign link address set by the paging test, which
        // would otherwise change the lists of later tests.
        QVERIFY(platform().changeListSettings(Json{{"next_links", "relative"}, {"page_size", 100}, {"next_base", ""}}));
    }

    // Follows the server's link to the next page, first a relative one and then one that names
    // another host, which must be refused.
    void pagesLoadMoreOnlyFromTheirOwnServer()
    {
        QVERIFY(platform().changeListSettings(Json{{"page_size", 2}}));
        RentalDeskPage *page = openLoaded();
        QCOMPARE(cards(page->listView()).size(), 2);
        QVERIFY(page->listView()->loadMoreButton()->isVisible());
        page->listView()->loadMoreButton()->click();
        // Two cards from the first page and two more from the second: the new ones are added and
        // do not replace the old.
        QTRY_COMPARE(cards(page->listView()).size(), 4);

        QVERIFY(platform().changeListSettings(Json{{"next_links", "absolute"}, {"next_base", "http://elsewhere.example"}}));
        QVERIFY(page->toolButton(QStringLiteral("Refresh")));
        // The list must be fetched again, since the foreign address only arrives with a new first
        // page. The count falls back from 4 to 2.
        page->toolButton(QStringLiteral("Refresh"))->click();
        QTRY_VERIFY(idle() && cards(page->listView()).size() == 2);
        page->listView()->loadMoreButton()->click();
        QTRY_COMPARE(page->listView()->errorLabel()->text(), QStringLiteral("Invalid pagination address."));
        // The refused link leaves the cards already shown in place.
        QCOMPARE(cards(page->listView()).size(), 2);
    }

    void fleetTabEmptiesTheListAtOnce()
    {
        RentalDeskPage *page = openLoaded();
        QVERIFY(card(page->listView(), QStringLiteral("HIRE-")));
        button(page, QStringLiteral("Fleet"))->click();
        // Accepts an empty list or one that no longer starts with an agreement, because the fleet
        // may have arrived before the first look.
        QTRY_VERIFY(titles(page->listView()).isEmpty() || !titles(page->listView()).first().startsWith(QStringLiteral("HIRE-")));
        QTRY_VERIFY(idle() && card(page->listView(), QStringLiteral("MT-01")));
        DeskCard *drill = card(page->listView(), QStringLiteral("HD-01"));
        QVERIFY(drill);
        QVERIFY(page->toolButton(QStringLiteral("Register hire asset")));
        // The tools change with the tab: reserving belongs to Agreements, registering to Fleet.
        QVERIFY(!page->toolButton(QStringLiteral("Reserve assets")));
        // Compares the whole list, so an extra button or a changed order fails as well.
        QCOMPARE(buttonNames(card(page->listView(), QStringLiteral("GN-01"))),
                 (QStringList{"Release after inspection", "Retire", "Future rates"}));
    }

    // Only the page's role differs here, not the signed-in user, so this covers what the desk
    // hides and not what the platform refuses.
    void employeeSeesOnlyItsActions()
    {
        RentalDeskPage *page = openLoaded(QStringLiteral("employee"));
        QVERIFY(page->toolButton(QStringLiteral("Reserve assets")));
        for (const char *hidden : {"Charge service", "Fleet transfers", "Security balances PDF"})
            QVERIFY2(!page->toolButton(QString::fromLatin1(hidden)), hidden);
        DeskCard *reserved = nullptr;
        // Looks for an agreement that can still be handed over, as the button list depends on the
        // agreement's state.
        for (DeskCard *entry : cards(page->listView())) {
            if (buttonNames(entry).contains(QStringLiteral("Hand over assets")))
                reserved = entry;
        }
        QVERIFY(reserved);
        QCOMPARE(buttonNames(reserved), (QStringList{"Agreement / deposit PDF", "Receive security", "Hand over assets"}));
    }

    // Loses the reply to a reservation that the platform did store, then retries. The frozen
    // request must go out unchanged and leave one agreement.
    void reservationRetriedAfterALostReplyMakesOneAgreement()
    {
        RentalDeskPage *page = openLoaded();
        page->toolButton(QStringLiteral("Reserve assets"))->click();
        ReservationDialog *dialog = waitFor<ReservationDialog>(page);
        QVERIFY(dialog);
        // Turns null when the dialog is deleted, so the wait for its closing does not touch a dead
        // pointer.
        QPointer<ReservationDialog> alive(dialog);
        QVERIFY(choose(dialog->branchChoice(), QStringLiteral("Airport Road")));
        const std::optional<QString> tabitha = pickerRecordShowing(dialog->customerChoice(), QStringLiteral("Tabitha"));
        QVERIFY(tabitha && chooseInPicker(dialog->customerChoice(), *tabitha));
        const UtcInstant start = UtcInstant::fromDateTime(QDateTime::currentDateTimeUtc()).plusSeconds(40 * 86400);
        // The second value is 86400 + 5400 seconds after the start, which is 25.5 hours, the
        // length behind the charge checked below.
        dialog->setMoments(start, start.plusSeconds(86400 + 5400));
        QListWidget *assets = dialog->assetList();
        QListWidgetItem *scaffold = nullptr;
        for (int i = 0; i < assets->count(); ++i) {
            // Found by the start of its text, since the row shows more than the tag.
            if (assets->item(i)->text().startsWith(QStringLiteral("SC-01")))
                scaffold = assets->item(i);
        }
        QVERIFY(scaffold);
        scaffold->setCheckState(Qt::Checked);
        // A week's period started twice? No: 25.5 hours is one started week at 4500.
        QVERIFY(dialog->proposalLine()->text().startsWith(QStringLiteral("Proposed hire charge: 4500.00 ")));

        QVERIFY(platform().setFault("POST", QStringLiteral("/api/industry/rentals/contracts/"), "commit_then_drop"));
        dialog->mainButton()->click();
        QTRY_VERIFY(dialog->errorLabel()->isVisible());
        QVERIFY(dialog->errorLabel()->text().endsWith(QStringLiteral("Retry preserves this request. Close and reopen to change it.")));
        QCOMPARE(dialog->mainButton()->text(), QStringLiteral("Retry same request"));
        // The choices are locked from here on, in line with the message that only reopening allows
        // a change.
        QVERIFY(!dialog->assetList()->isEnabled());
        QVERIFY(platform().clearFaults());
        dialog->mainButton()->click();
        // Closed may mean deleted or merely hidden; both count.
        QTRY_VERIFY(alive.isNull() || !alive->isVisible());

        const Json posts = platform().requests(QStringLiteral("/api/industry/rentals/contracts/"));
        QStringList bodies;
        for (const Json &entry : posts) {
            if (json::textAt(entry, "method") == QLatin1String("POST"))
                bodies << json::textAt(entry, "body");
        }
        // The lost request and the retry make at least two POSTs, and without this check the
        // comparison below could pass on a single one.
        QVERIFY(bodies.size() >= 2);
        // A set keeps one copy of equal texts, so size 1 means that the bodies match to the
        // letter. A new id or a shifted time in the retry would make it 2.
        QCOMPARE(QSet<QString>(bodies.cbegin(), bodies.cend()).size(), 1);
        int made = 0;
        const Json hires = call("GET", QStringLiteral("/api/industry/rentals/contracts/?page_size=1000"));
        for (const Json &hire : json::at(hires, "results"))
            made += json::textAt(hire, "customer_name").startsWith(QStringLiteral("Tabitha")) ? 1 : 0;
        // Counts over the whole business, so it also relies on this customer having no other
        // agreement there.
        QCOMPARE(made, 1);
        // Closing the dialog refreshes the session and reloads the page, which now shows it.
        QTRY_VERIFY(idle() && card(page->listView(), QStringLiteral("HIRE-"))
                    && titles(page->listView()).join(u'|').contains(QStringLiteral("Tabitha")));
    }

    // Takes one agreement through security, hand-over, return and settlement. Each step waits for
    // the reload after the last one, because the next button only appears then.
    void hireRunsFromHandOverToTheSettleHandOver()
    {
        // A fresh reservation of the hammer drill at Airport Road for one hour from now.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const Json made = reserved(QStringLiteral("HD-02"), 30, now, now.addSecs(3600));
        const QString reference = json::textAt(made, "reference");
        QVERIFY(!reference.isEmpty());

        RentalDeskPage *page = openLoaded();
        // Searches again on each use, because a reload can replace the cards and leave an older
        // pointer dangling.
        const auto hireCard = [&] { return card(page->listView(), reference); };
        QTRY_VERIFY(hireCard());

        // Security first: the amount starts at what the agreement requires.
        button(hireCard(), QStringLiteral("Receive security"))->click();
        SecurityDialog *security = waitFor<SecurityDialog>(page);
        QVERIFY(security);
        QCOMPARE(security->amountField()->text(), QStringLiteral("3000"));
        // Less than the agreement requires, so the desk has to accept part of the security.
        security->amountField()->setText(QStringLiteral("500"));
        QVERIFY(choose(input<QComboBox>(security, QStringLiteral("Method")), QStringLiteral("bank")));
        // The reference goes with the bank method chosen above. isVisibleTo() asks about the field
        // within its dialog, whether or not the dialog itself is on screen.
        QVERIFY(security->referenceField()->isVisibleTo(security));
        security->referenceField()->setText(QStringLiteral("EFT 7781"));
        QPointer<SecurityDialog> securityAlive(security);
        security->mainButton()->click();
        QTRY_VERIFY(securityAlive.isNull() || !securityAlive->isVisible());

        // The reload after the dialog shows the security held (and the agreement's new revision).
        const auto holds = [&](const QString &text) {
            for (QLabel *line : hireCard()->findChildren<QLabel *>()) {
                if (line->text().contains(text))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(idle() && hireCard() && holds(QStringLiteral("Security held 500.00")));
        button(hireCard(), QStringLiteral("Hand over assets"))->click();
        RentalFormDialog *handover = waitFor<RentalFormDialog>(page);
        QVERIFY(handover);
        QCOMPARE(handover->windowTitle(), QStringLiteral("Confirm physical handover"));
        handover->mainButton()->click();  // no note yet: refused, nothing frozen
        QTRY_VERIFY(handover->errorLabel()->text().startsWith(QStringLiteral("Enter a custody or condition note.")));
        // The button still reads "Confirm" and not a retry, so the refusal left the form open for
        // changes.
        QCOMPARE(handover->mainButton()->text(), QStringLiteral("Confirm"));
        input<QPlainTextEdit>(handover, QStringLiteral("Required custody / condition note"))->setPlainText(QStringLiteral("Out, charged"));
        QPointer<RentalFormDialog> handoverAlive(handover);
        handover->mainButton()->click();
        QTRY_VERIFY(handoverAlive.isNull() || !handoverAlive->isVisible());

        QTRY_VERIFY(idle() && hireCard() && button(hireCard(), QStringLiteral("Record return")));
        button(hireCard(), QStringLiteral("Record return"))->click();
        RentalFormDialog *returning = waitFor<RentalFormDialog>(page);
        QVERIFY(returning);
        QCOMPARE(returning->windowTitle(), QStringLiteral("Return HD-02"));
        // Becomes part of the bill: 200 for the hour and 100 for damage give the 300 offered at
        // settlement.
        input<QLineEdit>(returning, QStringLiteral("Approved damage charge"))->setText(QStringLiteral("100"));
        input<QPlainTextEdit>(returning, QStringLiteral("Required custody / condition note"))->setPlainText(QStringLiteral("Back"));
        QPointer<RentalFormDialog> returnAlive(returning);
        returning->mainButton()->click();
        QTRY_VERIFY(returnAlive.isNull() || !returnAlive->isVisible());

        QTRY_VERIFY(idle() && hireCard() && button(hireCard(), QStringLiteral("Settle fees at checkout")));
        button(hireCard(), QStringLiteral("Settle fees at checkout"))->click();
        RentalSettleDialog *settle = waitFor<RentalSettleDialog>(page);
        QVERIFY(settle);
        // One started hour at 200 and a damage charge of 100; 500 of security held.
        QCOMPARE(settle->securityField()->text(), QStringLiteral("300"));
        // A thousandth above the bill of 300, though well within the 500 held, so it is the bill
        // total that refuses it.
        settle->securityField()->setText(QStringLiteral("300.001"));
        settle->checkoutButton()->click();
        QCOMPARE(settle->errorLabel()->text(), QStringLiteral("Choose an amount within the security balance and bill total."));
        // Exponent notation is read as a number: "3e2" is 300, equal to the bill, and is handed on
        // as "300.00".
        settle->securityField()->setText(QStringLiteral("3e2"));
        settle->checkoutButton()->click();
        QTRY_COMPARE(m_handedOver.size(), 1);
        const Json &map = m_handedOver.first();
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("rental"));
        QCOMPARE(json::textAt(map, "deposit_to_apply"), QStringLiteral("300.00"));
        // Hire and damage reach checkout as a single line of 300.00. The security to apply travels
        // beside it and is not taken off the price.
        QCOMPARE(json::at(map, "lines").size(), std::size_t(1));
        QCOMPARE(json::textAt(json::at(map, "lines").at(0), "unit_price"), QStringLiteral("300.00"));
    }

    void overdueHireOffersNoExtension()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Started two hours ago and due a minute ago, so the hire is already late when the page
        // first loads it.
        const Json made = reserved(QStringLiteral("PA-01"), 31, now.addSecs(-7200), now.addSecs(-60));
        // The hand-over is made on the platform, quoting the revision from the reservation's
        // reply, so that the page meets a hire that is out and not a mere reservation.
        call("POST", rental_desk::agreementAddress(made, QStringLiteral("handover")),
             Json{{"operation_id", json::toStd(newId())}, {"revision", made.at("revision")}, {"note", "Out"}});
        RentalDeskPage *page = openLoaded();
        DeskCard *late = nullptr;
        QTRY_VERIFY((late = card(page->listView(), json::textAt(made, "reference"))));
        button(late, QStringLiteral("Extend remaining hire"))->click();
        QTRY_COMPARE(page->listView()->errorLabel()->text(), rental_desk::OverdueExtension);
        // The refusal comes in the page's error line, before a dialog for the new period is
        // created.
        QVERIFY(!page->findChild<PeriodChangeDialog *>());
    }

    // A reload asked for while another is running must neither be dropped nor start a second
    // page's worth of confusion: it follows the first.
    void reloadAskedDuringALoadFollowsIt()
    {
        RentalDeskPage *page = openLoaded();
        QVERIFY(platform().clearRequests());
        // Holds the reply back for 400 ms, which leaves time to ask for the second load while the
        // first is running.
        QVERIFY(platform().setFault("GET", QStringLiteral("/api/industry/rentals/contracts/"), "delay", Json{{"ms", 400}}));
        page->desk().load();
        QTRY_VERIFY(page->desk().loading());
        // A dialog closing now asks for the first page again.
        page->desk().afterForm();
        // One request from load() and one from afterForm(). If the second call were ignored, the
        // count would stay at 1.
        QTRY_COMPARE(platform().requests(QStringLiteral("/api/industry/rentals/contracts/")).size(), std::size_t(2));
        QTRY_VERIFY(idle());
    }

    // Prints the note of a waiting transfer and then receives it, on the page that the desk opens
    // for transfers.
    void fleetTransferIsReceivedOnTheTransfersPage()
    {
        RentalDeskPage *page = openLoaded();
        page->toolButton(QStringLiteral("Fleet transfers"))->click();
        RentalFleetTransfersPage *transfers = page->transfersPage();
        QVERIFY(transfers);
        QTRY_VERIFY(!transfers->transfers().busy() && card(transfers->listView(), QStringLiteral("PJ-01")));
        DeskCard *projector = card(transfers->listView(), QStringLiteral("PJ-01"));
        QCOMPARE(buttonNames(projector),
                 (QStringList{"Transfer PDF", "Receive at destination", "Confirm physical return to source"}));
        button(projector, QStringLiteral("Transfer PDF"))->click();
        // The printer's jobs are not emptied between tests, so this also counts on no earlier test
        // having printed.
        QTRY_COMPARE(m_printer.jobs.size(), 1);
        QVERIFY(m_printer.jobs.first().name.startsWith(QStringLiteral("TAVOLY_Fleet_")));
        // The stand-in writes transfer notes on A5.
        QVERIFY(qAbs(m_printer.jobs.first().pageSizeMm.width() - 148) < 1);

        button(projector, QStringLiteral("Receive at destination"))->click();
        RentalFormDialog *confirm = waitFor<RentalFormDialog>(page);
        QVERIFY(confirm);
        QCOMPARE(confirm->windowTitle(), QStringLiteral("Receive fleet asset"));
        // The transfers page counts as busy for as long as the confirmation is open, not just
        // while a request runs.
        QVERIFY(transfers->transfers().busy());
        // Pressed with the box unticked and no note, which must be refused before the valid
        // attempt below.
        confirm->mainButton()->click();
        QTRY_VERIFY(confirm->errorLabel()->text().startsWith(QStringLiteral("Confirm physical arrival and enter its condition.")));
        input<QCheckBox>(confirm, QStringLiteral("I have inspected the exact physical asset at this branch"))->setChecked(true);
        input<QPlainTextEdit>(confirm, QStringLiteral("Arrival condition / inspection note"))->setPlainText(QStringLiteral("Lamp fine"));
        QPointer<RentalFormDialog> alive(confirm);
        confirm->mainButton()->click();
        QTRY_VERIFY(alive.isNull() || !alive->isVisible());
        QTRY_VERIFY(!transfers->transfers().busy() && !card(transfers->listView(), QStringLiteral("PJ-01")));
        // The empty text shows that this was the last transfer waiting, so the sample data must
        // hold no other.
        QCOMPARE(transfers->listView()->emptyLabel()->text(), fleet_transfers::EmptyList);

        button(transfers, QStringLiteral("Back to rentals"))->click();
        // Going back ends the transfers page, and the desk then returns null for it.
        QTRY_VERIFY(!page->transfersPage());
    }
};

QTEST_MAIN(RentalDeskPageTest)
#include "tst_rental_desk_page.moc"
