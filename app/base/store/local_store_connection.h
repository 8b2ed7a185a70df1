#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

#include "base/store/local_store.h"

// The local store's SQLite connection. It belongs to the store's worker thread: it is created
// there on the first statement, used only there and closed there, as the SQL driver requires.
//
// It opens the file, or recovers: a damaged file is set aside and replaced by a new one; a file
// it cannot open or write leaves it working on an in-memory database for this run.
class LocalStoreConnection {
public:
    // Told, on the worker thread, what the user must know about the file.
    using Notice = std::function<void(QString)>;

    LocalStoreConnection(QString filePath, QString driverName, QString connectionName, Notice notice = {});

    LocalStoreConnection(const LocalStoreConnection &) = delete;
    LocalStoreConnection &operator=(const LocalStoreConnection &) = delete;

    // Runs one statement with positional parameters; the answer is positioned before its first
    // row. Opens the database first when this is the first statement.
    QSqlQuery exec(const QString &sql, const QVariantList &parameters = {});
    // Runs work in one transaction: committed when it returns, rolled back when it throws.
    void inTransaction(const std::function<void()> &work);
    // The same, and the commit returns only once it is on the disk (a queued sale).
    void inDurableTransaction(const std::function<void()> &work);
    // Reads the value of one row into text, with `room` bytes to spare after it, in pieces
    // through SQLite's own access to the value: a saved list of tens of megabytes read whole
    // through the driver is held twice more on the way (SQLite's copy, the driver's copy).
    // Answers false where the driver gives no such access; the caller then reads it whole.
    bool readValueInPieces(const char *table, const char *column, qint64 row, qsizetype room, QByteArray &text);
    // Closes the database; the next statement opens it again.
    void close();
    // Whether what is written stays on the device; false while working in memory.
    bool keepsData();
    // Why the file is not used, in the user's words; empty while it is.
    const QString &unavailableText() const { return m_unavailable; }
    // Tests: the file may not grow from now on, as on a full disk (or may again).
    void limitGrowth(bool limited);

private:
    QSqlDatabase &database();
    void open();
    // Opens the file and checks that it reads and writes as a database; answers the SQLite error
    // that stopped it.
    std::optional<QSqlError> openFile();
    void openInMemory(const QSqlError &why);
    // Moves a damaged file (with its journal files) aside under a dated name; answers the name.
    QString setAside();
    void recoverDamaged(const QSqlError &error);
    // Brings a new file to the current schema and refuses one of a version this build does not
    // know, without writing to it.
    void migration();
    // Turns on the write-ahead log.
    void journal();
    int storedVersion();
    [[noreturn]] void fail(const QString &what, const QSqlError &error) const;
    [[noreturn]] void failWithCode(const QString &what, struct sqlite3 *db, int result);

    // What one piece of a big value's reading moves.
    static constexpr qsizetype PieceSize = 1 << 20;

    QString m_filePath;
    QString m_driverName;
    QString m_connectionName;
    Notice m_notice;
    // The SQLite connection under the driver's, for the access to values in pieces; null when
    // the driver is not SQLite's.
    struct sqlite3 *sqliteHandle();

    QSqlDatabase m_database;
    bool m_open = false;
    // Set once the file proved unusable: later opens use memory and leave the file alone.
    QString m_unavailable;
    // Once a file is refused, every later statement fails with the same error and the file is
    // not opened again.
    std::optional<LocalStoreError> m_refusal;
};
