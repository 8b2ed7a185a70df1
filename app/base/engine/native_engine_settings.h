#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <optional>

// Where the local business engine lives, what it is told at start-up and how long each of its
// steps may take. defaults() holds the production values; tests install their own, for
// example the bundle's engine with shorter waits.
struct NativeEngineSettings {
    // The folder of the running host program; the engine program sits below it in
    // "native-engine".
    QString hostFolder;
    // The per-user data folder under which "TAVOLY_POS/businesses/<digest>" is kept (LOCALAPPDATA
    // on Windows, the XDG data folder elsewhere); empty when the system names none.
    QString dataFolder;
    // The platform's public verification key, Base64 of 32 bytes.
    QString publicKey;
    // The engine's environment.
    QProcessEnvironment environment;

    std::chrono::milliseconds startTimeout{std::chrono::seconds(45)};
    std::chrono::milliseconds exitTimeout{std::chrono::seconds(5)};
    std::chrono::milliseconds workspaceWaitLimit{std::chrono::seconds(900)};
    std::chrono::milliseconds controlConnectTimeout{std::chrono::seconds(5)};
    std::chrono::milliseconds controlTransferTimeout{std::chrono::seconds(180)};
    std::chrono::milliseconds snapshotTimeout{std::chrono::seconds(900)};
    std::chrono::milliseconds grantTimeout{std::chrono::seconds(180)};
    std::chrono::milliseconds cloudConnectTimeout{std::chrono::seconds(10)};
    std::chrono::milliseconds cloudTransferTimeout{std::chrono::seconds(180)};

    // The setting TAVOLY_PLATFORM_PUBLIC_KEY from the environment, or the platform's key.
    static QString defaultPublicKey();
    static NativeEngineSettings defaults();
    // The installed settings, or the defaults.
    static NativeEngineSettings current();
    // Tests: nothing restores the defaults.
    static void install(std::optional<NativeEngineSettings> settings);

    QString programPath() const;
    // The engine state folder of one server and business, or nothing without a data folder.
    std::optional<QString> stateFolder(const QString &cloudUrl, const QString &businessId) const;
    // SHA-256 of the UTF-8 text cloudUrl + ":" + businessId, as 64 lower-case hex digits.
    static QString folderName(const QString &cloudUrl, const QString &businessId);
};
