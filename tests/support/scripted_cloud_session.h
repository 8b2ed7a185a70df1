#pragma once

#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

#include "base/util/json.h"
#include "base/store/local_store.h"
#include "base/session/session.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform_registry.h"
#include "support/test_http_server.h"

// A Session whose cloud is a scripted server, with the business "Corner Shop" chosen and no
// engine: every synchronisation takes the outbox road, and a background run sends nothing but
// the queued sales. The local store lives in a folder of its own (or the one given).
struct ScriptedCloudSession {
    QTemporaryDir data;
    MemorySecureStore secure;
    PlatformRegistry registry;
    TestHttpServer server;
    std::unique_ptr<Session> session;

    explicit ScriptedCloudSession(const QString &dataFolder = QString());
    ~ScriptedCloudSession();

    // Queues the sale in the business's outbox, with the error noted on its row when given.
    bool enqueue(const Json &sale, const std::optional<QString> &error = std::nullopt);
    // The business's outbox rows in replay order.
    QList<OutboxRow> outbox();
};
