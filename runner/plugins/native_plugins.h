#pragma once

#include <memory>

class Engine;
class DialogFileSelection;
class KeychainSecureStore;
class SpoolerPrintService;
class QtSqliteLibrary;
struct PluginRegistrar;

// The four native plug-ins of the host program. They are registered with the engine in a fixed
// order: file selection, secure storage, printing, the SQLite library.
class NativePlugins {
public:
    NativePlugins();
    ~NativePlugins();

    void registerWith(Engine &engine);

private:
    std::unique_ptr<DialogFileSelection> m_files;
    std::unique_ptr<KeychainSecureStore> m_secure;
    std::unique_ptr<SpoolerPrintService> m_print;
    std::unique_ptr<QtSqliteLibrary> m_sqlite;
};

// Each plug-in's one registration entry.
void registerFileSelectionPlugin(const PluginRegistrar &registrar, DialogFileSelection *plugin);
void registerSecureStoragePlugin(const PluginRegistrar &registrar, KeychainSecureStore *plugin);
void registerPrintPlugin(const PluginRegistrar &registrar, SpoolerPrintService *plugin);
void registerSqliteLibraryPlugin(const PluginRegistrar &registrar, QtSqliteLibrary *plugin);
