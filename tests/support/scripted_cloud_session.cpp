/*
 * Puts a Session in front of a scripted server and reaches its outbox through blocking calls. The
 * data folder, the secure store and the server address are all in place before the Session is
 * constructed, and teardown runs in the reverse direction.
 */
#include "support/scripted_cloud_session.h"

#include "base/platform/platform.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

ScriptedCloudSession::ScriptedCloudSession(const QString &dataFolder)
{
    const QString folder = dataFolder.isEmpty() ? data.filePath(QStringLiteral("data")) : dataFolder;
    qputenv("XDG_DATA_HOME", folder.toLocal8Bit());
    registry.registerSecureStore(&secure);
    platform::install(&registry);
    qputenv("TAVOLY_DEFAULT_SERVER", server.baseUrl().toUtf8());
    session = std::make_unique<Session>();
    SessionFixture::selectBusiness(*session, Json{{"id", "b-7"}, {"name", "Corner Shop"}, {"role", "employee"}});
}

ScriptedCloudSession::~ScriptedCloudSession()
{
    // The Session goes first, while the platform registry is still installed.
    session.reset();
    platform::install(nullptr);
    qunsetenv("TAVOLY_DEFAULT_SERVER");
}

bool ScriptedCloudSession::enqueue(const Json &sale, const std::optional<QString> &error)
{
    if (!outcomeOf(session->local().enqueue(session->scope(), sale)).succeeded())
        return false;
    // Without an error, queuing alone decides the result. Otherwise the row is found by the sale's
    // "id".
    return !error || outcomeOf(session->local().setOutboxError(json::textAt(sale, "id"), *error)).succeeded();
}

QList<OutboxRow> ScriptedCloudSession::outbox()
{
    // A failed read also gives an empty list.
    return outcomeOf(session->local().pending(session->scope())).value.value_or(QList<OutboxRow>());
}
