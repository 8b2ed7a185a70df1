/*
 * Drives a live account page against a local test platform and checks the letterhead form, the
 * logo choice and the password change. A test function first opens a session for a user and
 * business, then builds the page from that session's role and API, acts through its widgets or
 * awaited calls, and compares what the page shows with what the platform received or stored. The
 * fixture and its signed-in session are kept between functions to spare repeated sign-ins. A
 * function that alters stored data must therefore set a flag, so that the cleanup step discards
 * the fixture and later functions find the original data.
 */
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "gui/account/account_page.h"
#include "base/net/api.h"
#include "gui/kit/apply_theme.h"
#include "base/util/describe.h"
#include "gui/kit/password_entry.h"
#include "base/platform/file_selection.h"
#include "base/platform/platform.h"
#include "support/fake_file_picker.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/request_watch.h"

namespace {

const QString BrandingPath = QString::fromLatin1(AccountPage::BrandingPath);
const QString PasswordPath = QString::fromLatin1(AccountPage::PasswordPath);

// Encodes a real picture in memory, so the logo tests need no image file on disk and still hand
// the page valid PNG data.
QByteArray pngBytes()
{
    QImage image(48, 24, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the fill is what makes the picture defined. The
    // literal reads as alpha FF, red 1E, green 5A, blue A8.
    image.fill(QColor(0xFF1E5AA8));
    QByteArray bytes;
    // The buffer writes straight into bytes and keeps a pointer to it, so bytes has to be declared
    // first and outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The reported size is taken from the data itself, so name, size and content cannot disagree in a
// test about the size limit.
PickedFile picked(const QString &name, const QByteArray &bytes)
{
    return PickedFile{name, bytes.size(), bytes};
}

}  // namespace

// Qt Test runs the private slots on one object, so these members carry over from one function, and
// from one data row, to the next. Whatever must not carry over is reset in init or cleanup.
class AccountPageTest : public QObject {
    Q_OBJECT

    // One stand-in for the whole program; a function that changes what the platform stores
    // (a password, the letterhead) sets m_ownFixture, and the next one starts afresh.
    std::unique_ptr<SessionFixture> m_fixture;
    // Registered by address in init, so this object must stay in place for the whole run; init
    // assigns a fresh value into it instead of creating another.
    FakeFilePicker m_files;
    // An empty value never equals a key, because a key contains at least the bar, so clearing it
    // forces openAs to sign in again.
    QString m_openedAs;  // "user|business" the Session has open
    // Holds for the running function or data row; cleanup reads it and sets it back to false.
    bool m_ownFixture = false;

    // Both accessors dereference m_fixture, so they may be used only after init has created it and
    // before cleanup drops it.
    Session &session() { return m_fixture->session(); }
    StandinPlatform &platform() { return m_fixture->platform(); }

    // Reuses the open session if the same user and business are still in place, and otherwise
    // signs out, signs in and opens the business. A failed check returns from this helper alone;
    // the test then counts as failed, and cleanup drops the fixture.
    void openAs(const QString &username, const QString &password, const QString &business)
    {
        const QString key = username + u'|' + business;
        // The key for the administrator in the sample shop is "admin|Sample Shop". The second
        // condition is needed because a test may sign out without touching m_openedAs, which would
        // then name a session that no longer exists.
        if (m_openedAs != key || !session().me()) {
            // Forgotten before the steps that can fail, so a sign-in that stops halfway is not
            // remembered as open.
            m_openedAs.clear();
            if (session().me())
                QVERIFY(outcomeOf(session().logout()).succeeded());
            QVERIFY2(m_fixture->signIn(username, password), qPrintable(m_fixture->failure()));
            QVERIFY2(m_fixture->openBusiness(business), qPrintable(m_fixture->failure()));
            m_openedAs = key;
        }
        // Empties the request log last, so the sign-in's own traffic does not count in a test that
        // inspects requests.
        QVERIFY(platform().clearRequests());
    }
    // The caller owns the page, which lets a test destroy it at a chosen moment with reset. The
    // role is read once here and passed as a flag, so openAs has to run first.
    std::unique_ptr<AccountPage> openPage()
    {
        const bool administrator = session().role() == QLatin1String("administrator");
        auto page = std::make_unique<AccountPage>(session().api(), administrator, describeFunction(), &session());
        page->resize(760, 1100);
        // The tests ask isVisible(), which is false for any child of a window that has not been
        // shown.
        page->show();
        return page;
    }
    // Asks the platform's control address directly instead of the page or the session's API, so
    // the answer shows what was really stored. A business must be open, since selected() is
    // dereferenced.
    Json storedBranding()
    {
        const QString business = json::textAt(*session().selected(), "id");
        return platform().request("GET", QStringLiteral("/__control/business-branding?business=") + business).json;
    }
    // Gives the described failure, or an empty string when the sign-in worked, so both outcomes
    // can be checked with one kind of comparison. The server address is a parameter because the
    // caller notes it while the platform still runs.
    QString offlineSignInFailure(const QString &server, const QString &password)
    {
        auto outcome = outcomeOf(session().login(server, QStringLiteral("cashier"), password));
        return outcome.failure ? describe(outcome.failure) : QString();
    }
    void typePasswords(AccountPage &page, const QString &current, const QString &fresh, const QString &confirmation)
    {
        page.currentPassword()->setText(current);
        page.newPassword()->setText(fresh);
        page.confirmation()->setText(confirmation);
    }
    // Gives null when no button has that object name. The employee test relies on this to show
    // that the letterhead buttons do not exist, as opposed to being hidden.
    static QPushButton *button(const QWidget &page, const char *name)
    {
        return page.findChild<QPushButton *>(QString::fromLatin1(name));
    }

private Q_SLOTS:
    // Runs before each function and data row. It starts a fixture only if none was kept, then
    // clears what a kept one could carry over: faults set by the previous test and the state of
    // the file picker.
    void init()
    {
        if (!m_fixture) {
            m_fixture = std::make_unique<SessionFixture>();
            QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        }
        QVERIFY(platform().clearFaults());
        m_files = FakeFilePicker();
        platform::registry().registerFileSelection(&m_files);
    }
    // After a failure the state of the session and platform is unknown, so the fixture is dropped
    // as if its data had changed. m_openedAs goes with it, because the next fixture starts signed
    // out.
    void cleanup()
    {
        if (m_ownFixture || QTest::currentTestFailed()) {
            m_fixture.reset();
            m_openedAs.clear();
        }
        m_ownFixture = false;
    }
    // The last function may have left a kept fixture; this releases it before the test object
    // itself is destroyed.
    void cleanupTestCase() { m_fixture.reset(); }

    void administratorSeesTheLetterheadLoaded()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        // The page starts loading when it is made and the reply comes later, so this runs the
        // event loop until the letterhead is there or the wait times out.
        QTRY_VERIFY(page->isLetterheadLoaded());
        QCOMPARE(page->letterheadField(QStringLiteral("contact_email"))->text(), QStringLiteral("hello@sampleshop.example"));
        QCOMPARE(page->letterheadField(QStringLiteral("contact_phone"))->text(), QStringLiteral("+254 700 100 200"));
        QCOMPARE(page->letterheadField(QStringLiteral("receipt_address"))->text(), QStringLiteral("Main Street 12, Nairobi"));
        QCOMPARE(page->letterheadField(QStringLiteral("receipt_footer"))->text(),
                 QStringLiteral("Thank you for shopping with us!"));
        QCOMPARE(page->letterheadField(QStringLiteral("receipt_footer"))->accessibleName(),
                 QStringLiteral("Receipt thank-you message"));
        QCOMPARE(page->logoLine(), QStringLiteral("No shop logo saved"));
        // The button exists for an administrator but is hidden after a good load;
        // failedLoadKeepsLoadShopSettingsOffered covers the opposite case.
        QVERIFY(!button(*page, "load-letterhead")->isVisible());
        QCOMPARE(page->messageText(), QString());
    }

    void cafesMissingThankYouLineReadsEmpty()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe"));
        auto page = openPage();
        QTRY_VERIFY(page->isLetterheadLoaded());
        QCOMPARE(page->letterheadField(QStringLiteral("receipt_footer"))->text(), QString());
        // A filled phone number shows that the load did reach the fields, so the empty thank-you
        // line above is not merely a form that was never filled.
        QCOMPARE(page->letterheadField(QStringLiteral("contact_phone"))->text(), QStringLiteral("+254 700 300 400"));
    }

    void employeeSeesOnlyThePassword()
    {
        openAs(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        // Created before the page, so a request sent while the page is being constructed would be
        // counted too.
        const RequestWatch branding(session().api()->client(), "GET", BrandingPath);
        auto page = openPage();
        // Null here means that the field was never created for this role, which is stronger than
        // hidden.
        QVERIFY(!page->letterheadField(QStringLiteral("contact_email")));
        QVERIFY(!button(*page, "load-letterhead"));
        QVERIFY(!button(*page, "save-letterhead"));
        QVERIFY(button(*page, "change-password")->isVisible());
        QCOMPARE(branding.sent(), 0);  // a load would have left as the page was made
    }

    void fieldStopsAtItsLongestInput_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("longest");
        // The limits are written out here and not read from the page, so changing one in the page
        // makes its row fail.
        QTest::newRow("email") << "contact_email" << 480;
        QTest::newRow("phone") << "contact_phone" << 80;
        QTest::newRow("address") << "receipt_address" << 480;
        QTest::newRow("thank-you line") << "receipt_footer" << 480;
    }
    void fieldStopsAtItsLongestInput()
    {
        QFETCH(QString, key);
        QFETCH(int, longest);
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        QTRY_VERIFY(page->isLetterheadLoaded());
        QLineEdit *field = page->letterheadField(key);
        field->clear();
        // Types five characters more than the limit through simulated key presses. In the phone
        // row 85 sevens are typed and 80 must remain.
        QTest::keyClicks(field, QString(longest + 5, u'7'));
        QCOMPARE(field->text().size(), longest);
    }

    void failedLoadKeepsLoadShopSettingsOffered()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        // Set before the page exists, because the first GET leaves as soon as the page is made.
        QVERIFY(platform().setFault(QStringLiteral("GET"), BrandingPath, QStringLiteral("html500")));
        auto page = openPage();
        QTRY_COMPARE(page->messageText(), QStringLiteral("The server could not load this page. Try again or contact "
                                                         "TAVOLY support. Error 500."));
        QVERIFY(!page->isLetterheadLoaded());
        QVERIFY(button(*page, "load-letterhead")->isVisible());
        QVERIFY(!page->letterheadField(QStringLiteral("contact_email"))->isVisible());

        // The fault is removed so that the click below can succeed on the same page object, which
        // shows that recovery needs no new page.
        QVERIFY(platform().clearFaults());
        button(*page, "load-letterhead")->click();
        QTRY_VERIFY(page->isLetterheadLoaded());
        QVERIFY(!button(*page, "load-letterhead")->isVisible());
        QVERIFY(page->letterheadField(QStringLiteral("contact_email"))->isVisible());
    }

    void logoLargerThanTwoMegabytesIsRefused_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is inclusive: 2 * 1024 * 1024 = 2097152 bytes are accepted, and 2097153 are
        // refused.
        QTest::newRow("exactly 2 MiB") << qint64(2097152) << true;
        QTest::newRow("one byte more") << qint64(2097153) << false;
    }
    void logoLargerThanTwoMegabytesIsRefused()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        QTRY_VERIFY(page->isLetterheadLoaded());
        // A small logo is chosen first, so that a refusal has an earlier choice to fall back on.
        // In the refused row the line must still read first.png.
        m_files.next = picked(QStringLiteral("first.png"), pngBytes());
        QCoro::waitFor(page->chooseLogo());
        QCOMPARE(m_files.title, QStringLiteral("Choose PNG / JPEG logo"));
        QCOMPARE(m_files.extensions, (QStringList{"png", "jpg", "jpeg"}));

        QByteArray bytes = pngBytes();
        // Pads the picture with zero bytes up to the exact size. The PNG data stays at the front,
        // so length is the one thing that sets this file apart from an acceptable logo.
        bytes.append(QByteArray(size - bytes.size(), '\0'));
        m_files.next = picked(QStringLiteral("large.png"), bytes);
        QCoro::waitFor(page->chooseLogo());
        QCOMPARE(page->logoLine(), accepted ? QStringLiteral("large.png") : QStringLiteral("first.png"));
        QCOMPARE(page->messageText(), accepted ? QString() : QStringLiteral("Choose a logo smaller than 2 MB."));

        // A cancelled dialog changes nothing.
        m_files.next.reset();
        QCoro::waitFor(page->chooseLogo());
        QCOMPARE(page->logoLine(), accepted ? QStringLiteral("large.png") : QStringLiteral("first.png"));
    }

    void savedLetterheadCarriesTheTextsAndTheChosenLogoEachTime()
    {
        m_ownFixture = true;  // the stored letterhead changes
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        QTRY_VERIFY(page->isLetterheadLoaded());
        page->letterheadField(QStringLiteral("contact_phone"))->setText(QStringLiteral("+254 711 000 111"));
        page->letterheadField(QStringLiteral("receipt_footer"))->clear();

        // Without a logo: the texts only.
        button(*page, "save-letterhead")->click();
        // click() returns before the reply has been handled, so the busy state can be observed
        // here. One pending save disables the other actions as well, the password change included.
        QVERIFY(page->isBusy());
        QVERIFY(!button(*page, "save-letterhead")->isEnabled());
        QVERIFY(!button(*page, "choose-logo")->isEnabled());
        QVERIFY(!button(*page, "change-password")->isEnabled());
        QTRY_VERIFY(!page->isBusy());
        QCOMPARE(page->messageText(), QString::fromLatin1(AccountPage::LetterheadSavedText));
        Json stored = storedBranding();
        QCOMPARE(json::textAt(stored, "contact_phone"), QStringLiteral("+254 711 000 111"));
        QCOMPARE(json::textAt(stored, "receipt_footer"), QString());
        // toText gives the number as JSON text, hence the comparison with a string. Zero shows
        // that saving without a chosen logo sends no file.
        QCOMPARE(json::toText(stored.at("logo_uploads")), QStringLiteral("0"));
        QCOMPARE(page->logoLine(), QStringLiteral("No shop logo saved"));

        const QByteArray logo = pngBytes();
        m_files.next = picked(QStringLiteral("shop-logo.png"), logo);
        QCoro::waitFor(page->chooseLogo());
        QCOMPARE(page->logoLine(), QStringLiteral("shop-logo.png"));
        // Saved twice on purpose. The chosen logo is not dropped after a successful save, so both
        // saves upload it and the counter goes from 0 to 2.
        QCoro::waitFor(page->saveLetterhead());
        QCoro::waitFor(page->saveLetterhead());
        QVERIFY(page->hasLogo());
        QCOMPARE(page->logoLine(), QStringLiteral("shop-logo.png"));
        stored = storedBranding();
        QCOMPARE(json::toText(stored.at("logo_uploads")), QStringLiteral("2"));
        QCOMPARE(json::textAt(stored, "logo_name"), QStringLiteral("shop-logo.png"));
        QCOMPARE(json::textAt(stored, "logo_type"), QStringLiteral("image/png"));
        // Equal digests show that the stored bytes are the picked ones, without fetching the file
        // back.
        QCOMPARE(json::textAt(stored, "logo_sha256"),
                 QString::fromLatin1(QCryptographicHash::hash(logo, QCryptographicHash::Sha256).toHex()));
        // The body is searched as text because the logo's type stands in the header of its own
        // multipart section, not in the header of the request.
        const Json sent = platform().requests(BrandingPath);
        QVERIFY(json::textAt(sent.back(), "body").contains(QStringLiteral("Content-Type: image/png")));

        // A page opened later reads that a logo is saved.
        page.reset();
        auto later = openPage();
        QTRY_VERIFY(later->isLetterheadLoaded());
        QCOMPARE(later->logoLine(), QStringLiteral("Shop logo is saved"));
    }

    void refusedLetterheadKeepsWhatWasEntered()
    {
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        QTRY_VERIFY(page->isLetterheadLoaded());
        page->letterheadField(QStringLiteral("contact_email"))->setText(QStringLiteral("not an address"));
        m_files.next = picked(QStringLiteral("shop-logo.png"), pngBytes());
        QCoro::waitFor(page->chooseLogo());
        QCoro::waitFor(page->saveLetterhead());
        QCOMPARE(page->messageText(), QStringLiteral("Contact Email: Enter a valid email address."));
        QCOMPARE(page->letterheadField(QStringLiteral("contact_email"))->text(), QStringLiteral("not an address"));
        QCOMPARE(page->logoLine(), QStringLiteral("shop-logo.png"));
        // hasLogo() speaks of a logo that was saved, not of one that was chosen: the line above
        // already shows the file name while this is still false.
        QVERIFY(!page->hasLogo());
        QVERIFY(button(*page, "save-letterhead")->isEnabled());
        // The invalid address refuses the whole save, logo included. The count of zero also relies
        // on a fixture nobody has uploaded to, which is why the saving test sets m_ownFixture.
        QCOMPARE(json::toText(storedBranding().at("logo_uploads")), QStringLiteral("0"));
    }

    void passwordChangeMovesOfflineSignInToTheNewPassword_data()
    {
        QTest::addColumn<bool>("leavePageFirst");
        QTest::newRow("page still shown") << false;
        QTest::newRow("page left before the reply") << true;
    }
    // A password change must also renew the proof kept for offline sign-in. Both rows check this,
    // one with the page alive and one with the page destroyed while the request is still under
    // way.
    void passwordChangeMovesOfflineSignInToTheNewPassword()
    {
        QFETCH(bool, leavePageFirst);
        m_ownFixture = true;  // the password changes and the platform stops
        openAs(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        // Noted now because it is needed for the offline sign-in after the platform has been
        // stopped.
        const QString server = platform().baseUrl();
        const QString fresh = QStringLiteral("Fresh start 42");
        auto page = openPage();
        typePasswords(*page, QStringLiteral("cashier123"), fresh, fresh);
        if (leavePageFirst) {
            // The 300 ms delay holds the reply back long enough for the page to be destroyed
            // first.
            QVERIFY(platform().setFault(QStringLiteral("POST"), PasswordPath, QStringLiteral("delay"), Json{{"ms", 300}}));
            button(*page, "change-password")->click();
            page.reset();
            // No page is left to report the result, so the test polls the platform until it
            // accepts the new password.
            QTRY_VERIFY(platform().signIn(QStringLiteral("cashier"), fresh).is_object());
            // The offline proof is renewed on a worker after the reply.
            QTRY_COMPARE(Session::passwordProof(fresh, json::textAt(*session().profile(), "salt")),
                         json::textAt(*session().profile(), "proof"));
        } else {
            // waitFor runs the event loop until the whole operation has finished, so the message
            // and the emptied fields can be checked without polling.
            QCoro::waitFor(page->changePassword());
            QCOMPARE(page->messageText(),
                     QStringLiteral("Password changed. Sign out, then sign in online with the new password."));
            QCOMPARE(page->currentPassword()->text(), QString());
            QCOMPARE(page->newPassword()->text(), QString());
            QCOMPARE(page->confirmation()->text(), QString());
            QVERIFY(!page->isBusy());
        }
        // A null answer means the platform refuses the old password, so the change replaced it
        // instead of adding a second one.
        QVERIFY(platform().signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")).is_null());

        // Offline, this computer now opens with the new password only.
        page.reset();
        // From here on no server can answer, so login has to decide by what this computer has
        // stored.
        platform().stop();
        // The old password is tried first, so that the successful sign-in comes last and
        // offlineMode() below describes that session.
        QCOMPARE(offlineSignInFailure(server, QStringLiteral("cashier123")), QStringLiteral("Offline sign-in failed."));
        QCOMPARE(offlineSignInFailure(server, fresh), QString());
        QVERIFY(session().offlineMode());
    }

    void refusedPasswordChangeShowsWhyAndKeepsTheTexts_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("shown");
        // A page that trimmed its input would turn this into the right password and the change
        // would succeed, so the row guards the untrimmed sending. The next row does the same for a
        // trailing space.
        QTest::newRow("current password with a leading space")
            << " cashier123" << "Fresh start 42" << "Fresh start 42"
            << "Old Password: Your old password was entered incorrectly. Please enter it again.";
        QTest::newRow("new passwords differ by a trailing space")
            << "cashier123" << "Fresh start 42" << "Fresh start 42 "
            << "New Password2: The two password fields didn't match.";
        // "4242" breaks two rules at once: it has four characters where eight are needed, and it
        // is all digits. Both reasons are joined by a comma under one field label.
        QTest::newRow("short and numeric") << "cashier123" << "4242" << "4242"
                                           << "New Password2: This password is too short. It must contain at least 8 "
                                              "characters., This password is entirely numeric.";
        // Errors on different fields are shown on separate lines, one for each of the three empty
        // entries.
        QTest::newRow("nothing typed") << "" << "" << ""
                                       << "Old Password: This field may not be blank.\n"
                                          "New Password1: This field may not be blank.\n"
                                          "New Password2: This field may not be blank.";
    }
    void refusedPasswordChangeShowsWhyAndKeepsTheTexts()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, confirmation);
        QFETCH(QString, shown);
        openAs(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        // Kept from before the attempt. A refused change must leave the offline proof alone, or
        // this computer would stop accepting the password that is still valid.
        const QString proof = json::textAt(*session().profile(), "proof");
        auto page = openPage();
        typePasswords(*page, current, fresh, confirmation);
        QCoro::waitFor(page->changePassword());
        QCOMPARE(page->messageText(), shown);
        QCOMPARE(page->currentPassword()->text(), current);
        QCOMPARE(page->newPassword()->text(), fresh);
        QCOMPARE(page->confirmation()->text(), confirmation);
        QVERIFY(!page->isBusy());
        QCOMPARE(json::textAt(*session().profile(), "proof"), proof);
        // Sent exactly as typed.
        const Json body = platform().requests(PasswordPath).back().at("body");
        QCOMPARE(json::textAt(body, "old_password"), current);
        QCOMPARE(json::textAt(body, "new_password1"), fresh);
        QCOMPARE(json::textAt(body, "new_password2"), confirmation);
    }

    void passwordChangeRefusedAfterSignOutIsNotShown()
    {
        openAs(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        typePasswords(*page, QStringLiteral("not the password"), QStringLiteral("Fresh start 42"),
                      QStringLiteral("Fresh start 42"));
        // The delayed refusal leaves time to sign out while the request is pending.
        QVERIFY(platform().setFault(QStringLiteral("POST"), PasswordPath, QStringLiteral("delay"), Json{{"ms", 300}}));
        button(*page, "change-password")->click();
        QVERIFY(page->isBusy());
        // m_openedAs still names this user afterwards; the check of me() in openAs is what makes
        // the next test sign in again.
        QVERIFY(outcomeOf(session().logout()).succeeded());
        QTRY_VERIFY(!page->isBusy());  // the refusal arrived
        // One recorded request shows that the attempt did reach the platform, so the empty message
        // below means the refusal was withheld and not that nothing was sent.
        QCOMPARE(platform().requests(PasswordPath).size(), 1u);
        QCOMPARE(page->messageText(), QString());
    }

    void eyeButtonUnmasksThatFieldOnly()
    {
        openAs(QStringLiteral("cashier"), QStringLiteral("cashier123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        page->newPassword()->visibilityButton()->click();
        QVERIFY(!page->newPassword()->isMasked());
        // The other two entries are checked because a mask state shared between them would still
        // pass the check on the new password.
        QVERIFY(page->currentPassword()->isMasked());
        QVERIFY(page->confirmation()->isMasked());
    }

    // Writes the administrator's page with a chosen logo and a message to TAVOLY_PAGE_SHOTS.
    void rendersForReview()
    {
        // Without the variable the function skips itself, so an ordinary run writes no files.
        const QString folder = qEnvironmentVariable("TAVOLY_PAGE_SHOTS");
        if (folder.isEmpty())
            QSKIP("Set TAVOLY_PAGE_SHOTS to a folder to render the page.");
        openAs(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Sample Shop"));
        auto page = openPage();
        followWorkspaceTheme(page.get());
        QTRY_VERIFY(page->isLetterheadLoaded());
        m_files.next = picked(QStringLiteral("shop-logo.png"), pngBytes());
        QCoro::waitFor(page->chooseLogo());
        // "short" has five characters and is refused for its length, which puts a message on the
        // page for the picture. The stored password stays as it was, so m_ownFixture is not
        // needed.
        typePasswords(*page, QStringLiteral("admin123"), QStringLiteral("short"), QStringLiteral("short"));
        QCoro::waitFor(page->changePassword());
        QVERIFY(page->grab().save(QDir(folder).filePath(QStringLiteral("account_admin.png"))));
    }
};

// Supplies main() with a QApplication, which widgets need. The moc file is included below because
// a Q_OBJECT class declared in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(AccountPageTest)
#include "tst_account_page.moc"
