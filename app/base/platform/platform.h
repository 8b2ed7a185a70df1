#pragma once

#include "base/platform/platform_registry.h"

// The application's access to the platform services the host registered. Tests install a
// registry of fakes in the same way.
namespace platform {

void install(PlatformRegistry *registry);
PlatformRegistry &registry();

// Shortcuts that throw AppError when the host registered no such service.
SecureStore &secureStore();
FileSelection &fileSelection();
PrintService &printService();
SqliteLibrary &sqliteLibrary();

}  // namespace platform
