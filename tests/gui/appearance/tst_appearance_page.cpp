/*
 * Tests the appearance settings page: loading, choosing an accent and widgets, saving with a
 * reason, and what happens when a save is refused, unanswered or overtaken. Its saves carry the
 * last loaded revision and an operation id. After a stale or unanswered save the form freezes, so
 * that a retry repeats the identical request until a save or a reload succeeds. The cases compare
 * three places: the page's own widgets, the request bodies logged by the platform, and the accent
 * of the shared workspace appearance.
 */
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "base/net/api.h"
#include "gui/appearance/appearance_settings_page.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "gui/kit/executive_header.h"
#include "gui/kit/message_bar.h"
#include "base/session/workspace_appearance.h"
#include "support/session_fixture.h"

namespace {

const QString Path = QString::fromLatin1(AppearanceSettingsPage::Path);
const QString CannotReach = QStringLiteral("Cannot reach the server. Check your connection and server address.");

// The appearanceChip property tells palette buttons from other buttons on the page that might
// carry the same text. Gives null if none matches, which chooseAndType checks before clicking.
QPushButton *chip(const QWidget &page, const QString &name)
{
    for (QPushButton *button : page.findChildren<QPushButton *>()) {
        if (button->property("appearanceChip").toBool() && button->text() == name)
            return button;
    }
    return nullptr;
}

// Gives null for an unknown name, and the callers use the result directly, so a renamed label has
// to be changed in the tests as well.
QCheckBox *widgetBox(const QWidget &page, const QString &name)
{
    for (QCheckBox *box : page.findChildren<QCheckBox *>()) {
        if (box->text() == name)
            return box;
    }
    return nullptr;
}

// Found by object name because the visible text changes, from "Save appearance" to "Retry same
// change" while the form is frozen.
QPushButton *saveButton(const QWidget &page)
{
    return page.findChild<QPushButton *>(QStringLiteral("appearance-save"));
}

// The order is that of the child widgets, so comparing the whole list checks the order of the
// boxes as well as their state.
QStringList tickedWidgets(const QWidget &page)
{
    QStringList ticked;
    for (QCheckBox *box : page.findChildren<QCheckBox *>()) {
        if (box->isChecked())
            ticked.append(box->text());
    }
    return ticked;
}

}  // namespace

// Each function gets a fixture of its own, because many of them change the stored presentation and
// count its revisions from 1.
class AppearancePageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;

    Session &session() { return m_fixture->session(); }
    StandinPlatform &platform() { return m_fixture->platform(); }

    std::unique_ptr<AppearanceSettingsPage> openPage()
    {
        auto page = std::make_unique<AppearanceSettingsPage>(session().api(), describeFunction(), &session());
        page->resize(900, 1100);
        page->show();
        return page;
    }
    // A failed load also leaves the page idle, so both conditions are needed to know that the form
    // holds data.
    static bool settled(const AppearanceSettingsPage &page) { return !page.isBusy() && page.form().hasLoaded(); }

    // The bodies of the page's saves the platform received, as JSON text.
    QStringList sentSaves()
    {
        QStringList bodies;
        for (const Json &entry : platform().requests(Path)) {
            // The operation id marks the page's own saves. The PUT from changeFromElsewhere has
            // none and is left out, so indexes into this list count the page's attempts alone.
            if (json::textAt(entry, "method") == QLatin1String("PUT") && json::at(entry.at("body"), "operation_id").is_string())
                bodies.append(json::toText(entry.at("body")));
        }
        return bodies;
    }

    // Another administrator saves a change from elsewhere: the page's revision is then stale.
    void changeFromElsewhere(qint64 revision)
    {
        // Signs in separately for its own token, so the page's session does not take part in this
        // change and learns nothing of it.
        const Json tokens = platform().signIn(QStringLiteral("admin"), QStringLiteral("admin123"));
        const QString access = json::textAt(tokens, "access");
        const QString business = platform().businessId(access, QStringLiteral("Sample Shop"));
        Json body = Json::object();
        // Has to be the revision currently stored for the reply to be 200. After
        // changeFromElsewhere(1) the platform is at 2 while an open page still holds 1.
        body["revision"] = revision;
        body["accent"] = "#6B3FA0";
        body["widgets"] = Json::array({"sales", "top_products"});
        body["reason"] = "Board decision";
        const auto reply = platform().request("PUT", Path, body, StandinPlatform::authHeaders(access, business));
        QCOMPARE(reply.status, 200);
    }

    // Does not save. Callers do that themselves, either awaited through save() or by clicking the
    // button when they need to act while the request is pending.
    void chooseAndType(AppearanceSettingsPage &page, const QString &palette, const QString &reason)
    {
        QPushButton *button = chip(page, palette);
        QVERIFY(button);
        button->click();
        page.findChild<QLineEdit *>(QStringLiteral("appearance-reason"))->setText(reason);
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        QVERIFY2(m_fixture->signIn(QStringLiteral("admin"), QStringLiteral("admin123")), qPrintable(m_fixture->failure()));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture->failure()));
        // Drops the log of the sign-in and of opening the business, so later requests belong to
        // the test.
        QVERIFY(platform().clearRequests());
    }
    void cleanup()
    {
        m_fixture.reset();
        // The workspace appearance is shared and outlives the fixture, so an accent applied here
        // would still be set in the next function. A null presentation takes it back to the
        // default.
        workspaceAppearance().usePresentation(Json());
    }

    void openingLoadsTheSavedPresentation()
    {
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        const auto *header = page->findChild<ExecutiveHeader *>();
        QVERIFY(header);
        QCOMPARE(header->eyebrow(), QStringLiteral("TAVOLY • BUSINESS INTELLIGENCE"));
        QCOMPARE(header->title(), QStringLiteral("Make it your workspace"));
        QCOMPARE(header->description(), QStringLiteral("Choose your business accent and dashboard widgets. "
                                                       "Permissions and financial records remain controlled by your role."));
        // Checking a second chip as unselected guards against a page that marks them all.
        QVERIFY(chip(*page, QStringLiteral("Industry default"))->isChecked());
        QVERIFY(!chip(*page, QStringLiteral("Harbour blue"))->isChecked());
        // The sample shop shows every section of its dashboard.
        QCOMPARE(tickedWidgets(*page), (QStringList{"Sales", "Gross profit", "Expenses", "Loyalty rewards",
                                                   "Net operating profit", "Stock value", "Number of sales",
                                                   "Sales trend", "Payment mix", "Recent sales", "Stock alerts",
                                                   "Staff activity", "Top products"}));
        QCOMPARE(saveButton(*page)->text(), QStringLiteral("Save appearance"));
        QCOMPARE(saveButton(*page)->accessibleName(), QStringLiteral("Save appearance"));
        QCOMPARE(page->error(), QString());
    }

    void saveAppliesTheAccentAndSendsTheRepliedRevisionNext()
    {
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        // The spaces around the reason are there to be trimmed; the sent text is compared without
        // them below.
        chooseAndType(*page, QStringLiteral("Harbour blue"), QStringLiteral("  Match the new shop front  "));
        // Thirteen sections start ticked. Unticking this one and the next leaves eleven, and the
        // sent list below must lack the keys of those two.
        widgetBox(*page, QStringLiteral("Sales trend"))->click();
        widgetBox(*page, QStringLiteral("Top products"))->click();
        QCoro::waitFor(page->save());

        QCOMPARE(page->error(), QString());
        QCOMPARE(workspaceAppearance().accent(), QRgb(0xFF1E5AA8));
        // The reason is cleared after a successful save, so the next change cannot go out under an
        // old explanation.
        QCOMPARE(page->reason(), QString());
        QCOMPARE(MessageBar::of(page.get())->text(), QString::fromLatin1(AppearanceSettingsPage::SavedText));
        QVERIFY(chip(*page, QStringLiteral("Harbour blue"))->isChecked());
        QCOMPARE(json::toText(page->form().loaded()->at("revision")), QStringLiteral("2"));
        // value(0) gives an empty string if nothing was sent, where at(0) would stop the whole
        // program.
        const Json first = json::parse(sentSaves().value(0).toUtf8());
        QCOMPARE(json::textAt(first, "reason"), QStringLiteral("Match the new shop front"));
        QCOMPARE(json::toText(first.at("widgets")),
                 QStringLiteral("[\"sales\",\"gross_profit\",\"expenses\",\"loyalty_rewards\",\"net_profit\","
                                "\"stock_value\",\"sale_count\",\"payments\",\"recent\",\"stock_alerts\",\"activity\"]"));

        // The reason does not carry over; the next change needs its own and the new revision.
        QCoro::waitFor(page->save());
        QCOMPARE(page->error(), QString::fromLatin1(AppearanceForm::IncompleteText));
        // Still one body: the missing reason is noticed in the page, before a request is made.
        QCOMPARE(sentSaves().size(), 1);
        chooseAndType(*page, QStringLiteral("Industry default"), QStringLiteral("Back to the default"));
        QCoro::waitFor(page->save());
        QCOMPARE(sentSaves().size(), 2);
        const Json second = json::parse(sentSaves().value(1).toUtf8());
        // The first save moved the stored revision from 1 to 2. Sending 1 again would be refused
        // as stale, so this shows that the page took the number from the reply.
        QCOMPARE(json::toText(second.at("revision")), QStringLiteral("2"));
        // toText keeps the JSON quotes, so the expected value is a pair of them: the default is
        // sent as an empty accent and not as a colour.
        QCOMPARE(json::toText(second.at("accent")), QStringLiteral("\"\""));
        QCOMPARE(workspaceAppearance().accent(), QRgb(WorkspaceAppearance::DefaultAccent));
    }

    void incompleteInputSendsNothing_data()
    {
        QTest::addColumn<bool>("untickAll");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no widget ticked") << true << "Rebrand";
        // Spaces count as no reason, because the text is trimmed before it is judged.
        QTest::newRow("reason of spaces") << false << "   ";
    }
    void incompleteInputSendsNothing()
    {
        QFETCH(bool, untickAll);
        QFETCH(QString, reason);
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        // Unticks the boxes by clicking them, as a user would; in the other row they stay ticked,
        // so the reason is the single thing missing there.
        if (untickAll) {
            for (QCheckBox *box : page->findChildren<QCheckBox *>()) {
                if (box->isChecked())
                    box->click();
            }
        }
        chooseAndType(*page, QStringLiteral("Forest green"), reason);
        saveButton(*page)->click();
        QCOMPARE(page->error(), QStringLiteral("Choose at least one dashboard widget and enter a reason."));
        // Nothing was sent, so there is no request to repeat and the choices have to stay open for
        // correction.
        QVERIFY(!page->form().isFrozen());
        QVERIFY(widgetBox(*page, QStringLiteral("Sales"))->isEnabled());
        QCOMPARE(sentSaves(), QStringList());
    }

    void staleRevisionLocksTheChoicesUntilReload()
    {
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        // The platform moves to revision 2 while the page still holds 1, which makes the save
        // below stale.
        changeFromElsewhere(1);
        chooseAndType(*page, QStringLiteral("Amber gold"), QStringLiteral("Warmer look"));
        QCoro::waitFor(page->save());

        QCOMPARE(page->error(), QStringLiteral("The workspace appearance was changed meanwhile. Reload the saved "
                                               "settings and try again."));
        // The accent is applied only when a save is confirmed, so a refused choice must not colour
        // the workspace.
        QCOMPARE(workspaceAppearance().accent(), QRgb(WorkspaceAppearance::DefaultAccent));
        QCOMPARE(saveButton(*page)->text(), QStringLiteral("Retry same change"));
        QVERIFY(saveButton(*page)->isEnabled());
        // Locked because a retry repeats the earlier request; an edit made now would be shown but
        // not sent.
        QVERIFY(!chip(*page, QStringLiteral("Harbour blue"))->isEnabled());
        QVERIFY(!widgetBox(*page, QStringLiteral("Sales"))->isEnabled());
        QVERIFY(!page->findChild<QLineEdit *>(QStringLiteral("appearance-reason"))->isEnabled());

        // The retry is the same request, refused the same way.
        QCoro::waitFor(page->save());
        const QStringList sent = sentSaves();
        QCOMPARE(sent.size(), 2);
        // Equal text includes the operation id, so the retry is recognisable as the same operation
        // and not as a second change.
        QCOMPARE(sent.at(1), sent.at(0));
        QVERIFY(page->form().isFrozen());

        // Reloading shows what was saved elsewhere and frees the choices.
        page->findChild<QPushButton *>(QStringLiteral("appearance-reload"))->click();
        QTRY_VERIFY(!page->isBusy());
        QVERIFY(!page->form().isFrozen());
        QCOMPARE(page->error(), QString());
        QCOMPARE(saveButton(*page)->text(), QStringLiteral("Save appearance"));
        QVERIFY(chip(*page, QStringLiteral("Royal violet"))->isChecked());
        QVERIFY(chip(*page, QStringLiteral("Royal violet"))->isEnabled());
        // These are the two widgets saved by changeFromElsewhere, so the reload replaced the
        // page's own choices with the stored ones.
        QCOMPARE(tickedWidgets(*page), (QStringList{"Sales", "Top products"}));
        // The typed reason is still there for the next attempt, now with the new revision.
        QCoro::waitFor(page->save());
        QCOMPARE(page->error(), QString());
        // Index 2 is the third attempt, after the refused save and its retry. It carries the
        // reloaded revision 2, and the accent below is the violet that came with the reload, not
        // the amber chosen at first.
        QCOMPARE(json::toText(json::parse(sentSaves().value(2).toUtf8()).at("revision")), QStringLiteral("2"));
        QCOMPARE(workspaceAppearance().accent(), QRgb(0xFF6B3FA0));
    }

    void unansweredSaveIsRetriedUnchangedAndAppliedOnce()
    {
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        chooseAndType(*page, QStringLiteral("Chilli red"), QStringLiteral("Festive season"));
        // The save is carried out but its reply is lost, so the page cannot tell whether the
        // change took effect.
        QVERIFY(platform().setFault(QStringLiteral("PUT"), Path, QStringLiteral("commit_then_drop")));
        QCoro::waitFor(page->save());
        QCOMPARE(page->error(), CannotReach);
        QVERIFY(page->form().isFrozen());
        // Without an answer the accent stays at the default, although the platform has already
        // stored the new one.
        QCOMPARE(workspaceAppearance().accent(), QRgb(WorkspaceAppearance::DefaultAccent));

        // A reload that fails keeps the frozen request.
        QVERIFY(platform().clearFaults());
        // The reload is made to fail too, since only a successful one may release the frozen
        // request. Dropping it here would lose the operation id that lets the platform recognise
        // the retry.
        QVERIFY(platform().setFault(QStringLiteral("GET"), Path, QStringLiteral("html502")));
        QCoro::waitFor(page->load());
        QCOMPARE(page->error(), QStringLiteral("The server could not load this page. Try again or contact TAVOLY "
                                               "support. Error 502."));
        QVERIFY(page->form().isFrozen());

        QVERIFY(platform().clearFaults());
        QCoro::waitFor(page->save());
        QCOMPARE(page->error(), QString());
        QVERIFY(!page->form().isFrozen());
        QCOMPARE(workspaceAppearance().accent(), QRgb(0xFFB3261E));
        const QStringList sent = sentSaves();
        // A lower bound, not an exact count: what matters is that each body sent equals the first,
        // however many there were.
        QVERIFY(sent.size() >= 2);
        for (const QString &body : sent)
            QCOMPARE(body, sent.first());
        // Applied once: the revision moved from 1 to 2 only.
        QCOMPARE(json::toText(page->form().loaded()->at("revision")), QStringLiteral("2"));
    }

    void savedAccentAppliesAfterThePageWasLeft()
    {
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        chooseAndType(*page, QStringLiteral("Forest green"), QStringLiteral("Garden theme"));
        // Holds the reply for 300 ms, so the page is gone before it arrives. The accent must still
        // be applied, because the save belongs to the business and not to the page.
        QVERIFY(platform().setFault(QStringLiteral("PUT"), Path, QStringLiteral("delay"), Json{{"ms", 300}}));
        saveButton(*page)->click();
        QVERIFY(page->isBusy());
        page.reset();
        // Polled on the shared appearance, since no page is left to ask.
        QTRY_COMPARE(workspaceAppearance().accent(), QRgb(0xFF2E7D32));
    }

    void replyForABusinessLeftMeanwhileIsDropped()
    {
        auto page = openPage();
        QTRY_VERIFY(settled(*page));
        chooseAndType(*page, QStringLiteral("Forest green"), QStringLiteral("Garden theme"));
        // The delay leaves time to switch to another business while the save is pending.
        QVERIFY(platform().setFault(QStringLiteral("PUT"), Path, QStringLiteral("delay"), Json{{"ms", 300}}));
        saveButton(*page)->click();
        const Json cafe = json::at(*session().me(), "businesses").at(1);
        // Changes the session's selection directly, with the page still open and its request under
        // way.
        SessionFixture::selectBusiness(session(), cafe);
        QTRY_VERIFY(!page->isBusy());
        // The reply belongs to the business that was left, and applying it would colour the newly
        // selected one with a foreign accent.
        QCOMPARE(workspaceAppearance().accent(), QRgb(WorkspaceAppearance::DefaultAccent));
        // The dropped reply neither confirms nor refuses the save for this form, so the request
        // stays frozen and no error is shown.
        QVERIFY(page->form().isFrozen());
        QCOMPARE(page->error(), QString());
    }

    // Writes the page, as loaded and locked after a refused save, to TAVOLY_PAGE_SHOTS for review.
    void rendersForReview()
    {
        const QString folder = qEnvironmentVariable("TAVOLY_PAGE_SHOTS");
        if (folder.isEmpty())
            QSKIP("Set TAVOLY_PAGE_SHOTS to a folder to render the page.");
        auto page = openPage();
        followWorkspaceTheme(page.get());
        QTRY_VERIFY(settled(*page));
        QVERIFY(page->grab().save(QDir(folder).filePath(QStringLiteral("appearance_loaded.png"))));
        // Makes the page's revision stale, so that the save below is refused and the second
        // picture shows the locked form.
        changeFromElsewhere(1);
        chooseAndType(*page, QStringLiteral("Harbour blue"), QStringLiteral("Match the shop front"));
        QCoro::waitFor(page->save());
        QVERIFY(page->grab().save(QDir(folder).filePath(QStringLiteral("appearance_refused.png"))));
        // After the reload the page holds the current revision and still has the typed reason, so
        // the next save goes through for the third picture.
        page->findChild<QPushButton *>(QStringLiteral("appearance-reload"))->click();
        QTRY_VERIFY(!page->isBusy());
        QCoro::waitFor(page->save());
        // Lets the event loop run for 100 ms, so pending repaints are done before the last picture
        // is taken.
        QTest::qWait(100);
        QVERIFY(page->grab().save(QDir(folder).filePath(QStringLiteral("appearance_saved.png"))));
    }
};

// Supplies main() with a QApplication for the widgets; the generated moc code is included below
// because the class is declared in this .cpp file.
QTEST_MAIN(AppearancePageTest)
#include "tst_appearance_page.moc"
