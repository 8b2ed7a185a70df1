#include "base/store/local_store_connection.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>

namespace {

// The cache holds one JSON value per owner and name; the outbox one sale per client id. The id
// is declared NOT NULL because SQLite would otherwise accept any number of rows without an id
// under a text primary key.
const char *const CreateCache = "CREATE TABLE cache ("
                                "scope TEXT NOT NULL, "
                                "key TEXT NOT NULL, "
                                "value TEXT NOT NULL, "
                                "PRIMARY KEY (scope, key))";

const char *const CreateOutbox = "CREATE TABLE outbox ("
                                 "id TEXT NOT NULL PRIMARY KEY, "
                                 "scope TEXT NOT NULL, "
                                 "payload TEXT NOT NULL, "
                                 "error TEXT, "
                                 "created TEXT NOT NULL)";

}  // namespace

LocalStoreConnection::LocalStoreConnection(QString filePath, QString driverName,
                                           QString connectionName)
    : m_filePath(std::move(filePath))
    , m_driverName(std::move(driverName))
    , m_connectionName(std::move(connectionName))
{
}

QSqlQuery LocalStoreConnection::exec(const QString &sql, const QVariantList &parameters)
{
    QSqlQuery query(database());
    if (!query.prepare(sql))
        fail(QStringLiteral("The local database could not prepare a request"), query.lastError());
    for (const QVariant &parameter : parameters)
        query.addBindValue(parameter);
    if (!query.exec())
        fail(QStringLiteral("The local database could not complete a request"), query.lastError());
    return query;
}

void LocalStoreConnection::inTransaction(const std::function<void()> &work)
{
    QSqlDatabase &db = database();
    if (!db.transaction())
        fail(QStringLiteral("The local database could not start a transaction"), db.lastError());
    try {
        work();
        if (!db.commit())
            fail(QStringLiteral("The local database could not save the changes"), db.lastError());
    } catch (...) {
        db.rollback();
        throw;
    }
}

void LocalStoreConnection::inDurableTransaction(const std::function<void()> &work)
{
    // With a write-ahead log and NORMAL, a commit survives a crash of the application but not a
    // power cut; a sale that exists only on this device must survive both.
    exec(QStringLiteral("PRAGMA synchronous = FULL"));
    try {
        inTransaction(work);
    } catch (...) {
        exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        throw;
    }
    exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

void LocalStoreConnection::close()
{
    m_open = false;
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_database.close();
    // The driver insists that no handle to the connection is alive when it is removed.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QSqlDatabase &LocalStoreConnection::database()
{
    if (m_refusal)
        throw *m_refusal;
    if (!m_open)
        open();
    return m_database;
}

void LocalStoreConnection::open()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        throw LocalStoreError(
            QStringLiteral("The folder for the local database could not be created: %1")
                .arg(QDir::toNativeSeparators(folder)));
    if (!QSqlDatabase::isDriverAvailable(m_driverName))
        throw LocalStoreError(
            QStringLiteral("The local database cannot be used: the SQLite driver \"%1\" is not "
                           "available on this device.")
                .arg(m_driverName));

    m_database = QSqlDatabase::addDatabase(m_driverName, m_connectionName);
    m_database.setDatabaseName(m_filePath);
    if (!m_database.open()) {
        const QSqlError error = m_database.lastError();
        close();
        fail(QStringLiteral("The local database %1 could not be opened")
                 .arg(QDir::toNativeSeparators(m_filePath)),
             error);
    }
    m_open = true;
    try {
        migration();
        journal();
    } catch (...) {
        close();
        throw;
    }
}

void LocalStoreConnection::migration()
{
    const int version = storedVersion();
    if (version == LocalStore::schemaVersion)
        return;
    if (version != 0) {
        m_refusal = LocalStoreError(
            QStringLiteral("The local database %1 was made by another version of TAVOLY POS "
                           "(format %2; this version reads format %3) and cannot be used. It "
                           "has been left unchanged.")
                .arg(QDir::toNativeSeparators(m_filePath))
                .arg(version)
                .arg(LocalStore::schemaVersion));
        throw *m_refusal;
    }
    inTransaction([this] {
        exec(QString::fromLatin1(CreateCache));
        exec(QString::fromLatin1(CreateOutbox));
        // A pragma takes no parameters; the version is this build's own constant.
        exec(QStringLiteral("PRAGMA user_version = %1").arg(LocalStore::schemaVersion));
    });
}

void LocalStoreConnection::journal()
{
    // A write-ahead log: a commit is one append (and one flush when it must be durable) instead
    // of a journal written, flushed and deleted for every statement.
    QSqlQuery mode = exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    mode.finish();
    exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
}

int LocalStoreConnection::storedVersion()
{
    QSqlQuery query = exec(QStringLiteral("PRAGMA user_version"));
    if (!query.next())
        fail(QStringLiteral("The local database did not report its format"), query.lastError());
    return query.value(0).toInt();
}

void LocalStoreConnection::fail(const QString &what, const QSqlError &error) const
{
    const QString detail = error.text().trimmed();
    throw LocalStoreError(detail.isEmpty() ? what + QLatin1Char('.')
                                           : what + QStringLiteral(": ") + detail);
}
