#pragma once

#include <QByteArray>
#include <QString>

#include "common/collection_service.h"
#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/record_store.h"
#include "common/request_scope.h"
#include "common/sqlite_database.h"
#include "common/standin_server.h"

#include "account_store.h"
#include "token_store.h"

// The platform's side of the local business engine:
// - POST /api/native/grant/: a signed grant for the business and installation token;
// - GET /api/native/revision/: {"cursor"}, the revision of the business's records;
// - GET /api/native/snapshot/: the business as a zip archive, with a grant for the calling
//   installation in its manifest;
// - POST /api/native/replay/: one operation the engine accepted offline, applied here through
//   the same collection rules as a direct request, once per command id.
// The engine's sync speaks with X-Native-Grant and no Authorization; the user's own sign-in
// (a bearer token) may fetch a grant, the revision and the snapshot, but not replay.
class NativeEndpoints {
public:
    struct Settings {
        QByteArray signingKey;    // Base64 of the Ed25519 seed
        qint64 grantTtlSeconds = 3600;

        // TAVOLY_PLATFORM_SIGNING_KEY and TAVOLY_NATIVE_GRANT_TTL, or the defaults.
        static Settings fromEnvironment();
    };

    NativeEndpoints(StandinServer &server, SqliteDatabase &db, AccountStore &accounts,
                    TokenStore &tokens, RecordStore &records, CollectionService &collections,
                    Settings settings);

    void install();

private:
    // Who calls and for which business, by either credential.
    struct Caller {
        QString business;
        qint64 user = 0;
        QString username;
        QString role;
    };

    HttpReply grant(const HttpRequest &request);
    HttpReply revision(const HttpRequest &request);
    HttpReply snapshot(const HttpRequest &request);
    HttpReply replay(const HttpRequest &request);

    Caller authorize(const HttpRequest &request, bool grantOnly) const;
    Caller bearerCaller(const HttpRequest &request) const;
    Caller grantCaller(const HttpRequest &request) const;
    Caller member(const QString &business, qint64 userId) const;
    QByteArray installationToken(const HttpRequest &request) const;
    Json signedGrant(const Caller &caller, const QByteArray &token) const;

    QStringList kindsOf(const QString &business) const;
    QString cursorOf(const QString &business) const;

    StandinServer &m_server;
    SqliteDatabase &m_db;
    AccountStore &m_accounts;
    TokenStore &m_tokens;
    RecordStore &m_records;
    CollectionService &m_collections;
    Settings m_settings;
    QByteArray m_publicKey;
};
