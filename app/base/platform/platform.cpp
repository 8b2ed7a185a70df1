/*
 * Holds one shared registry pointer and looks services up through it. Each shortcut asks the
 * registry anew, so a service registered after install() is found, and a null one becomes an
 * AppError.
 */
#include "base/platform/platform.h"

#include "base/util/app_error.h"

namespace platform {
namespace {

PlatformRegistry *g_registry = nullptr;

template <typename T>
T &require(T *service, const char *name)
{
    if (!service)
        throw AppError(QStringLiteral("The platform service \"%1\" is not available.")
                           .arg(QLatin1String(name)));
    return *service;
}

}  // namespace

void install(PlatformRegistry *registry)
{
    // Only the pointer is kept, so the registry must outlive its use here.
    g_registry = registry;
}

PlatformRegistry &registry()
{
    // With no registry installed, this one's null services make the shortcuts throw.
    static PlatformRegistry empty;
    return g_registry ? *g_registry : empty;
}

SecureStore &secureStore()
{
    return require(registry().secureStore(), PlatformRegistry::SecureStorageName);
}

FileSelection &fileSelection()
{
    return require(registry().fileSelection(), PlatformRegistry::FileSelectionName);
}

PrintService &printService()
{
    return require(registry().printService(), PlatformRegistry::PrintingName);
}

SqliteLibrary &sqliteLibrary()
{
    return require(registry().sqliteLibrary(), PlatformRegistry::SqliteLibraryName);
}

}  // namespace platform
