/*
 * Drives signing in, signing out and restoring a sign-in against a test platform, and checks what
 * each leaves in the secure store. A sign-in saves two entries: a profile under a key made from
 * server and user name, and a pointer whose value is that key. Offline sign-in works from the
 * profile, restoring starts at the pointer, and signing out removes the pointer but leaves the
 * profile. Each test gets a fresh fixture, so it builds up the saved state it needs before it
 * stops the platform or edits the entries.
 */
#include <QSignalSpy>
#include <QTest>

#include "base/net/api.h"
#include "base/engine/native_session_store.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

namespace {

// The entry under this key holds no profile, only the key of one: after admin signs in, its value
// is profileKey("admin").
const QString Pointer = QString::fromLatin1(NativeSessionStore::PointerKey);

QString failureText(const std::exception_ptr &failure);

}  // namespace

#include "base/util/describe.h"

namespace {
QString failureText(const std::exception_ptr &failure)
{
    // A null exception pointer means success and becomes empty text, so a test expects success by
    // comparing with QString().
    return failure ? describe(failure) : QString();
}
}  // namespace

class SessionSignInTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> m_fixture;

    Session &session() { return m_fixture->session(); }
    QString server() { return m_fixture->platform().baseUrl(); }
    QString profileKey(const QString &username) { return NativeSessionStore::profileKey(server(), username); }
    // Reads the store's entries directly and not through the Session, so the tests see what was
    // really saved.
    Json savedProfile(const QString &username)
    {
        return json::parseOrDiscarded(m_fixture->secureStore().entries().value(profileKey(username)).toUtf8());
    }
    // An empty address stands for the test platform's own; a test passes one only when the way it
    // is typed matters.
    QString signInFailure(const QString &username, const QString &password, const QString &address = QString())
    {
        auto outcome = outcomeOf(session().login(address.isEmpty() ? server() : address, username, password));
        return failureText(outcome.failure);
    }
    // Signs in online, opens the sample shop and keeps the working context in the profile.
    void activateSampleShop()
    {
        // A failed check here leaves only this helper. The calling test carries on with its next
        // line, although it is already recorded as failed.
        QVERIFY2(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")),
                 qPrintable(m_fixture->failure()));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture->failure()));
    }

private Q_SLOTS:
    void init()
    {
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
    }
    void cleanup() { m_fixture.reset(); }

    void onlineSignInSavesProfileAndPointer()
    {
        QSignalSpy changed(&session(), &Session::changed);
        // The address is typed with an extra slash at the end. Both baseUrl() and the saved
        // "server" must come out without it, equal to server().
        QCOMPARE(signInFailure(QStringLiteral("admin"), QStringLiteral("admin123"), server() + u'/'), QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(session().api()->baseUrl(), server());
        QVERIFY(session().freshOnlineLogin());
        QCOMPARE(json::textAt(*session().me(), "username"), QStringLiteral("admin"));

        const Json profile = savedProfile(QStringLiteral("admin"));
        QCOMPARE(json::textAt(profile, "server"), server());
        QCOMPARE(json::textAt(profile, "salt").size(), 48);
        QCOMPARE(json::textAt(profile, "proof").size(), 44);
        // The proof can be worked out again from the password and the saved salt alone, which is
        // enough to check a typed password when no platform can be asked.
        QCOMPARE(json::textAt(profile, "proof"),
                 Session::passwordProof(QStringLiteral("admin123"), json::textAt(profile, "salt")));
        QVERIFY(json::at(profile, "me").is_object());
        QVERIFY(!json::textAt(profile, "access").isEmpty());
        QCOMPARE(m_fixture->secureStore().entries().value(Pointer), profileKey(QStringLiteral("admin")));
    }

    void wrongPasswordShowsThePlatformsWordsAndSavesNothing()
    {
        QCOMPARE(signInFailure(QStringLiteral("admin"), QStringLiteral("nope")),
                 QStringLiteral("No active account found with the given credentials"));
        QVERIFY(!session().me());
        // Neither the profile nor the pointer may be there: a refused sign-in must leave nothing
        // to restore or to sign in with offline.
        QVERIFY(m_fixture->secureStore().entries().isEmpty());
    }

    void answeredServerErrorNeverFallsBackOffline()
    {
        // Makes an offline sign-in possible first: profile, business and password would all fit.
        // Without this the check on offlineMode() would pass even if the Session did fall back.
        activateSampleShop();
        QVERIFY(m_fixture->platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/auth/token/"),
                                               QStringLiteral("html502")));
        const QString text = signInFailure(QStringLiteral("cashier"), QStringLiteral("cashier123"));
        QCOMPARE(text, QStringLiteral("The server could not load this page. Try again or contact TAVOLY support. Error 502."));
        QVERIFY(!session().offlineMode());
    }

    void offlineSignInRefusals_data()
    {
        QTest::addColumn<bool>("activated");
        QTest::addColumn<bool>("businessOpened");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("never online") << false << false << "cashier123" << "Connect and activate this app online first.";
        // Only the last digit differs from the right password, and a business has been opened, so
        // the password is the one thing that can cause the refusal.
        QTest::newRow("wrong password") << true << true << "cashier124" << "Offline sign-in failed.";
        // The sign-in was saved but no business was opened after it, so the right password alone
        // does not get the user in.
        QTest::newRow("no business opened") << true << false << "cashier123" << "No activated offline business is saved.";
    }
    void offlineSignInRefusals()
    {
        QFETCH(bool, activated);
        QFETCH(bool, businessOpened);
        QFETCH(QString, password);
        QFETCH(QString, error);
        // Opening the shop includes signing in, so this case is tested first and covers both
        // flags. With neither flag set, the store stays empty.
        if (businessOpened)
            activateSampleShop();
        else if (activated)
            QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        // Comes after the preparation, which needs the platform to answer.
        m_fixture->platform().stop();
        QCOMPARE(signInFailure(QStringLiteral("cashier"), password), error);
    }

    void offlineSignInOffersOnlyTheActivatedBusiness()
    {
        activateSampleShop();
        QVERIFY(outcomeOf(session().logout()).succeeded());
        m_fixture->platform().stop();
        // Created after signing out, so the signals of the earlier steps are not counted and the
        // one expected below belongs to the offline sign-in.
        QSignalSpy changed(&session(), &Session::changed);
        QCOMPARE(signInFailure(QStringLiteral("cashier"), QStringLiteral("cashier123")), QString());
        QCOMPARE(changed.count(), 1);
        QVERIFY(session().offlineMode());
        QVERIFY(!session().online());
        QCOMPARE(session().status(), QStringLiteral("Offline — choose your activated business"));
        const Json &businesses = json::at(*session().me(), "businesses");
        QCOMPARE(businesses.size(), std::size_t(1));
        QCOMPARE(json::textAt(businesses[0], "name"), QStringLiteral("Sample Shop"));
        // The platform is stopped and can issue nothing, so this header has to come from what was
        // kept from the online sign-in.
        QVERIFY(session().api()->client().header("Authorization").has_value());
    }

    void secondSignInKeepsTheSavedBusiness()
    {
        activateSampleShop();
        // Kept now because the second sign-in writes the profile again.
        const QString firstSalt = json::textAt(savedProfile(QStringLiteral("cashier")), "salt");
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        const Json profile = savedProfile(QStringLiteral("cashier"));
        // A new salt proves that the profile was really rewritten. Only then do the next two
        // checks show that the business and its session were carried over, and not simply left
        // untouched.
        QVERIFY(json::textAt(profile, "salt") != firstSalt);
        QCOMPARE(json::textAt(json::at(profile, "selected"), "name"), QStringLiteral("Sample Shop"));
        QVERIFY(json::at(profile, "session").is_object());
    }

    void signOutKeepsTheProfileAndClearsTheBusiness()
    {
        activateSampleShop();
        // Makes sure there is something to clear; otherwise the empty list after signing out would
        // prove nothing.
        QVERIFY(!session().branches().empty());
        QVERIFY(outcomeOf(session().logout()).succeeded());
        QVERIFY(!session().me());
        QVERIFY(!session().selected());
        QVERIFY(session().branches().empty());
        QVERIFY(session().devices().empty());
        QCOMPARE(session().api()->baseUrl(), Api::defaultServerAddress());
        // With the pointer gone, the next start finds no sign-in to restore. The profile stays,
        // because a later offline sign-in as the same user needs it.
        QVERIFY(!m_fixture->secureStore().entries().contains(Pointer));
        QVERIFY(m_fixture->secureStore().entries().contains(profileKey(QStringLiteral("cashier"))));
    }

    void unsavableSignInStillSignsIn()
    {
        // The secure store refuses the requests that follow. The sign-in must still succeed and
        // report the trouble as a notice, not as a failure.
        m_fixture->secureStore().failNextRequests(10, QStringLiteral("Cannot autolaunch D-Bus without X11 $DISPLAY"));
        QCOMPARE(signInFailure(QStringLiteral("admin"), QStringLiteral("admin123")), QString());
        QVERIFY(session().me());
        QVERIFY(session().takeNotice().contains(QStringLiteral("cannot be saved")));
        // takeNotice() hands the text over once: the call above emptied it, so a second one finds
        // nothing.
        QVERIFY(session().takeNotice().isEmpty());
    }

    void restorePaths_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("status");
        QTest::newRow("nothing saved") << "none" << false << "Online";
        QTest::newRow("pointer without profile") << "dangling" << false
                                                 << "Saved session could not be opened. Sign in to recover access.";
        QTest::newRow("profile of another user") << "mismatch" << false
                                                 << "Saved session could not be opened. Sign in to recover access.";
        QTest::newRow("saved sign-in without business") << "signed-in" << true
                                                        << "Saved session — reconnect to refresh online access";
    }
    void restorePaths()
    {
        QFETCH(QString, stored);
        QFETCH(bool, signedIn);
        QFETCH(QString, status);
        if (stored != QLatin1String("none"))
            QVERIFY(m_fixture->signIn(QStringLiteral("admin"), QStringLiteral("admin123")));
        // A copy to edit; the store sees the changes only through setEntries() below.
        QHash<QString, QString> entries = m_fixture->secureStore().entries();
        if (stored == QLatin1String("dangling"))
            entries.remove(profileKey(QStringLiteral("admin")));
        // The pointer is turned to a key for the user "nobody", who never signed in. This step
        // alone would just be another pointer without a profile.
        if (stored == QLatin1String("mismatch"))
            entries.insert(Pointer, profileKey(QStringLiteral("cashier")).replace(QStringLiteral("cashier"), QStringLiteral("nobody")));
        // Puts admin's profile under the key the pointer now names, so a profile is found but
        // belongs to someone else. It reads the pointer written just above and therefore has to
        // come second.
        if (stored == QLatin1String("mismatch"))
            entries.insert(entries.value(Pointer), entries.value(profileKey(QStringLiteral("admin"))));
        m_fixture->secureStore().setEntries(entries);

        // Made after the entries are in place, because the fixture's own Session may already be
        // signed in and would not show what restoring does.
        Session restored;
        QSignalSpy changed(&restored, &Session::changed);
        QVERIFY(outcomeOf(restored.restoreNativeSession()).succeeded());
        QCOMPARE(bool(restored.me()), signedIn);
        QCOMPARE(restored.status(), status);
        // With nothing saved, restoring changes nothing and stays silent. In the other rows it
        // signals once, also when the saved session could not be opened, since the status text is
        // new.
        QCOMPARE(changed.count(), stored == QLatin1String("none") ? 0 : 1);
        QVERIFY(!restored.selected());
        // The platform is still running here, yet a restored sign-in begins in offline mode: it
        // rests on saved data and has not been confirmed online.
        if (signedIn) {
            QCOMPARE(restored.api()->baseUrl(), server());
            QVERIFY(restored.offlineMode());
        }
    }
};

QTEST_GUILESS_MAIN(SessionSignInTest)
#include "tst_session_sign_in.moc"
