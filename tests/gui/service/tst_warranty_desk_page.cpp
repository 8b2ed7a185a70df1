/*
 * Drives the real desk page inside a real shell with clicks and key presses, then compares what
 * the dialogs and cards show with what the platform has stored. One till and one shell are set up
 * before the first case and shared by all three, and page pointers and JSON records are read
 * through small helpers. The cases build on each other in the order they are declared. The first
 * leaves a seeded registration voided, the second registers that serial again, and the third
 * raises its claim on the new registration. A case run alone therefore lacks the data it starts
 * from.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "base/session/session.h"
#include "gui/app_entry.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/desk_write_dialog.h"
#include "gui/kit/limited_text_edit.h"
#include "gui/kit/segmented_switch.h"
#include "gui/service/warranty_desk_page.h"
#include "gui/service/warranty_registration_dialog.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/desk_probe.h"
#include "support/gui/till_fixture.h"

// The warranties desk in the shell against the stand-in's sample shop: voiding a registration
// (refused while a claim is open, then accepted), registering the voided serial again through a
// lost answer that is retried unchanged and registers once, and a claim received and moved on.
class WarrantyDeskPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_till;
    // Holds a pointer to the session inside m_till, so it is declared after it: members are
    // destroyed in reverse order and the shell goes first.
    std::unique_ptr<Shell> m_shell;

    // Null when there is no workspace yet or when the current page is of another type, because
    // qobject_cast then gives null.
    WarrantyDeskPage *page()
    {
        return m_shell->workspace() ? qobject_cast<WarrantyDeskPage *>(m_shell->workspace()->currentPage())
                                    : nullptr;
    }
    // The result of the wait is dropped on purpose with (void): after 10 seconds without records
    // the desk is still returned, and the caller's own checks then fail. A null return means the
    // warranties page did not open.
    WarrantyDeskPage *openDesk()
    {
        m_shell->openPage(QStringLiteral("Warranties"));
        WarrantyDeskPage *desk = page();
        if (desk)
            (void)QTest::qWaitFor(
                [desk] { return !desk->desk()->busy() && !desk->desk()->records().empty(); }, 10000);
        return desk;
    }
    // Callers pass either a whole title or, for claims, just its leading part. Where two cards
    // share a title, use cardOffering instead.
    static DeskCard *card(WarrantyDeskPage *desk, const QString &text)
    {
        return desk_probe::withText(desk->list(), text);
    }
    // The card titled title that offers the button action (a voided registration and the new
    // one of the same serial share their title).
    static DeskCard *cardOffering(WarrantyDeskPage *desk, const QString &title, const QString &action)
    {
        for (DeskCard *found : desk_probe::cards(desk->list()))
            if (found->title()->text() == title && desk_probe::button(found, action))
                return found;
        return nullptr;
    }
    static QStringList buttons(DeskCard *card) { return desk_probe::buttonNames(card); }
    static QPushButton *button(DeskCard *card, const QString &text) { return desk_probe::button(card, text); }
    DeskWriteDialog *dialog() { return desk_probe::waitFor<DeskWriteDialog>(m_shell->window()); }
    // Looks for the dialog object among the window's children, so a dialog that is merely hidden
    // still counts as open. It has to be deleted within 5 seconds.
    bool dialogClosed()
    {
        return QTest::qWaitFor([this] { return !m_shell->window()->findChild<DeskWriteDialog *>(); }, 5000);
    }
    Json cloudRegistration(const QString &serial, bool voided)
    {
        // A registration is active while voided_at is null, and a missing field counts as null
        // too. With voided false, a null field gives true != false and matches; with voided true
        // it gives true != true and is passed over. No match returns a null Json, which callers
        // catch with is_object().
        for (const Json &record :
             m_till->cloudList(QStringLiteral("/api/industry/warranties/registrations/?search=") + serial))
            if (record.value("voided_at", Json()).is_null() != voided)
                return record;
        return Json();
    }
    // Asks the platform anew on each call, so it can be polled from a QTRY macro. The result is an
    // empty array when the serial has no claim.
    Json claimsOf(const QString &serial)
    {
        Json found = Json::array();
        for (const Json &claim : m_till->cloudList(QStringLiteral("/api/industry/warranties/claims/")))
            if (json::textAt(claim, "serial") == serial)
                found.push_back(claim);
        return found;
    }
    // The seeded registrations: the first has an open claim, the second none.
    Json seeded(int index)
    {
        // Sorting by id makes the pick independent of the order in which the platform lists the
        // records.
        Json all = m_till->cloudList(QStringLiteral("/api/industry/warranties/registrations/"));
        std::sort(all.begin(), all.end(),
                  [](const Json &a, const Json &b) { return json::textAt(a, "id") < json::textAt(b, "id"); });
        const Json open = m_till->cloudList(QStringLiteral("/api/industry/warranties/claims/"));
        for (const Json &registration : all) {
            bool claimed = false;
            for (const Json &claim : open)
                claimed = claimed || json::textAt(claim, "warranty") == json::textAt(registration, "id");
            // Index 0 takes the lowest id that some claim names, and any other index the lowest id
            // that none names; a claim's status is not read. Once the serial has been registered
            // again, index 1 may find either the voided or the new record, so the later cases take
            // just the serial from it, which both share.
            if (claimed == (index == 0))
                return registration;
        }
        return Json();
    }
    // Must equal the card's title exactly, since cardOffering compares whole strings. Description
    // "Drill" and serial "A1" give "Drill · A1".
    static QString titleOf(const Json &registration)
    {
        return json::textAt(registration, "description") + QStringLiteral(" · ")
               + json::textAt(registration, "serial");
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The pages are registered before the shell has to open one by name, and the till is
        // started before the shell takes its session. If the start fails, Qt Test runs none of the
        // cases.
        registerApplicationPages(pageRegistry());
        m_till = std::make_unique<TillFixture>();
        QVERIFY2(m_till->start(QStringLiteral("admin"), QStringLiteral("admin123")),
                 qPrintable(m_till->failure()));
        m_shell = std::make_unique<Shell>(&m_till->session());
        followWorkspaceTheme(m_shell.get());
        m_shell->resize(1280, 720);
        // isVisible() is false for widgets in a window that was never shown, so without this the
        // check for hidden controls in the claims case would prove nothing.
        m_shell->show();
    }
    void cleanupTestCase()
    {
        // The shell goes before the session it points to. Resetting an empty pointer does nothing,
        // so this also works when initTestCase stopped early.
        m_shell.reset();
        m_till.reset();
    }
    // Runs before each case, so a fault that an earlier case set and did not use up cannot disturb
    // the next one.
    void init() { QVERIFY(m_till->platform().clearFaults()); }

    void voidIsRefusedWhileAClaimIsOpenThenVoidsTheOther()
    {
        WarrantyDeskPage *desk = openDesk();
        QVERIFY(desk);
        // Both records are read before anything is clicked. They supply the titles and serials
        // used below, even after the platform's own copy has changed.
        const Json claimed = seeded(0);
        const Json unclaimed = seeded(1);
        QVERIFY(claimed.is_object() && unclaimed.is_object());

        // The platform refuses: the refusal shows in the dialog, the request stays frozen.
        QVERIFY(cardOffering(desk, titleOf(claimed), QStringLiteral("Void registration")));
        QTest::mouseClick(button(card(desk, titleOf(claimed)), QStringLiteral("Void registration")),
                          Qt::LeftButton);
        DeskWriteDialog *voiding = dialog();
        QVERIFY(voiding);
        QCOMPARE(voiding->windowTitle(), QStringLiteral("Void this serial warranty"));
        auto *reason = voiding->findChild<QPlainTextEdit *>();
        QVERIFY(reason);
        QTest::keyClicks(reason, QStringLiteral("Sold in error"));
        QTest::mouseClick(voiding->mainButton(), Qt::LeftButton);
        // The button's new text is the sign that the platform has answered, so the error label is
        // read after it.
        QTRY_COMPARE(voiding->mainButton()->text(), QStringLiteral("Retry same request"));
        QVERIFY2(voiding->errorLabel()->text().endsWith(QStringLiteral("Resolve open claims first.\n")
                                                        + QString::fromUtf8(WarrantyDesk::RetryLine)),
                 qPrintable(voiding->errorLabel()->text()));
        // With the reason locked, a retry can send nothing but the same request.
        QVERIFY(!reason->isEnabled());
        QTest::mouseClick(voiding->closeButton(), Qt::LeftButton);
        QVERIFY(dialogClosed());
        // Closing the dialog after the refusal must leave the registration active on the platform.
        QVERIFY(cloudRegistration(json::textAt(claimed, "serial"), false).is_object());

        desk = page();
        QTRY_VERIFY(!desk->desk()->busy());
        QVERIFY(cardOffering(desk, titleOf(unclaimed), QStringLiteral("Void registration")));
        QTest::mouseClick(button(card(desk, titleOf(unclaimed)), QStringLiteral("Void registration")),
                          Qt::LeftButton);
        voiding = dialog();
        QVERIFY(voiding);
        QTest::keyClicks(voiding->findChild<QPlainTextEdit *>(), QStringLiteral("Unit swapped at the counter"));
        QTest::mouseClick(voiding->mainButton(), Qt::LeftButton);
        QVERIFY(dialogClosed());
        DeskCard *voided = nullptr;
        // The card is looked up again on every try, so the code below works on the card that
        // passed and not on one from before the list was refreshed. The button list is compared as
        // a whole: voiding and claiming must both be gone.
        QTRY_VERIFY((voided = card(desk, titleOf(unclaimed)))
                    && buttons(voided) == QStringList{QStringLiteral("Warranty PDF")});
        // Just the start and the end of the coverage line are fixed; the text between them is left
        // open.
        bool marked = false;
        for (QLabel *line : voided->findChildren<QLabel *>())
            marked = marked || (line->text().startsWith(QStringLiteral("Coverage: "))
                                && line->text().endsWith(QStringLiteral(" · VOID")));
        QVERIFY(marked);
        QCOMPARE(json::textAt(cloudRegistration(json::textAt(unclaimed, "serial"), true), "void_reason"),
                 QStringLiteral("Unit swapped at the counter"));
    }

    void voidedSerialIsRegisteredOnceThroughALostAnswer()
    {
        WarrantyDeskPage *desk = openDesk();
        const Json old = cloudRegistration(json::textAt(seeded(1), "serial"), true);
        QVERIFY2(old.is_object(), "the previous case voids this registration");
        const QString serial = json::textAt(old, "serial");

        QTest::mouseClick(desk->registerButton(), Qt::LeftButton);
        auto *form = qobject_cast<WarrantyRegistrationDialog *>(dialog());
        QVERIFY(form);
        QTest::keyClicks(form->receiptInput(), json::textAt(old, "receipt"));
        QTest::mouseClick(form->findButton(), Qt::LeftButton);
        // An enabled find button shows that the lookup is over, and this receipt offers two sold
        // items. Neither may be preselected, hence the index of -1 below.
        QTRY_VERIFY(form->soldItemChoice()->count() == 2 && form->findButton()->isEnabled());
        QCOMPARE(form->soldItemChoice()->currentIndex(), -1);
        const int option =
            form->soldItemChoice()->findData(QVariant::fromValue(json::at(old, "sale_line").get<qint64>()));
        QVERIFY(option >= 0);
        form->soldItemChoice()->setCurrentIndex(option);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the signal is sent by hand.
        emit form->soldItemChoice()->activated(option);
        QTest::keyClicks(form->serialInput(), serial);
        QTest::keyClicks(form->termsInput(), QStringLiteral("Defects only"));

        // Days out of range send nothing and freeze nothing.
        const QString path = QStringLiteral("/api/industry/warranties/registrations/");
        const qsizetype postsBefore = m_till->platform().postedBodies(path).size();
        // Typed keys are added to the text already in the field, so it is cleared first.
        form->daysInput()->clear();
        QTest::keyClicks(form->daysInput(), QStringLiteral("3651"));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(form->errorLabel()->text(), QString::fromUtf8(WarrantyRegistrationForm::CheckText));
        QVERIFY(form->serialInput()->isEnabled());
        form->daysInput()->clear();
        QTest::keyClicks(form->daysInput(), QStringLiteral("90"));

        // The count of 2 covers the first attempt and Qt's own resend. With 1, the resend could
        // get its answer and the dialog would never offer the retry.
        QVERIFY(m_till->platform().setFault(QStringLiteral("POST"), path, QStringLiteral("commit_then_drop"),
                                            Json{{"count", 2}}));
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QTRY_COMPARE(form->mainButton()->text(), QStringLiteral("Retry same request"));
        QVERIFY(form->errorLabel()->text().endsWith(
            QStringLiteral("\n") + QString::fromUtf8(WarrantyRegistrationForm::RetryLine)));
        // The list type is spelled out because the inputs are of different widget classes, and a
        // bare braced list would have no common type.
        for (QWidget *input : std::initializer_list<QWidget *>{form->receiptInput(), form->findButton(),
                                                               form->soldItemChoice(), form->serialInput(),
                                                               form->daysInput(), form->termsInput()})
            QVERIFY(!input->isEnabled());
        QTest::mouseClick(form->mainButton(), Qt::LeftButton);
        QVERIFY(dialogClosed());

        // The first attempt, Qt's own resend and the retry: one body, byte for byte.
        const QStringList posts = m_till->platform().postedBodies(path).mid(postsBefore);
        // A lower bound, so the check does not depend on whether Qt resent the request by itself.
        QVERIFY(posts.size() >= 2);
        QCOMPARE(posts.last(), posts.first());
        const Json sent = json::parse(posts.first().toUtf8());
        // The id is already in the posted body, so it is chosen on the till's side, and equal
        // bodies mean the retry repeats it.
        QVERIFY(posts.first().startsWith(QStringLiteral("{\"id\":\"")));
        QVERIFY(json::at(sent, "sale_line").is_number_integer());
        QVERIFY(json::at(sent, "coverage_days").is_number_integer());
        // This also proves that the refused 3651 was never posted: it would have been the first
        // body after postsBefore.
        QCOMPARE(json::at(sent, "coverage_days").get<int>(), 90);
        QCOMPARE(json::textAt(sent, "serial"), serial);

        // The voided record of this serial adds 0 and the new one 1. A retry registered a second
        // time would make it 2.
        int active = 0;
        for (const Json &record :
             m_till->cloudList(QStringLiteral("/api/industry/warranties/registrations/?search=") + serial))
            active += record.value("voided_at", Json()).is_null() ? 1 : 0;
        QCOMPARE(active, 1);
        desk = page();
        QTRY_VERIFY(!desk->desk()->busy());
        // The voided card has the same title but no claim button, so finding this pair means the
        // new registration is on screen.
        QVERIFY(cardOffering(desk, titleOf(old), QStringLiteral("Receive claim")));
    }

    void claimIsReceivedAndMovedOn()
    {
        WarrantyDeskPage *desk = openDesk();
        // The active record here is the one the previous case registered.
        const Json covered = cloudRegistration(json::textAt(seeded(1), "serial"), false);
        QVERIFY(covered.is_object());
        const QString serial = json::textAt(covered, "serial");
        DeskCard *registration = cardOffering(desk, titleOf(covered), QStringLiteral("Receive claim"));
        QVERIFY(registration);
        QTest::mouseClick(button(registration, QStringLiteral("Receive claim")), Qt::LeftButton);
        DeskWriteDialog *receiving = dialog();
        QVERIFY(receiving);
        QCOMPARE(receiving->windowTitle(), QStringLiteral("Receive warranty claim"));
        QTest::keyClicks(receiving->findChild<QPlainTextEdit *>(), QStringLiteral("Battery drains overnight"));
        QTest::mouseClick(receiving->mainButton(), Qt::LeftButton);
        QVERIFY(dialogClosed());
        // The serial had no claim before, so exactly one is expected. The cast gives both sides of
        // the comparison the same type.
        QTRY_COMPARE(int(claimsOf(serial).size()), 1);

        desk = page();
        QTRY_VERIFY(!desk->desk()->busy());
        QTest::mouseClick(desk->viewSwitch()->segment(1), Qt::LeftButton);
        // Waits for the switch to the claims view and for its loading to end, as the cards are
        // read next.
        QTRY_VERIFY(desk->desk()->claimsView() && !desk->desk()->busy());
        QVERIFY(!desk->searchField()->isVisible() && !desk->registerButton()->isVisible());
        const QString reference = json::textAt(claimsOf(serial)[0], "reference");
        // The title is matched up to "Receipt ", leaving what follows open.
        DeskCard *claim = card(desk, reference + QStringLiteral(" · received · Receipt "));
        QVERIFY(claim);
        // Compared in order and in full: a received claim offers these two moves and no other.
        QCOMPARE(buttons(claim), (QStringList{QStringLiteral("in assessment"), QStringLiteral("rejected")}));

        QTest::mouseClick(button(claim, QStringLiteral("in assessment")), Qt::LeftButton);
        DeskWriteDialog *moving = dialog();
        QVERIFY(moving);
        QCOMPARE(moving->windowTitle(), QStringLiteral("Record in assessment"));
        QTest::keyClicks(moving->findChild<QPlainTextEdit *>(), QStringLiteral("Sent to the workshop"));
        QTest::mouseClick(moving->mainButton(), Qt::LeftButton);
        QVERIFY(dialogClosed());
        // The stored status has an underscore, while the button and the window title show it with
        // a space.
        QTRY_COMPARE(json::textAt(claimsOf(serial)[0], "status"), QStringLiteral("in_assessment"));
        // The desk stays on claims and shows the moved claim with its new event and states.
        QTRY_VERIFY(!desk->desk()->busy()
                    && card(desk, reference + QStringLiteral(" · in_assessment · Receipt ")));
        // Fetched again, because the earlier pointer belongs to the card as it was before the
        // move.
        claim = card(desk, reference + QStringLiteral(" · in_assessment · Receipt "));
        QCOMPARE(buttons(claim), (QStringList{QStringLiteral("approved"), QStringLiteral("rejected")}));
        // The event line starts with the new state and the typed note; the rest is left open.
        bool event = false;
        for (QLabel *line : claim->findChildren<QLabel *>())
            event = event || line->text().startsWith(QStringLiteral("in_assessment · Sent to the workshop · "));
        QVERIFY(event);
    }
};

// Creates the QApplication that widgets need and runs the cases in the order of their declaration.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(WarrantyDeskPageTest)
#include "tst_warranty_desk_page.moc"
