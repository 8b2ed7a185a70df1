/*
 * Prepares the environment for a Session, creates it and drives it through sign-in and the opening
 * of a business. start() must succeed before anything that uses the Session, because the pointer
 * is null until then. Steps that run asynchronously are waited for with outcomeOf, and their
 * failures are kept as text. The static helpers write the Session's private state directly.
 */
#include "support/session_fixture.h"

#include <QCoreApplication>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/platform/platform.h"
#include "support/http_test_task.h"

SessionFixture::SessionFixture()
{
    // Everything the Session writes to disk lands in the fixture's own folder.
    qputenv("XDG_DATA_HOME", m_data.filePath(QStringLiteral("data")).toLocal8Bit());
    m_registry.registerSecureStore(&m_secure);
    platform::install(&m_registry);
}

SessionFixture::~SessionFixture()
{
    // Members are destroyed only after this body has run, so the Session is ended here, before the
    // platform is uninstalled.
    m_session.reset();
    platform::install(nullptr);
}

bool SessionFixture::start()
{
    if (!m_platform.start())
        return false;
    qputenv("TAVOLY_DEFAULT_SERVER", m_platform.baseUrl().toUtf8());
    m_session = std::make_unique<Session>();
    return true;
}

void SessionFixture::restartSession()
{
    // Assigning alone would construct the new Session while the old one still held the same folder
    // and store.
    m_session.reset();
    m_session = std::make_unique<Session>();
}

bool SessionFixture::signIn(const QString &username, const QString &password)
{
    auto outcome = outcomeOf(m_session->login(m_platform.baseUrl(), username, password));
    if (outcome.failure) {
        m_failure = describe(outcome.failure);
        return false;
    }
    return true;
}

Json SessionFixture::business(const QString &name) const
{
    const Json me = m_session->me().value_or(Json());
    for (const Json &entry : json::at(me, "businesses")) {
        // The first entry wins when two businesses share a name.
        if (json::textAt(entry, "name") == name)
            return entry;
    }
    return Json();
}

bool SessionFixture::openBusiness(const QString &name)
{
    Session &session = *m_session;
    const Json chosen = business(name);
    if (chosen.is_null()) {
        m_failure = QStringLiteral("No business named %1").arg(name);
        return false;
    }
    selectBusiness(session, chosen);
    auto outcome = outcomeOf(session.prepareInstallation(true));
    if (outcome.failure) {
        m_failure = describe(outcome.failure);
        return false;
    }
    // Preparation can end without a failure and still leave a message for the user; that counts as
    // not opened.
    if (session.attention()) {
        m_failure = *session.attention();
        return false;
    }
    return true;
}

void SessionFixture::setMe(Session &session, const Json &me)
{
    session.m_me = me;
}

void SessionFixture::replaceApi(Session &session)
{
    session.replaceApi(session.m_api->baseUrl());
}

void SessionFixture::selectBusiness(Session &session, const Json &business)
{
    // The selection, the role and the Api's business are set together so that all three speak of
    // the same entry.
    session.m_selected = business;
    session.m_role = json::textAt(business, "role");
    session.m_api->select(json::textAt(business, "id"));
}
