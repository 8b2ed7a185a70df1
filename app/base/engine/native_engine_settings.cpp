/*
 * Supplies the values the engine is launched with and derives its program and state paths from
 * them. current() hands out a copy of what install() stored; with nothing stored, it builds the
 * defaults anew on each call, so a changed environment variable shows in the next copy but not in
 * earlier ones.
 */
#include "base/engine/native_engine_settings.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace {

// The platform's Ed25519 verification key.
constexpr const char *PlatformPublicKey = "Wk0rX6LHRXdDEfcsiFci3CXPI/BFISDCO/zYoVbf+ig=";

// A function-local static is created on first use, so it does not depend on the initialisation
// order of other globals.
std::optional<NativeEngineSettings> &installed()
{
    static std::optional<NativeEngineSettings> settings;
    return settings;
}

QString systemDataFolder()
{
#ifdef Q_OS_WIN
    // An unset variable gives an empty string, which stateFolder turns into no folder.
    return qEnvironmentVariable("LOCALAPPDATA");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
}

}  // namespace

QString NativeEngineSettings::defaultPublicKey()
{
    const QString configured = qEnvironmentVariable("TAVOLY_PLATFORM_PUBLIC_KEY").trimmed();
    // A value of blanks only is empty after trimming and counts as unset.
    return configured.isEmpty() ? QString::fromLatin1(PlatformPublicKey) : configured;
}

NativeEngineSettings NativeEngineSettings::defaults()
{
    NativeEngineSettings settings;
    // Qt needs the QCoreApplication to exist for this path, so defaults() must not run before it
    // is created.
    settings.hostFolder = QCoreApplication::applicationDirPath();
    settings.dataFolder = systemDataFolder();
    settings.publicKey = defaultPublicKey();
    settings.environment = QProcessEnvironment::systemEnvironment();
    return settings;
}

NativeEngineSettings NativeEngineSettings::current()
{
    return installed() ? *installed() : defaults();
}

void NativeEngineSettings::install(std::optional<NativeEngineSettings> settings)
{
    // Installing nullopt brings the defaults back.
    installed() = std::move(settings);
}

QString NativeEngineSettings::programPath() const
{
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("TAVOLY_Business_Engine.exe");
#else
    const QString program = QStringLiteral("TAVOLY_Business_Engine");
#endif
    return QDir(hostFolder).filePath(QStringLiteral("native-engine/") + program);
}

std::optional<QString> NativeEngineSettings::stateFolder(const QString &cloudUrl,
                                                         const QString &businessId) const
{
    if (dataFolder.isEmpty())
        return std::nullopt;
    return QDir(dataFolder).filePath(QStringLiteral("TAVOLY_POS/businesses/")
                                     + folderName(cloudUrl, businessId));
}

QString NativeEngineSettings::folderName(const QString &cloudUrl, const QString &businessId)
{
    // The digest gives a fixed-length name free of characters a folder name cannot hold. The text
    // is hashed as given, so a trailing slash in cloudUrl leads to a different folder.
    const QByteArray text = (cloudUrl + QLatin1Char(':') + businessId).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}
