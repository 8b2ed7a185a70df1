/*
 * Creates the four desktop services and enters them in the engine's registry, through which the
 * application reaches them. This object keeps ownership and the registry is given plain pointers,
 * so it has to outlive whatever still uses the services.
 */
#include "plugins/native_plugins.h"

#include "engine.h"
#include "plugins/dialog_file_selection.h"
#include "plugins/keychain_secure_store.h"
#include "plugins/qt_sqlite_library.h"
#include "plugins/spooler_print_service.h"

NativePlugins::NativePlugins()
    : m_files(std::make_unique<DialogFileSelection>()),
      m_secure(std::make_unique<KeychainSecureStore>()),
      m_print(std::make_unique<SpoolerPrintService>()),
      m_sqlite(std::make_unique<QtSqliteLibrary>())
{
}

// Defined here because the unique_ptr members need the complete service types, which the headers
// above supply, to delete them.
NativePlugins::~NativePlugins() = default;

void NativePlugins::registerWith(Engine &engine)
{
    registerFileSelectionPlugin(engine.registrar(PlatformRegistry::FileSelectionName), m_files.get());
    registerSecureStoragePlugin(engine.registrar(PlatformRegistry::SecureStorageName), m_secure.get());
    registerPrintPlugin(engine.registrar(PlatformRegistry::PrintingName), m_print.get());
    registerSqliteLibraryPlugin(engine.registrar(PlatformRegistry::SqliteLibraryName), m_sqlite.get());
}

// The registry pointer is used unchecked, so the registrar must come from Engine::registrar; a
// default-built one holds null. It points into the engine and is valid only while that engine
// lives.
void registerFileSelectionPlugin(const PluginRegistrar &registrar, DialogFileSelection *plugin)
{
    registrar.registry->registerFileSelection(plugin);
}

void registerSecureStoragePlugin(const PluginRegistrar &registrar, KeychainSecureStore *plugin)
{
    registrar.registry->registerSecureStore(plugin);
}

void registerPrintPlugin(const PluginRegistrar &registrar, SpoolerPrintService *plugin)
{
    registrar.registry->registerPrintService(plugin);
}

void registerSqliteLibraryPlugin(const PluginRegistrar &registrar, QtSqliteLibrary *plugin)
{
    registrar.registry->registerSqliteLibrary(plugin);
}
