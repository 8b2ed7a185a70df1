/*
 * Drives the serial desk page in a plain window without the shell and replaces its two follow-up
 * dialogs with handlers set through seams. The picker handler notes the quantity it was asked for
 * and answers with m_pick, while the note answerer is set by the tests that need one. The
 * refreshSession callback just counts its calls in m_refreshes, which is how the tests tell
 * whether the page got that far. Page, counter and lists are shared and the slots run in
 * declaration order: the first two expect a count of 0, the third takes it to 1 and uses up the
 * two-unit exception.
 */
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/desk_card.h"
#include "gui/kit/desk_list_view.h"
#include "gui/kit/note_dialog.h"
#include "gui/service/serial_desk_page.h"
#include "gui/service/stock_serial_picker.h"
#include "support/gui/desk_probe.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

// The stock serials page against the stand-in's sample shop: offline-sale exceptions matched
// through the serial picker (a fractional quantity never opens it, a cancelled pick changes
// nothing), and the Session refreshed after every change dialog, however it closed.
class SerialDeskPageTest : public QObject {
    Q_OBJECT

    SessionFixture m_fixture;
    std::unique_ptr<QWidget> m_window;
    // Owned by m_window as its child widget, so resetting the window deletes it too.
    SerialDeskPage *m_page = nullptr;
    int m_refreshes = 0;
    // Gets one entry per opened picker, so an empty list proves that no picker was asked for.
    QList<int> m_pickedQuantities;
    // The picker handler's next answer; nullopt stands for a cancelled pick.
    std::optional<QStringList> m_pick;

    DeskCard *card(const QString &text) { return desk_probe::withText(m_page->list(), text); }
    static QPushButton *button(QWidget *card, const QString &text) { return desk_probe::button(card, text); }
    void waitForLoad() { QTRY_VERIFY(!m_page->desk()->busy()); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_fixture.start(), qPrintable(m_fixture.errorText()));
        QVERIFY2(m_fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123")),
                 qPrintable(m_fixture.failure()));
        QVERIFY2(m_fixture.openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture.failure()));
        stock_serial_picker_seam::setHandler([this](const QString &, const QString &,
                                                    int quantity) -> QCoro::Task<std::optional<QStringList>> {
            m_pickedQuantities.append(quantity);
            co_return m_pick;
        });
        PageContext context;
        context.session = &m_fixture.session();
        context.api = m_fixture.session().api();
        context.role = QStringLiteral("administrator");
        // Finishes at once without touching the session; the count is what the tests compare.
        context.refreshSession = [this]() -> QCoro::Task<> {
            ++m_refreshes;
            co_return;
        };
        m_window = std::make_unique<QWidget>();
        followWorkspaceTheme(m_window.get());
        m_page = new SerialDeskPage(context, m_window.get());
        m_window->resize(1000, 700);
        m_window->show();
        waitForLoad();
    }
    void cleanupTestCase()
    {
        // The seams are global and the picker handler captures this, so both are emptied before
        // the test object goes away.
        stock_serial_picker_seam::setHandler({});
        note_dialog_seam::setAnswerer({});
        m_window.reset();
    }

    // Half a unit has no serial to match, so the page must stop at its error text, before the
    // picker and before a refresh.
    void fractionalExceptionNeedsManualReview()
    {
        // With separators on both sides the text is exact about the number: " · 2 units · " does
        // not match a card for 2.5 or 12 units.
        DeskCard *fractional = card(QStringLiteral(" · 2.5 units · "));
        QVERIFY(fractional);
        QTest::mouseClick(button(fractional, QStringLiteral("Match units")), Qt::LeftButton);
        QTRY_COMPARE(m_page->list()->errorLabel()->text(), QString::fromUtf8(SerialDesk::FractionalText));
        QVERIFY(m_pickedQuantities.isEmpty());
        QCOMPARE(m_refreshes, 0);
    }

    void cancelledPickChangesNothing()
    {
        m_pick.reset();
        // Going on after a cancelled pick would ask for the evidence next.
        bool asked = false;
        note_dialog_seam::setAnswerer([&asked](const NoteDialogSpec &) -> std::optional<QString> {
            asked = true;
            return std::nullopt;
        });
        QTest::mouseClick(button(card(QStringLiteral(" · 2 units · ")), QStringLiteral("Match units")),
                          Qt::LeftButton);
        // The list was empty until this click, so a single 2 shows both the right quantity and
        // that the picker opened once.
        QTRY_COMPARE(m_pickedQuantities, QList<int>{2});
        QVERIFY(!asked);
        QCOMPARE(m_refreshes, 0);
        // The answerer refers to the local variable asked, so it has to be taken out before the
        // slot returns.
        note_dialog_seam::setAnswerer({});
    }

    // Carries one match through to the end: the picker handler hands over two real unit ids, the
    // note answerer gives the evidence, and the exception then disappears from the reloaded list.
    void wholeExceptionIsMatchedToPickedUnits()
    {
        const Json exception = [&] {
            // The quantity is compared as text, so "2.5" is passed over and the two-unit exception
            // is found.
            for (const Json &candidate : m_page->desk()->exceptions())
                if (json::textAt(candidate, "quantity") == QLatin1String("2"))
                    return candidate;
            return Json();
        }();
        // The units are fetched for the exception's own product and branch, because the ids given
        // to the picker handler are used in a real match on the platform.
        const Json units =
            *outcomeOf(m_fixture.session().api()->list(
                           QStringLiteral("/api/industry/serials/units/?available=true&product=%1&branch=%2")
                               .arg(json::textAt(exception, "product"), json::textAt(exception, "branch"))))
                 .value;
        QVERIFY(units.size() >= 2);
        m_pick = QStringList{json::textAt(units[0], "id"), json::textAt(units[1], "id")};
        QString asked;
        note_dialog_seam::setAnswerer([&asked](const NoteDialogSpec &spec) -> std::optional<QString> {
            asked = spec.title;
            return QStringLiteral("Box labels match the receipt");
        });
        QTest::mouseClick(button(card(QStringLiteral(" · 2 units · ")), QStringLiteral("Match units")),
                          Qt::LeftButton);
        // The two slots before this one left the counter at 0, so the exact 1 depends on the slot
        // order. The last slot compares with its own starting value instead.
        QTRY_COMPARE(m_refreshes, 1);
        QCOMPARE(asked, QStringLiteral("Confirm offline serial identities"));
        waitForLoad();
        QTRY_VERIFY(!card(QStringLiteral(" · 2 units · ")));
        QVERIFY(card(QStringLiteral(" · 2.5 units · ")));
        note_dialog_seam::setAnswerer({});
    }

    // The answerer returns nullopt, as if the user had closed the note dialog, and the session
    // must be refreshed all the same.
    void closingAStateDialogStillRefreshes()
    {
        note_dialog_seam::setAnswerer(
            [](const NoteDialogSpec &) -> std::optional<QString> { return std::nullopt; });
        const int before = m_refreshes;
        // Which unit is used does not matter; the loop ends on the last card that offers
        // Quarantine.
        DeskCard *unit = nullptr;
        for (DeskCard *found : desk_probe::cards(m_page->list()))
            if (button(found, QStringLiteral("Quarantine")))
                unit = found;
        QVERIFY(unit);
        QTest::mouseClick(button(unit, QStringLiteral("Quarantine")), Qt::LeftButton);
        QTRY_COMPARE(m_refreshes, before + 1);
        note_dialog_seam::setAnswerer({});
    }
};

QTEST_MAIN(SerialDeskPageTest)
#include "tst_serial_desk_page.moc"
