/*
 * Starts the whole application object on state that an earlier Session left behind, and checks
 * which view it opens on. The fixture supplies the platform and that first Session, and
 * StandinEngineSettings sets up the engine. Each test first brings the saved state to some stage
 * (nothing, signed in, business chosen), then creates a TavolyApp and waits for its first frame.
 */
#include <QSignalSpy>
#include <QTest>

#include "base/session/session.h"
#include "gui/shell/shell.h"
#include "gui/shell/tavoly_app.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

// Start-up: the first frame is announced only after the saved sign-in was reopened, and it shows
// the view the saved state calls for.
class TavolyAppTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StandinEngineSettings> m_engine;
    std::unique_ptr<SessionFixture> m_fixture;

    // The spy is attached before start(), so a signal sent during start() is not lost, and waiting
    // is skipped when the app is already ready. After 30 seconds without a frame the answer is
    // SignIn.
    Shell::View startedView(TavolyApp &app)
    {
        QSignalSpy ready(&app, &TavolyApp::firstFrameReady);
        app.start();
        if (!app.isReady())
            ready.wait(30000);
        return app.isReady() ? app.shell()->view() : Shell::View::SignIn;
    }

private Q_SLOTS:
    void init()
    {
        m_engine = std::make_unique<StandinEngineSettings>();
        m_engine->apply();
        m_fixture = std::make_unique<SessionFixture>();
        QVERIFY2(m_fixture->start(), qPrintable(m_fixture->errorText()));
    }
    void cleanup()
    {
        // Taken down in the reverse order of init(), so the engine settings outlast the fixture
        // that runs under them.
        m_fixture.reset();
        m_engine.reset();
    }

    void nothingSavedStartsOnSignIn()
    {
        TavolyApp app;
        QCOMPARE(startedView(app), Shell::View::SignIn);
        // startedView also answers SignIn after a timeout, so readiness is checked separately to
        // tell the two apart.
        QVERIFY(app.isReady());
        QVERIFY(app.property("firstFrameReady").toBool());
    }

    void savedSignInWithoutBusinessStartsOnTheChooser()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("admin"), QStringLiteral("admin123")));
        TavolyApp app;
        QCOMPARE(startedView(app), Shell::View::Chooser);
    }

    void savedBusinessStartsInTheWorkspaceWithItsLists()
    {
        QVERIFY(m_fixture->signIn(QStringLiteral("cashier"), QStringLiteral("cashier123")));
        const Json me = m_fixture->session().me().value_or(Json());
        auto chosen = outcomeOf(m_fixture->session().choose(json::at(me, "businesses")[0]));
        QVERIFY(chosen.succeeded());
        QVERIFY(m_fixture->session().localEngineActive());
        // The running engine of the first Session would hold the business's state folder.
        QVERIFY(outcomeOf(m_fixture->session().choose(json::at(me, "businesses")[0])).succeeded());

        TavolyApp app;
        QCOMPARE(startedView(app), Shell::View::Workspace);
        // Read without waiting: the lists must already be loaded when the first frame is
        // announced.
        QVERIFY(!app.session()->products().empty());
        QCOMPARE(app.shell()->currentPageKey(), QStringLiteral("Checkout"));
    }
};

QTEST_MAIN(TavolyAppTest)
#include "tst_tavoly_app.moc"
