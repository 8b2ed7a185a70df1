#include "engine_workspace.h"

#include "common/http_error.h"
#include "platform/platform_collections.h"

namespace {

void createMeta(SqliteDatabase &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS workspace_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
}

Json readManifest(SqliteDatabase &db)
{
    createMeta(db);
    SqliteStatement statement = db.prepare("SELECT value FROM workspace_meta WHERE key = 'manifest'");
    if (!statement.step())
        return Json::object();
    const QByteArray text = statement.bytes(0);
    Json manifest = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    return manifest.is_object() ? manifest : Json::object();
}

}  // namespace

EngineWorkspace::EngineWorkspace(const QString &path, IdempotencyStore &outcomes, const ServerClock &clock)
    : m_db(path), m_records(m_db), m_collections(m_db, m_records, outcomes, clock),
      m_manifest(readManifest(m_db))
{
    PlatformCollections::addTo(m_collections);
    // A sale kept here names its cashier, so its receipt does before the platform has it.
    m_collections.addCreateStep(QStringLiteral("sales"), [](Json &sale, const RequestScope &scope) {
        if (!sale.contains("user"))
            sale["user"] = scope.actor.value("id", Json());
        const Json username = scope.actor.value("username", Json());
        if (!sale.contains("user_name") && username.is_string())
            sale["user_name"] = username;
    });
}

void EngineWorkspace::create(const QString &path, const BusinessSnapshot &snapshot)
{
    SqliteDatabase db(path);
    RecordStore records(db);
    createMeta(db);
    const QString business = json_value::stringAt(snapshot.manifest.value("business", Json()), "id");
    SqliteTransaction transaction(db);
    for (const auto &[kind, list] : snapshot.kinds) {
        for (const Json &record : list) {
            const QString id = json_value::stringAt(record, "id");
            if (!record.is_object() || id.isEmpty())
                throw HttpError::detail(400, QStringLiteral("The snapshot holds a %1 record without an id.").arg(kind));
            records.insert(business, kind, id, record);
        }
    }
    SqliteStatement meta = db.prepare("INSERT INTO workspace_meta (key, value) VALUES ('manifest', ?)");
    meta.bind(1, json_value::toBytes(snapshot.manifest));
    meta.run();
    transaction.commit();
}
