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
class LocalStoreConnection {
public:
    LocalStoreConnection(QString filePath, QString driverName, QString connectionName);

    LocalStoreConnection(const LocalStoreConnection &) = delete;
    LocalStoreConnection &operator=(const LocalStoreConnection &) = delete;

    // Runs one statement with positional parameters; the answer is positioned before its first
    // row. Opens the database first when this is the first statement.
    QSqlQuery exec(const QString &sql, const QVariantList &parameters = {});
    // Runs work in one transaction: committed when it returns, rolled back when it throws.
    void inTransaction(const std::function<void()> &work);
    // The same, and the commit returns only once it is on the disk (a queued sale).
    void inDurableTransaction(const std::function<void()> &work);
    // Closes the database; the next statement opens it again.
    void close();

private:
    QSqlDatabase &database();
    void open();
    // Brings a new file to the current schema and refuses one of a version this build does not
    // know, without writing to it.
    void migration();
    // Turns on the write-ahead log.
    void journal();
    int storedVersion();
    [[noreturn]] void fail(const QString &what, const QSqlError &error) const;

    QString m_filePath;
    QString m_driverName;
    QString m_connectionName;
    QSqlDatabase m_database;
    bool m_open = false;
    // Once a file is refused, every later statement fails with the same error and the file is
    // not opened again.
    std::optional<LocalStoreError> m_refusal;
};
