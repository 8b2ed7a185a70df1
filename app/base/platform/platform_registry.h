#pragma once

#include <QString>
#include <QStringList>

class FileSelection;
class PrintService;
class SecureStore;
class SqliteLibrary;

// The platform services ("native plug-ins") that the host program registers and the
// application reads. The host owns the services; the registry only points at them. The class
// is header-only so that the host, which does not link the application library, can fill it.
class PlatformRegistry {
public:
    // Registration names, fixed for the process.
    static constexpr const char *FileSelectionName = "file_selector";
    static constexpr const char *SecureStorageName = "secure_storage";
    static constexpr const char *PrintingName = "printing";
    static constexpr const char *SqliteLibraryName = "sqlite3_library";

    void registerFileSelection(FileSelection *service) { m_files = service; note(FileSelectionName); }
    void registerSecureStore(SecureStore *service) { m_secure = service; note(SecureStorageName); }
    void registerPrintService(PrintService *service) { m_print = service; note(PrintingName); }
    void registerSqliteLibrary(SqliteLibrary *service) { m_sqlite = service; note(SqliteLibraryName); }

    FileSelection *fileSelection() const { return m_files; }
    SecureStore *secureStore() const { return m_secure; }
    PrintService *printService() const { return m_print; }
    SqliteLibrary *sqliteLibrary() const { return m_sqlite; }

    // The names in the order the services were registered.
    const QStringList &registrationOrder() const { return m_order; }

private:
    void note(const char *name) { m_order.append(QString::fromLatin1(name)); }

    FileSelection *m_files = nullptr;
    SecureStore *m_secure = nullptr;
    PrintService *m_print = nullptr;
    SqliteLibrary *m_sqlite = nullptr;
    QStringList m_order;
};
