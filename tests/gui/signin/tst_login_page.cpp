#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "gui/signin/business_card.h"
#include "gui/signin/executive_login_view.h"
#include "gui/signin/forgot_password_dialog.h"
#include "gui/signin/login_page.h"
#include "gui/kit/password_entry.h"
#include "gui/app_entry.h"
#include "gui/shell/page_registry.h"
#include "gui/shell/shell.h"
#include "gui/shell/workspace_view.h"
#include "support/gui/accessibility_probe.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

// The sign-in page driven as a user would: typing, pressing "Sign in", reading the error.
class LoginPageTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinEngineSettings> m_engine;
    // Owns the Session that m_shell points to, so it must outlive the shell.
    std::unique_ptr<SessionFixture> m_fixture;
    std::unique_ptr<Shell> m_shell;

    Session &session() { return m_fixture->session(); }
    // Asked anew on each call, because the shell swaps its view widget. The result is null unless
    // the sign-in page is showing, so call this in that view alone.
    LoginPage *page() { return qobject_cast<LoginPage *>(m_shell->viewWidget()); }

    // The server address is set first, so that the sign-in goes to the fixture's platform. Keys
    // are added to what the fields already hold; nothing is cleared.
    void type(const QString &username, const QString &password)
    {
        ExecutiveLoginView *view = page()->view();
        view->setServerAddress(m_fixture->platform().baseUrl());
        QTest::keyClicks(view->usernameField(), username);
        QTest::keyClicks(view->passwordEntry()->field(), password);
    }

private Q_SLOTS:
    // Runs once, before the first init(). pageRegistry() is shared by the tests here, so it is
    // filled a single time and before any Shell exists.
    void initTestCase() { registerApplicationPages(pageRegistry()); }

    void init()
    {
        // The engine settings are applied before the fixture starts, and the shell comes last
        // because it takes a pointer to the fixture's Session.
        m_engine = std::make_unique<StandinEngineSettings>();
        m_engine->apply();
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
        m_shell = std::make_unique<Shell>(&session());
        m_shell->resize(1280, 720);
        m_shell->show();
        QCOMPARE(m_shell->view(), Shell::View::SignIn);
    }
    void cleanup()
    {
        // The shell goes first, while the Session it points to still exists.
        m_shell.reset();
        m_fixture.reset();
        m_engine.reset();
    }

    void onlineSignInOpensTheChooser()
    {
        type(QStringLiteral("admin"), QStringLiteral("admin123"));
        QTest::mouseClick(page()->view()->signInButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->view(), Shell::View::Chooser, 10000);
    }

    void wrongPasswordKeepsTheTypedValues()
    {
        type(QStringLiteral("admin"), QStringLiteral("wrong"));
        // Return in the password field must do the same as the button.
        QTest::keyClick(page()->view()->passwordEntry()->field(), Qt::Key_Return);
        // Checked straight after the key, with no wait: the page has to be busy before the reply
        // comes, or a second press could slip in.
        QVERIFY(page()->isBusy());
        QCOMPARE(page()->view()->signInButton()->text(), QStringLiteral("Signing in..."));
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 10000);
        QCOMPARE(page()->error(), QStringLiteral("No active account found with the given credentials"));
        // A failed attempt leaves both fields as typed, so the user can correct a single
        // character, and the shell stays on this view.
        QCOMPARE(page()->view()->username(), QStringLiteral("admin"));
        QCOMPARE(page()->view()->password(), QStringLiteral("wrong"));
        QCOMPARE(m_shell->view(), Shell::View::SignIn);
    }

    // Typing starts in the user name; Enter there moves on to the empty password, and Enter in
    // the password signs in. On the chooser Enter opens the focused card (its subtitle is the
    // role as the platform wrote it), and the cashier's till takes the next scan.
    void keyboardAloneReachesTheTill()
    {
        // The address is set directly instead of through type(), because here each key must go to
        // whichever widget has the focus.
        page()->view()->setServerAddress(m_fixture->platform().baseUrl());
        // Qt reports a focus widget for the active window, so the focus checks would mean nothing
        // before this.
        QVERIFY(QTest::qWaitForWindowActive(m_shell.get()));
        QTRY_COMPARE(QApplication::focusWidget(), page()->view()->usernameField());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cashier"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The name is filled and the password empty, so Return moves the focus and does not send
        // an incomplete sign-in.
        QCOMPARE(QApplication::focusWidget(), page()->view()->passwordEntry()->field());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("cashier123"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->view(), Shell::View::Chooser, 10000);

        auto *card = m_shell->findChild<BusinessCard *>();
        QVERIFY(card);
        QCOMPARE(card->role(), QStringLiteral("employee"));
        // The first card takes the focus by itself: the next key opens it.
        QTRY_COMPARE(QApplication::focusWidget(), card);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->view(), Shell::View::Workspace, 10000);
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        // The till's scan field must end up with the focus without a click, otherwise a scanner's
        // keys would go elsewhere.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("scan-field"));
        // Signing out closes the business's engine before the fixture goes.
        QVERIFY(outcomeOf(session().logout()).succeeded());
        QTRY_COMPARE(m_shell->view(), Shell::View::SignIn);
    }

    // A name already there (a saved sign-in) sends the typing to the password.
    void filledNameStartsInThePassword()
    {
        // The shell from init() has already been shown and has placed its focus. A new one is made
        // so that the name can be filled in before the first show, which is when the starting
        // field is chosen.
        m_shell.reset();
        m_shell = std::make_unique<Shell>(&session());
        auto *fresh = qobject_cast<LoginPage *>(m_shell->viewWidget());
        QVERIFY(fresh);
        fresh->view()->usernameField()->setText(QStringLiteral("cashier"));
        m_shell->show();
        QVERIFY(QTest::qWaitForWindowActive(m_shell.get()));
        QTRY_COMPARE(QApplication::focusWidget(), fresh->view()->passwordEntry()->field());
    }

    // Whatever the page shows, a screen reader reads: the error is the label's name, the
    // password is an editable text named by its label and the eye is a button of its own.
    void screenReaderMeetsWhatTheEyeReads()
    {
        // The page is checked twice: here in its resting state, and again below with the error
        // showing.
        QVERIFY_ACCESSIBLE(page());
        type(QStringLiteral("admin"), QStringLiteral("wrong"));
        QTest::keyClick(page()->view()->passwordEntry()->field(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!page()->isBusy(), 10000);
        auto *error = page()->findChild<QLabel *>(QStringLiteral("login-error"));
        QVERIFY(error && error->isVisible());
        QAccessibleInterface *read = QAccessible::queryAccessibleInterface(error);
        // The spoken name has to equal the error the page reports, so both kinds of user get the
        // same message.
        QCOMPARE(read->text(QAccessible::Name), page()->error());
        QVERIFY_ACCESSIBLE(page());
        QAccessibleInterface *password = QAccessible::queryAccessibleInterface(page()->view()->passwordEntry()->field());
        QCOMPARE(password->role(), QAccessible::EditableText);
        // This state tells a screen reader that the field holds a password, so it can avoid
        // reading the characters aloud.
        QVERIFY(password->state().passwordEdit);
        QCOMPARE(QAccessible::queryAccessibleInterface(page()->view()->passwordEntry()->visibilityButton())
                     ->text(QAccessible::Name),
                 QStringLiteral("Show password"));
        // the retry starts in the password, with the wrong one ready to be typed over
        QCOMPARE(QApplication::focusWidget(), page()->view()->passwordEntry()->field());
    }

    // "Access check failed" with a long reason (an engine that could not start) shows it whole
    // at 1280 × 720: the text wraps at its full height, inside the window.
    void accessCheckFailureShowsItsWholeText()
    {
        // The switches must be set before choose(), which starts the engine. They make it end with
        // wide output on stderr, and that gives the long reason this test needs.
        m_engine->setSwitch(QStringLiteral("EXIT_WITH_STDERR"), QStringLiteral("20"));
        m_engine->setSwitch(QStringLiteral("STDERR_WIDTH"), QStringLiteral("200"));
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        // The result is dropped on purpose: the choice is meant to fail, and what counts is the
        // screen that follows.
        outcomeOf(session().choose(m_fixture->business(QStringLiteral("Sample Shop"))));
        QTRY_COMPARE(m_shell->view(), Shell::View::Status);
        // The shell draws the screen anew on each change of the Session: find the text each time.
        const auto attention = [this] { return m_shell->findChild<QLabel *>(QStringLiteral("status-attention")); };
        // The label may be missing for a moment while the screen is redrawn, so null counts as not
        // yet shown. Its height is compared with the height the wrapped text needs at the label's
        // present width.
        const auto shownWhole = [&] {
            const QLabel *text = attention();
            return text && text->isVisible() && text->height() >= text->heightForWidth(text->width());
        };
        QTRY_VERIFY(shownWhole());
        const QLabel *text = attention();
        // Guards the test itself: a short message would fit anyway and prove nothing about
        // wrapping.
        QVERIFY(text->text().size() > 500);
        // Brought into the shell's coordinates, since the label's own position is relative to its
        // parent.
        const QRect inWindow(text->mapTo(m_shell.get(), QPoint(0, 0)), text->size());
        QVERIFY2(m_shell->rect().contains(inWindow), "the text lies inside the window");
    }

    void secondPressWhileBusyStartsNothing()
    {
        type(QStringLiteral("admin"), QStringLiteral("admin123"));
        // The token reply is held back for 500 ms, so the first sign-in is still under way when
        // the second call comes.
        QVERIFY(m_fixture->platform().setFault(QStringLiteral("POST"), QStringLiteral("/api/auth/token/"),
                                               QStringLiteral("delay"), Json{{"ms", 500}}));
        // signIn() is called directly, so the page's own guard is tested and not just the state of
        // the button.
        page()->signIn();
        page()->signIn();
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->view(), Shell::View::Chooser, 10000);
        // The view alone would look the same after two sign-ins; the platform's log shows that one
        // request was sent.
        QCOMPARE(m_fixture->platform().requests(QStringLiteral("/api/auth/token/")).size(), std::size_t(1));
    }

    void offlineRoadOpensTheActivatedBusiness()
    {
        // Offline sign-in needs something to go by, so the user first signs in online and opens
        // the business. The platform is stopped after the sign-out, so that the steps before it
        // can still reach the server.
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture->failure()));
        QVERIFY(outcomeOf(session().logout()).succeeded());
        QTRY_COMPARE(m_shell->view(), Shell::View::SignIn);
        m_fixture->platform().stop();

        type(QStringLiteral("cashier"), QStringLiteral("cashier123"));
        QTest::mouseClick(page()->view()->signInButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->view(), Shell::View::Chooser, 10000);
        // The chooser also follows an online sign-in, so the mode is checked to prove which road
        // was taken.
        QVERIFY(session().offlineMode());
    }

    void serverSummaryFollowsEveryKeystroke()
    {
        ExecutiveLoginView *view = page()->view();
        QVERIFY(!view->isServerSectionOpen());
        // Emptied first, so the summary can be compared with the typed address alone. The section
        // is still closed here: the summary must follow the field even then.
        view->serverField()->clear();
        QTest::keyClicks(view->serverField(), QStringLiteral("http://till.example"));
        QCOMPARE(view->serverSummary(), QStringLiteral("http://till.example"));
        QTest::mouseClick(view->serverSectionButton(), Qt::LeftButton);
        QVERIFY(view->isServerSectionOpen());
    }

    void pictureBesideTheFormFrom950()
    {
        // 950 is the first width with the picture and 949 the last without it; testing both
        // neighbours fixes the limit exactly.
        m_shell->resize(950, 700);
        QTRY_VERIFY(page()->showsHero());
        m_shell->resize(949, 700);
        QTRY_VERIFY(!page()->showsHero());
    }

    void resetRequestShowsThePlatformsDetail()
    {
        // The address is padded with spaces, and the request must reach the platform all the same.
        ForgotPasswordDialog dialog(QStringLiteral("  ") + m_fixture->platform().baseUrl() + QStringLiteral(" "));
        dialog.emailField()->setText(QStringLiteral(" admin@sampleshop.example "));
        QVERIFY(outcomeOf(dialog.send()).succeeded());
        QCOMPARE(dialog.detail(), QStringLiteral("If the address is registered, a reset link has been sent."));
        QCOMPARE(m_fixture->platform().passwordResets().size(), std::size_t(1));

        m_fixture->platform().stop();
        // With the platform stopped, send() still finishes without an error of its own; the
        // failure is told through detail(). A caller that looks at the outcome alone would miss
        // it.
        QVERIFY(outcomeOf(dialog.send()).succeeded());
        QCOMPARE(dialog.detail(), QString::fromUtf8(ForgotPasswordDialog::FailureText));
        // The field keeps the text exactly as typed, spaces included, after a success and after a
        // failure.
        QCOMPARE(dialog.emailField()->text(), QStringLiteral(" admin@sampleshop.example "));
    }

    void workspaceLayoutSwitchesAt850()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        QVERIFY2(m_fixture->openBusiness(QStringLiteral("Sample Shop")), qPrintable(m_fixture->failure()));
        // The business was opened through the fixture, not through the chooser; notify() announces
        // the Session's state so that the shell moves to the workspace.
        session().notify();
        QTRY_COMPARE(m_shell->view(), Shell::View::Workspace);
        QCOMPARE(m_shell->currentPageKey(), QStringLiteral("Checkout"));
        // The wide layout still holds at 850 and the compact one begins at 849.
        m_shell->resize(850, 700);
        QTRY_VERIFY(!m_shell->workspace()->isCompact());
        m_shell->resize(849, 700);
        QTRY_VERIFY(m_shell->workspace()->isCompact());
        // Becoming compact must not open the drawer by itself; it opens on request.
        QVERIFY(!m_shell->workspace()->isDrawerOpen());
        m_shell->workspace()->openDrawer();
        QVERIFY(m_shell->workspace()->isDrawerOpen());
    }
};

QTEST_MAIN(LoginPageTest)
#include "tst_login_page.moc"
