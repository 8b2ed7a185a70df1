#pragma once

#include <QString>

#include <memory>

#include "base/util/json.h"
#include "support/session_fixture.h"

class QWidget;
class RecordsPage;

// The sample shop on the stand-in platform, signed in as the administrator, for the records
// browser's page tests: the Session the pages read, direct calls to the platform to check what
// the pages did, and the pages themselves.
class RecordsWorld {
public:
    // Starts the platform and opens the sample shop; false with failure() when it cannot.
    bool start();
    const QString &failure() const { return m_failure; }

    SessionFixture &fixture() { return m_world; }
    StandinPlatform &platform() { return m_world.platform(); }
    Session &session() { return m_world.session(); }

    // One request to the platform as the administrator of the sample shop.
    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json());
    // Every record of a kind (a paged list read in one page).
    Json list(const QString &kind);

    // The page of a kind, shown, after its first load.
    std::unique_ptr<RecordsPage> openPage(const QString &kind);

    // Chooses the entry starting with entry in the drop-down or record picker of that object name,
    // as a user does.
    static bool choose(QWidget *dialog, const QString &name, const QString &entry);

private:
    SessionFixture m_world;
    QString m_token;
    QString m_business;
    QString m_failure;
};
