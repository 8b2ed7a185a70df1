#pragma once

#include <QTemporaryDir>

#include <memory>

#include "base/session/session.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform_registry.h"
#include "support/standin_platform.h"

// A Session against the stand-in platform, with an in-memory secure store and its own data
// folder, for tests of the screens that read the Session.
class SessionFixture {
public:
    SessionFixture();
    ~SessionFixture();

    // Starts the stand-in platform; false (with errorText) when it cannot.
    bool start();
    QString errorText() const { return m_platform.errorText(); }

    StandinPlatform &platform() { return m_platform; }
    MemorySecureStore &secureStore() { return m_secure; }
    Session &session() { return *m_session; }
    QString dataFolder() const { return m_data.path(); }

    // Signs in online; true on success.
    bool signIn(const QString &username, const QString &password);
    // The signed-in user's entry for the business of that name, as Session.me lists it; null
    // when there is none.
    Json business(const QString &name) const;
    // Opens a business of the signed-in user by name straight from the cloud: the installation
    // token is made and registered and the lists are loaded, as after an engine attach.
    bool openBusiness(const QString &name);
    // Ends the Session as the application's end does (no sign-out) and starts a new one on the
    // same data folder and secure store, as the next start of the application would.
    void restartSession();
    // Makes business the chosen one without opening anything (no engine, no lists).
    static void selectBusiness(Session &session, const Json &business);
    // Makes me the signed-in user without a server (the chooser lists me's "businesses").
    static void setMe(Session &session, const Json &me);
    // Gives the session a new Api instance for the same server, as a new sign-in does.
    static void replaceApi(Session &session);
    // The failure text of the last step that failed.
    const QString &failure() const { return m_failure; }

private:
    QTemporaryDir m_data;
    StandinPlatform m_platform;
    MemorySecureStore m_secure;
    PlatformRegistry m_registry;
    std::unique_ptr<Session> m_session;
    QString m_failure;
};
