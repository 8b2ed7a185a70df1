/*
 * Creates the shared Session and the Shell in order and tears them down in reverse. start()
 * suspends twice, and markReady() ends it, so the host hears of readiness after the Shell is in
 * the stack.
 */
#include "gui/shell/tavoly_app.h"

#include <QLocale>
#include <QPointer>
#include <QStackedLayout>

#include "gui/kit/apply_theme.h"
#include "base/session/session.h"
#include "base/session/session_provider.h"
#include "gui/shell/shell.h"
#include "base/session/workspace_appearance.h"

TavolyApp::TavolyApp(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TavolyApp"));
    setWindowTitle(QStringLiteral("TAVOLY POS"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    m_stack = new QStackedLayout(this);
}

TavolyApp::~TavolyApp()
{
    // Pages go before the Session they watch.
    delete m_shell;
    m_shell = nullptr;
    if (m_session) {
        session_provider::install(nullptr);
        m_session->dispose();
        delete m_session;
    }
}

QCoro::Task<> TavolyApp::start()
{
    // Becomes null if the widget is destroyed during a wait; every resume tests it before touching
    // a member.
    QPointer<TavolyApp> self(this);
    QCoro::Task<> loadingAppearance = workspaceAppearance().load();
    co_await std::move(loadingAppearance);
    if (!self)
        co_return;
    m_session = new Session;
    // Installed before the setup callback and the restore, so code they reach can already find the
    // Session through the provider.
    session_provider::install(m_session);
    if (m_sessionSetup)
        m_sessionSetup(m_session);
    QCoro::Task<> restoring = m_session->restoreNativeSession();
    co_await std::move(restoring);
    if (!self)
        co_return;
    m_shell = new Shell(m_session, this);
    m_stack->addWidget(m_shell);
    followWorkspaceTheme(this);
    markReady();
}

void TavolyApp::markReady()
{
    if (m_ready)
        return;
    m_ready = true;
    setProperty("firstFrameReady", true);
    Q_EMIT firstFrameReady();
}
