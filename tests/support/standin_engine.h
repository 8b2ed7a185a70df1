#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

#include "base/net/api.h"
#include "base/util/json.h"
#include "base/engine/native_bridge.h"
#include "base/engine/native_engine_settings.h"
#include "support/http_test_task.h"
#include "support/standin_platform.h"

// Points the application's engine start at the bundle's stand-in engine (the real program),
// with a temporary data folder and the test switches the test asks for, for the life of this
// object. The switches are the engine's TAVOLY_ENGINE_TEST_* environment variables.
class StandinEngineSettings {
public:
    StandinEngineSettings();
    ~StandinEngineSettings();
    StandinEngineSettings(const StandinEngineSettings &) = delete;
    StandinEngineSettings &operator=(const StandinEngineSettings &) = delete;

    NativeEngineSettings &settings() { return m_settings; }
    // Sets TAVOLY_ENGINE_TEST_<name> for engines started from now on.
    void setSwitch(const QString &name, const QString &value = QStringLiteral("1"));
    void clearSwitches();
    // Installs the changed settings.
    void apply();
    QString dataFolder() const { return m_data.path(); }

private:
    QTemporaryDir m_data;
    NativeEngineSettings m_settings;
};

// A signed-in user of the stand-in platform's sample shop, with an Api on the cloud and the
// stand-in engine ready to start for that business:
//
//     NativeTestWorld world;
//     QVERIFY2(world.start(), qPrintable(world.errorText()));
//     auto bridge = world.createBridge();
class NativeTestWorld {
public:
    // The installation token this world's device uses (64 hex digits).
    static const QString DeviceToken;

    NativeTestWorld();
    ~NativeTestWorld();

    bool start(const QString &username = QString::fromLatin1(StandinPlatform::adminUsername),
               const QString &password = QString::fromLatin1(StandinPlatform::adminPassword));
    const QString &errorText() const { return m_error; }

    StandinPlatform platform;
    StandinEngineSettings engine;
    std::unique_ptr<Api> api;
    QString businessId;
    qint64 userId = 0;
    QString journalKey;

    // Starts the engine for the business; the failure when it does not start.
    TaskOutcome<std::shared_ptr<NativeBridge>> startBridge();
    // Starts the engine; null (with a test failure noted in errorText) when it does not start.
    std::shared_ptr<NativeBridge> createBridge();
    // Starts the engine and activates it with the Api's client; null when either fails.
    std::shared_ptr<NativeBridge> activatedBridge();
    // Closes the bridge and waits for the engine to stop.
    static void close(const std::shared_ptr<NativeBridge> &bridge);

    // A renewGrant callback for NativeBridge::sync: a fresh grant with the user's sign-in.
    NativeBridge::RenewGrant renewGrant();
    // Signs in again (after the platform's clock moved past the access token's life).
    bool signInAgain();

    // Posts a sale of `quantity` of the shop's first stocked product through the engine with
    // the local secret; the engine's reply.
    StandinPlatform::Reply postSaleToEngine(const NativeBridge &bridge, const QString &saleId,
                                            const QString &quantity = QStringLiteral("1"),
                                            const QString &requestId = QString());
    // The engine's reply to a GET with the local secret.
    StandinPlatform::Reply getFromEngine(const NativeBridge &bridge, const QString &path);
    StandinPlatform::Reply controlGet(const NativeBridge &bridge, const QString &path);
    // The engine's test control interface (needs the CONTROL switch): faults and request log.
    bool setEngineFault(const NativeBridge &bridge, const QString &method, const QString &path,
                        const QString &fault, Json options = Json::object());
    Json engineRequests(const NativeBridge &bridge, const QString &path);
    // The business snapshot as the cloud serves it to the signed-in user.
    QByteArray downloadSnapshot();

    // A stock row of the shop (from the cloud) that sales through the engine take from.
    Json firstStockRow();

private:
    QString m_username;
    QString m_password;
    QString m_error;
};
