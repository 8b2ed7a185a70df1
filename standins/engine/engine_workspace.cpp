#include "engine_workspace.h"

#include <simdjson.h>

#include <cctype>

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
    // A new file that is thrown away when the import fails: written without a journal, and
    // indexed once over all its rows.
    db.exec("PRAGMA journal_mode=OFF");
    db.exec("PRAGMA synchronous=OFF");
    RecordStore records(db, RecordStore::Load::Bulk);
    createMeta(db);
    const QString business = json_value::stringAt(snapshot.manifest.value("business", Json()), "id");
    SqliteTransaction transaction(db);
    for (const auto &[kind, list] : snapshot.kinds) {
        // Each record is stored as the text it came in; only its id is read.
        QByteArray padded = list;
        padded.reserve(padded.size() + qsizetype(simdjson::SIMDJSON_PADDING));
        simdjson::ondemand::parser parser;
        simdjson::ondemand::document document;
        simdjson::ondemand::array elements;
        if (parser.iterate(padded.constData(), std::size_t(padded.size()), std::size_t(padded.capacity())).get(document)
            || document.get_array().get(elements))
            throw HttpError::detail(400, QStringLiteral("The snapshot's %1 are not a list of records.").arg(kind));
        for (auto element : elements) {
            simdjson::ondemand::object record;
            std::string_view text;
            std::string_view id;
            if (element.get_object().get(record) || record.raw_json().get(text) || record.reset().error()
                || record.find_field_unordered("id").get_string().get(id) || id.empty())
                throw HttpError::detail(400, QStringLiteral("The snapshot holds a %1 record without an id.").arg(kind));
            while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
                text.remove_suffix(1);
            records.insertText(business, kind, QString::fromUtf8(id.data(), qsizetype(id.size())), text);
        }
    }
    records.finishBulkLoad();
    transaction.commit();
    // The manifest goes in last, in a transaction of its own that waits for the disk: the whole
    // file is then on disk before the engine switches to it.
    db.exec("PRAGMA synchronous=FULL");
    SqliteTransaction last(db);
    SqliteStatement meta = db.prepare("INSERT INTO workspace_meta (key, value) VALUES ('manifest', ?)");
    meta.bind(1, json_value::toBytes(snapshot.manifest));
    meta.run();
    last.commit();
    db.exec("PRAGMA journal_mode=WAL");
}
