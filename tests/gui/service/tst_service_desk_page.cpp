/*
 * Runs the service desk inside the shell, from its cards and dialogs to the requests that the
 * platform received. One shell and one till fixture serve the whole run, and init clears injected
 * faults before each slot. The slots rely on their order: billing is refused while no shift is
 * open, the next slot opens one, and the booking list holds six cards until the last slot adds a
 * seventh. openDesk returns to Bookings with records loaded, and reasons for state changes come
 * from reason_dialog_seam instead of a visible dialog.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ctime>

#include "gui/checkout/checkout_page.h"
#include "gui/kit/apply_theme.h"
#include "base/session/session.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "gui/app_entry.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/reason_dialog.h"
#include "base/net/http_address.h"
#include "base/util/local_time_text.h"
#include "gui/service/appointment_reschedule_dialog.h"
#include "gui/service/service_desk_page.h"
#include "gui/service/workflow_create_dialog.h"
#include "gui/shell/page_registry.h"
#include "support/gui/desk_probe.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The service desk in the shell against the stand-in's sample shop: the seeded bookings and job
// cards, a job card billed at the till and back, a state change the platform refuses, and the
// create dialog that stays open while a save is in flight and reloads the desk once a save
// was sent.
class ServiceDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_till->session(); }
    // Null while another page, such as the checkout, is current.
    ServiceDeskPage *page()
    {
        return m_shell->workspace() ? qobject_cast<ServiceDeskPage *>(m_shell->workspace()->currentPage())
                                    : nullptr;
    }
    // Switches back to Bookings when the desk is on another view, then waits up to ten seconds for
    // records. A timeout is not reported here; it shows up in the caller's own checks.
    ServiceDeskPage *openDesk()
    {
        m_shell->openPage(QStringLiteral("Service desk"));
        ServiceDeskPage *desk = page();
        if (desk && desk->desk()->view() != ServiceDesk::View::Bookings)
            QTest::mouseClick(desk->bookingsButton(), Qt::LeftButton);
        if (desk)
            (void)QTest::qWaitFor(
                [desk] { return !desk->desk()->busy() && !desk->desk()->records().empty(); }, 10000);
        return desk;
    }
    static DeskCard *card(ServiceDeskPage *desk, const QString &title)
    {
        return desk_probe::titled(desk->list(), title);
    }
    static QStringList buttons(DeskCard *card) { return desk_probe::buttonNames(card); }
    static QPushButton *button(DeskCard *card, const QString &text) { return desk_probe::button(card, text); }
    // Waits for the view and for the end of the load together, since records read earlier could
    // still be the bookings.
    void showJobCards(ServiceDeskPage *desk)
    {
        QTest::mouseClick(desk->jobCardsButton(), Qt::LeftButton);
        QTRY_VERIFY(desk->desk()->view() == ServiceDesk::View::JobCards && !desk->desk()->busy());
    }
    int appointmentReads()
    {
        return int(m_till->platform().requests(QStringLiteral("/api/industry/appointments/")).size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Nairobi is three hours ahead of UTC and has no daylight saving, so a local time sent as
        // if it were UTC would show up in the reschedule test. tzset makes the C library take up
        // the new value, and both calls come before the first local time is used.
        qputenv("TZ", "Africa/Nairobi");
        tzset();
        registerApplicationPages(pageRegistry());
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123")),
                 qPrintable(m_till->failure()));
        m_shell = std::make_unique<Shell>(&session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 720);
        m_shell->show();
    }
    void cleanupTestCase()
    {
        reason_dialog_seam::setAnswerer({});
        m_shell.reset();
        m_till.reset();
    }
    // A fault with uses left over would otherwise hit the next slot's requests.
    void init() { QVERIFY(m_till->platform().clearFaults()); }

    // Runs first, so the six cards are the sample shop's own bookings.
    void seededBookingsShowTheirActions()
    {
        ServiceDeskPage *desk = openDesk();
        QVERIFY(desk);
        QCOMPARE(desk->list()->cards().size(), 6);
        QCOMPARE(desk->createButton()->text(), QStringLiteral("Book appointment"));
        QVERIFY(desk->createButton()->isEnabled());
        DeskCard *booked = card(desk, QStringLiteral("Screen Replacement"));
        QVERIFY(booked);
        // The lists are compared in order, so a button that moved fails as well as one that is
        // gone.
        QCOMPARE(buttons(booked), (QStringList{"Reschedule", "checked in", "completed", "cancelled",
                                               "no show", "Create job card"}));
        // a booking at a branch that takes no appointments keeps its card, without actions on it
        DeskCard *airport = card(desk, QStringLiteral("Lamination"));
        QVERIFY(airport);
        QCOMPARE(buttons(airport), QStringList{"Create job card"});
    }

    // Has to run before the next slot, which opens a shift that stays open for the rest of the
    // run.
    void billingWithoutAShiftIsRefused()
    {
        ServiceDeskPage *desk = openDesk();
        showJobCards(desk);
        DeskCard *ready = card(desk, QStringLiteral("Screen replacement and charger"));
        QVERIFY(ready);
        QTest::mouseClick(button(ready, QStringLiteral("Open checkout")), Qt::LeftButton);
        // Read straight after the click, so the refusal has to be reported within it; the page key
        // then shows that the shell stayed on the desk.
        QCOMPARE(till_probe::messages(m_shell.get()).last(),
                 QStringLiteral("Open a shift in Main Street before billing this job."));
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Service desk"));
    }

    // Follows one job card through billing: its record is copied, handed to the checkout and sold,
    // and the card is then looked up on the new desk, where a receipt has taken the place of the
    // checkout button.
    void jobCardIsBilledAtTheTillAndTheDeskReturns()
    {
        QVERIFY(m_till->openShift());
        ServiceDeskPage *desk = openDesk();
        showJobCards(desk);
        DeskCard *ready = card(desk, QStringLiteral("Screen replacement and charger"));
        QVERIFY(ready);
        // A copy taken before the shell leaves the desk, so the later comparisons do not depend on
        // the old page's records.
        const Json job = [&] {
            for (const Json &record : desk->desk()->records())
                if (json::textAt(record, "title") == QLatin1String("Screen replacement and charger"))
                    return record;
            return Json();
        }();
        QTest::mouseClick(button(ready, QStringLiteral("Open checkout")), Qt::LeftButton);
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        // the job card exactly as loaded, stamped by the shell only
        Json held = *m_shell->heldHandOver();
        // The shell's two stamps come off first, or the text comparison would fail on an unchanged
        // record.
        held.erase("_session_user");
        held.erase("_business");
        QCOMPARE(json::toText(held), json::toText(job));
        auto *till = qobject_cast<CheckoutPage *>(m_shell->workspace()->currentPage());
        QVERIFY(till);
        // The test added nothing to the cart by hand, so both lines come from the job card.
        QCOMPARE(till->till().cart().size(), 2);
        till_probe::clickComplete(till);
        QTRY_COMPARE(m_shell->currentPageKey(), QStringLiteral("Service desk"));
        // The sale has to carry the job's id as its work order; that link is what ties the receipt
        // to the job card.
        QCOMPARE(json::textAt(m_till->postedSales().last(), "work_order"), json::textAt(job, "id"));

        // back on a fresh desk, on Bookings; the job card now offers its receipt
        desk = page();
        QVERIFY(desk);
        QCOMPARE(desk->desk()->view(), ServiceDesk::View::Bookings);
        QTRY_VERIFY(!desk->desk()->busy());
        showJobCards(desk);
        DeskCard *billed = card(desk, QStringLiteral("Screen replacement and charger"));
        QVERIFY(billed);
        QVERIFY(button(billed, QStringLiteral("View receipt")));
        QVERIFY(!button(billed, QStringLiteral("Open checkout")));
        // Completing the sale may already have added a receipt to the list, so the check is for
        // one more than now and not for a fixed number.
        const int receipts = m_till->receipts.size();
        QTest::mouseClick(button(billed, QStringLiteral("View receipt")), Qt::LeftButton);
        QTRY_COMPARE(m_till->receipts.size(), receipts + 1);
        QCOMPARE(m_till->receipts.last().saleId.value_or(QString()),
                 json::textAt(m_till->postedSales().last(), "id"));
        // This receipt was asked for with a click, so it must not be marked as one that opened by
        // itself after a sale.
        QVERIFY(!m_till->receipts.last().automatic);
    }

    // The dialog opens on the booking as loaded; the move reaches the platform in UTC and the
    // reloaded desk shows the new local start.
    void bookingIsRescheduledFromItsCard()
    {
        ServiceDeskPage *desk = openDesk();
        DeskCard *booked = card(desk, QStringLiteral("Screen Replacement"));
        QVERIFY(booked);
        const Json booking = [&] {
            for (const Json &record : desk->desk()->records())
                if (json::textAt(record, "service_name") == QLatin1String("Screen Replacement"))
                    return record;
            return Json();
        }();
        QTest::mouseClick(button(booked, QStringLiteral("Reschedule")), Qt::LeftButton);
        AppointmentRescheduleDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_shell->window()->findChild<AppointmentRescheduleDialog *>()) != nullptr);
        QTRY_VERIFY(!dialog->model()->loading());
        QCOMPARE(dialog->model()->staff().value_or(QString()), json::textAt(booking, "staff"));
        // The length is worked out from the two timestamps: a booking from 10:00 to 10:30 spans
        // 1800 seconds, which gives 30.
        const qint64 minutes =
            QDateTime::fromString(json::textAt(booking, "starts_at"), Qt::ISODateWithMs)
                .secsTo(QDateTime::fromString(json::textAt(booking, "ends_at"), Qt::ISODateWithMs))
            / 60;
        QCOMPARE(dialog->durationInput()->text(), QString::number(minutes));

        // In the zone set by initTestCase, 15:30 is 12:30 UTC. Counting twelve days from today
        // keeps the start in the future whenever the test runs.
        const QDateTime start(QDate::currentDate().addDays(12), QTime(15, 30), Qt::LocalTime);
        // The start is set on the model and not through the start button, so redraw has to bring
        // the widgets into line before the button text is read.
        dialog->model()->chooseStart(start);
        dialog->redraw();
        QVERIFY(dialog->startButton()->text().startsWith(
            QStringLiteral("Start: ") + start.toString(QStringLiteral("yyyy-MM-dd HH:mm")) + QStringLiteral(" (")));
        QTest::keyClicks(dialog->reasonInput(), QStringLiteral("Part arrives late"));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!m_shell->window()->findChild<AppointmentRescheduleDialog *>());

        const QStringList posted = m_till->platform().postedBodies(
            http::apiPath({QStringLiteral("industry"), QStringLiteral("appointments"),
                           json::textAt(booking, "id"), QStringLiteral("reschedule")}));
        // One body on this booking's own reschedule path: the move was sent once and not repeated.
        QCOMPARE(posted.size(), 1);
        const Json sent = json::parse(posted.first().toUtf8());
        QCOMPARE(json::textAt(sent, "starts_at"), local_time_text::utcIso(start));
        // The end must move with the start. A 30-minute booking put at 15:30 ends at 16:00 local
        // time and is sent as 13:00 UTC.
        QCOMPARE(json::textAt(sent, "ends_at"), local_time_text::utcIso(start.addSecs(minutes * 60)));
        desk = page();
        QTRY_VERIFY(!desk->desk()->busy() && card(desk, QStringLiteral("Screen Replacement")));
        // The label that holds the start is not fixed here; one label on the card beginning with
        // the new local time is enough.
        bool shown = false;
        for (QLabel *line : card(desk, QStringLiteral("Screen Replacement"))->findChildren<QLabel *>())
            shown = shown || line->text().startsWith(local_time_text::of(start));
        QVERIFY(shown);
    }

    // Sends a cancellation with an empty reason, which the platform turns down. The desk has to
    // show that answer and keep its six cards.
    void refusedStateChangeShowsOnTheErrorLine()
    {
        ServiceDeskPage *desk = openDesk();
        // The two results differ: an optional holding an empty text is an answer and goes on to
        // the platform, while nullopt counts as closing the dialog. The question labelled
        // "Required reason" gets the first, and a different question would be cancelled.
        reason_dialog_seam::setAnswerer([](const ReasonQuestion &question) -> std::optional<QString> {
            return question.label == QLatin1String("Required reason") ? std::optional<QString>(QString())
                                                                      : std::nullopt;
        });
        DeskCard *booked = card(desk, QStringLiteral("Phone Repair"));
        QVERIFY(booked);
        QTest::mouseClick(button(booked, QStringLiteral("cancelled")), Qt::LeftButton);
        QTRY_VERIFY(desk->list()->errorLabel()->isVisible());
        QVERIFY(desk->list()->errorLabel()->text().contains(QStringLiteral("Give a reason")));
        QCOMPARE(desk->list()->cards().size(), 6);
        reason_dialog_seam::setAnswerer({});
    }

    // While the booking is in flight nothing dismisses the dialog; once a save was sent, closing
    // the dialog reloads the desk, and a save under the same id with other details is refused.
    void createDialogStaysWhileSavingAndReloadsAfterASentSave()
    {
        ServiceDeskPage *desk = openDesk();
        QTest::mouseClick(desk->createButton(), Qt::LeftButton);
        WorkflowCreateDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = m_shell->window()->findChild<WorkflowCreateDialog *>()) != nullptr);
        QTRY_VERIFY(!dialog->form()->loading());
        // Reached through the dialog, so it is used here just as long as the dialog is open.
        WorkflowCreateForm &form = *dialog->form();
        // The branch comes first and is waited for, because the staff and service options read
        // below are taken from the form after that choice.
        QCoro::waitFor(form.chooseBranch(*session().branch()));
        form.chooseCustomer(session().customers()[0].id());
        form.chooseStaff(json::textAt(form.staffOptions()[0], "id"));
        form.chooseService(json::textAt(form.services()[0], "id"));
        form.chooseTime(QDateTime(QDate::currentDate().addDays(10), QTime(10, 0), Qt::LocalTime));

        // The count of 2 covers the first attempt and the resend that Qt makes by itself after a
        // dropped connection. Both drops are then used up, so the second save gets a real answer.
        QVERIFY(m_till->platform().setFault(QStringLiteral("POST"),
                                            QStringLiteral("/api/industry/appointments/"),
                                            QStringLiteral("commit_then_drop"), Json{{"count", 2}}));
        const int readsBefore = appointmentReads();
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        // Saving has to start within the click, so there is no wait. On failure the message is the
        // form's own error, or "not sent" if it has none.
        QVERIFY2(form.saving(), qPrintable(form.error().value_or(QStringLiteral("not sent"))));
        QVERIFY(!dialog->branchChoice()->isEnabled() && !dialog->timeButton()->isEnabled());
        // reject() would close an ordinary QDialog at once; while form.saving() holds, this one
        // has to ignore it, and the outside click too.
        dialog->reject();  // Escape
        dialog->tapOutside();  // a click outside
        QVERIFY(dialog->isVisible());
        QTRY_VERIFY(!form.saving());
        QVERIFY(form.error().has_value());
        // The inputs open again after the lost answer, which is what allows the length to be
        // changed for the second save.
        QVERIFY(dialog->branchChoice()->isEnabled());

        // the platform kept the first booking; the same id with another length is refused
        form.setDuration(QStringLiteral("45"));
        QTest::mouseClick(dialog->mainButton(), Qt::LeftButton);
        QTRY_VERIFY(!form.saving());
        QVERIFY2(form.error()->contains(QStringLiteral("different request")), qPrintable(*form.error()));

        // The same gesture that was ignored during the save now closes the dialog.
        dialog->tapOutside();
        QTRY_VERIFY(!m_shell->window()->findChild<WorkflowCreateDialog *>());
        QTRY_VERIFY(appointmentReads() > readsBefore);
        // Six seeded bookings plus the one that the platform kept make seven, although both saves
        // ended in an error on the form. A second booking from the changed save would make eight.
        QTRY_COMPARE(page()->list()->cards().size(), 7);
    }
};

QTEST_MAIN(ServiceDeskPageTest)
#include "tst_service_desk_page.moc"
