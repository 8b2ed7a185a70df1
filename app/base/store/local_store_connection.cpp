/*
 * Runs SQL for the local store on one named SQLite connection that opens itself on first use. A
 * statement goes through exec(), which asks database() for the connection; that opens the file,
 * creates or checks its tables and sets the write-ahead log before the statement runs. Failures
 * become LocalStoreError, and a damaged file is first closed and renamed so that the next
 * statement starts a new one. Three remembered states steer this: whether the connection is open,
 * a refusal that is thrown again on later use, and the text saying why the store fell back to
 * memory.
 */
#include "base/store/local_store_connection.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace {

// The cache holds one JSON value per owner and name; the outbox one sale per client id. The id
// is declared NOT NULL because SQLite would otherwise accept any number of rows without an id
// under a text primary key.
const char *const CreateCache = "CREATE TABLE cache ("
                                "scope TEXT NOT NULL, "
                                "key TEXT NOT NULL, "
                                "value TEXT NOT NULL, "
                                "PRIMARY KEY (scope, key))";

// The id alone is the key, so one sale cannot be queued twice, not even under two scopes. The
// error column is the one that may be null.
const char *const CreateOutbox = "CREATE TABLE outbox ("
                                 "id TEXT NOT NULL PRIMARY KEY, "
                                 "scope TEXT NOT NULL, "
                                 "payload TEXT NOT NULL, "
                                 "error TEXT, "
                                 "created TEXT NOT NULL)";

// SQLite's primary result codes that the store tells apart.
constexpr int SqlitePerm = 3;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteIoError = 10;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteFull = 13;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteNotADatabase = 26;

// Gives SQLite's primary result code. The driver reports the code as text, possibly an extended
// one that carries the primary code in its low byte: 1555 & 0xff gives 19. Text that is not a
// number gives 0, which matches none of the codes tested here.
int sqliteCode(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xff : 0;
}

bool isDamage(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == SqliteCorrupt || code == SqliteNotADatabase;
}

// An I/O error counts as no access too, so fail() reports it as Unavailable rather than Other.
bool isNoAccess(const QSqlError &error)
{
    const int code = sqliteCode(error);
    return code == SqlitePerm || code == SqliteReadOnly || code == SqliteIoError || code == SqliteCantOpen;
}

// Prefers SQLite's own message; the full text, which also holds the driver's words, serves when
// that message is empty.
QString reasonText(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return text.isEmpty() ? error.text().trimmed() : text;
}

}  // namespace

LocalStoreConnection::LocalStoreConnection(QString filePath, QString driverName,
                                           QString connectionName, Notice notice)
    : m_filePath(std::move(filePath))
    , m_driverName(std::move(driverName))
    , m_connectionName(std::move(connectionName))
    , m_notice(std::move(notice))
{
}

// Prepares and runs one statement, binding the parameters by position, and returns the query ready
// for next(). The error is copied out first because resetting the query would lose it. On damage
// recoverDamaged() throws, unless the store is in memory; then, as for other failures, fail()
// throws.
QSqlQuery LocalStoreConnection::exec(const QString &sql, const QVariantList &parameters)
{
    QSqlQuery query(database());
    std::optional<QSqlError> failure;
    QString what;
    if (!query.prepare(sql)) {
        failure = query.lastError();
        what = QStringLiteral("The local database could not prepare a request");
    } else {
        for (const QVariant &parameter : parameters)
            query.addBindValue(parameter);
        if (!query.exec()) {
            failure = query.lastError();
            what = QStringLiteral("The local database could not complete a request");
        }
    }
    if (failure) {
        // Let go of the statement first: a damaged file is closed and set aside below.
        query = QSqlQuery();
        if (isDamage(*failure))
            recoverDamaged(*failure);
        fail(what, *failure);
    }
    return query;
}

// Runs work between begin and commit. A failed commit throws inside the try, so it is rolled back
// like a failure in work. If work ran into damage, the connection has already been closed; db
// still refers to the member, now an empty database, on which the rollback does nothing, and the
// first error goes on to the caller.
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

// Gives the raw SQLite handle behind the Qt driver, or null when the driver's handle is of another
// type; the type name is checked because the cast below is unchecked.
sqlite3 *LocalStoreConnection::sqliteHandle()
{
    const QVariant handle = database().driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// Reads one stored value straight into text through SQLite's incremental blob interface, avoiding
// a second full copy in a query result. Returns false, with text untouched, when there is no raw
// handle; a read failure throws. The capacity includes room extra bytes, so a caller can append
// that many without the buffer being moved.
bool LocalStoreConnection::readValueInPieces(const char *table, const char *column, qint64 row, qsizetype room,
                                             QByteArray &text)
{
    sqlite3 *db = sqliteHandle();
    if (!db)
        return false;
    sqlite3_blob *blob = nullptr;
    int result = sqlite3_blob_open(db, "main", table, column, row, 0, &blob);
    if (result == SQLITE_OK) {
        const qsizetype size = sqlite3_blob_bytes(blob);
        text = QByteArray();
        text.reserve(size + room);
        text.resize(size);
        // Each pass reads at most PieceSize bytes and the last one the remainder: were PieceSize
        // 4, a value of 10 bytes would be read as 4, 4 and 2. An empty value skips the loop, and a
        // failed read ends it.
        for (qsizetype at = 0; result == SQLITE_OK && at < size; at += PieceSize) {
            const qsizetype piece = qMin(PieceSize, size - at);
            result = sqlite3_blob_read(blob, text.data() + at, int(piece), int(at));
        }
    }
    // Closed before any failure is raised, since handling damage closes the whole connection;
    // closing a null blob does nothing.
    sqlite3_blob_close(blob);
    if (result != SQLITE_OK)
        failWithCode(QStringLiteral("The local database could not complete a request"), db, result);
    return true;
}

// Wraps a code from a direct SQLite call in a QSqlError, so that it is sorted by the same rules as
// a driver error. The message is copied before recoverDamaged() closes the connection it belongs
// to.
void LocalStoreConnection::failWithCode(const QString &what, sqlite3 *db, int result)
{
    const QSqlError error(QString(), QString::fromUtf8(sqlite3_errmsg(db)), QSqlError::StatementError,
                          QString::number(result));
    if (isDamage(error))
        recoverDamaged(error);
    fail(what, error);
}

// The setting is changed outside the transaction because SQLite does not let it change within one.
// It is put back on both paths, so that later cache writes do not pay for the extra flush.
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

// May be called repeatedly or before anything was opened. The refusal and the in-memory state are
// kept, so a later open still honours them.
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

// The way to the connection for the code here, opening it when needed. After a refusal it throws
// the same error each time without touching the file again.
QSqlDatabase &LocalStoreConnection::database()
{
    if (m_refusal)
        throw *m_refusal;
    if (!m_open)
        open();
    return m_database;
}

// Opens the store first, because only opening decides whether the file can be used; false means
// this run is held in memory.
bool LocalStoreConnection::keepsData()
{
    database();
    return m_unavailable.isEmpty();
}

// Caps the file at its present size: if it has 6 pages after packing, the cap is 6, and a write
// that needs a seventh fails with SQLite's full code, which fail() reports as Reason::Full.
void LocalStoreConnection::limitGrowth(bool limited)
{
    if (!limited) {
        exec(QStringLiteral("PRAGMA max_page_count = 2147483646"));
        return;
    }
    // Packed first, so that no free page is left to grow into.
    exec(QStringLiteral("VACUUM"));
    QSqlQuery count = exec(QStringLiteral("PRAGMA page_count"));
    const qint64 pages = count.next() ? count.value(0).toLongLong() : 1;
    // Releases the finished count statement before the cap is set.
    count = QSqlQuery();
    exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
}

void LocalStoreConnection::open()
{
    if (!QSqlDatabase::isDriverAvailable(m_driverName))
        throw LocalStoreError(
            QStringLiteral("The local database cannot be used: the SQLite driver \"%1\" is not "
                           "available on this device.")
                .arg(m_driverName));

    // The file is tried once, and once more after a damaged one is set aside. Whatever still fails
    // leads to memory. When an earlier open already fell back, the file is not tried again.
    if (m_unavailable.isEmpty()) {
        std::optional<QSqlError> failure = openFile();
        if (failure && isDamage(*failure)) {
            close();
            const QString setAsideName = setAside();
            if (m_notice)
                m_notice(QStringLiteral("The local database could not be read and was set aside as \"%1\"; a new "
                                        "one was made. Sales queued in the old file, if any, are kept in it.")
                             .arg(setAsideName));
            failure = openFile();
        }
        if (failure) {
            close();
            openInMemory(*failure);
        }
    } else {
        openInMemory(QSqlError());
    }
    // Set before the migration because its statements call database(), which would otherwise call
    // open() again without end. A failure closes the connection, so no half-prepared one stays in
    // use.
    m_open = true;
    try {
        migration();
        journal();
    } catch (...) {
        close();
        throw;
    }
}

// Returns the error that makes the file unusable, or none. None is also returned for an unknown
// format, before anything is written, so that migration() can refuse the file intact.
std::optional<QSqlError> LocalStoreConnection::openFile()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    if (!QDir().mkpath(folder))
        return QSqlError(QString(), QStringLiteral("the folder %1 could not be created").arg(QDir::toNativeSeparators(folder)),
                         QSqlError::ConnectionError, QString::number(SqliteCantOpen));
    m_database = QSqlDatabase::addDatabase(m_driverName, m_connectionName);
    m_database.setDatabaseName(m_filePath);
    if (!m_database.open())
        return m_database.lastError();
    // SQLite reads nothing before the first statement: a damaged file shows here, a read-only
    // one when it is first written. Only the first page is read and written, never the whole
    // file, so opening stays quick however large the store is.
    QSqlQuery query(m_database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next())
        return query.lastError();
    const int version = query.value(0).toInt();
    if (version != 0 && version != LocalStore::schemaVersion)
        return std::nullopt;  // refused, unchanged, by the migration
    // Writes back the version just read, 0 for a new file, purely to learn whether the file
    // accepts writes.
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        return query.lastError();
    return std::nullopt;
}

// The reason is recorded and announced on the first fallback only; a later call keeps the first
// text and ignores why. The contents last as long as the connection.
void LocalStoreConnection::openInMemory(const QSqlError &why)
{
    if (m_unavailable.isEmpty()) {
        m_unavailable = QStringLiteral("The local database %1 cannot be used (%2). Online work goes on, but sales "
                                       "cannot be kept on this device until it can be opened.")
                            .arg(QDir::toNativeSeparators(m_filePath), reasonText(why));
        if (m_notice)
            m_notice(m_unavailable);
    }
    m_database = QSqlDatabase::addDatabase(m_driverName, m_connectionName);
    m_database.setDatabaseName(QStringLiteral(":memory:"));
    if (!m_database.open()) {
        // Copied before close(), which replaces the database object holding it.
        const QSqlError error = m_database.lastError();
        close();
        fail(QStringLiteral("The local database could not be opened"), error);
    }
}

// Renames the closed file within its folder and returns the new path for the notice. With the time
// as STAMP, tavoly_pos.sqlite becomes tavoly_pos.damaged-STAMP.sqlite; if that exists from the
// same second, -2 is added after the stamp, then -3.
QString LocalStoreConnection::setAside()
{
    const QFileInfo file(m_filePath);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString base = file.completeBaseName() + QStringLiteral(".damaged-") + stamp;
    for (int n = 2; QFileInfo::exists(file.dir().filePath(base + QStringLiteral(".sqlite"))); ++n)
        base = file.completeBaseName() + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);
    const QString target = file.dir().filePath(base + QStringLiteral(".sqlite"));
    // The journal files belong to the file they were written for; they go along.
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        if (QFileInfo::exists(m_filePath + QLatin1String(suffix)))
            QFile::rename(m_filePath + QLatin1String(suffix), target + QLatin1String(suffix));
    }
    if (!QFile::rename(m_filePath, target))
        throw LocalStoreError(QStringLiteral("The local database %1 is damaged and could not be set aside.")
                                  .arg(QDir::toNativeSeparators(m_filePath)),
                              LocalStoreError::Reason::Unavailable);
    return QDir::toNativeSeparators(target);
}

// Returns only when the store is in memory; otherwise it ends in an exception. The replacement
// file is not made here: close() leaves the store unopened, so the next statement creates it.
void LocalStoreConnection::recoverDamaged(const QSqlError &error)
{
    if (!m_unavailable.isEmpty())
        return;  // in memory: nothing on disk to set aside
    close();
    const QString setAsideName = setAside();
    const QString text = QStringLiteral("The local database could not be read (%1) and was set aside as \"%2\"; a new "
                                        "one will be made. Sales queued in the old file, if any, are kept in it. Try "
                                        "again.")
                             .arg(reasonText(error), setAsideName);
    if (m_notice)
        m_notice(text);
    throw LocalStoreError(text, LocalStoreError::Reason::Damaged);
}

// Brings a new file, whose version is 0, to the current format and leaves a current one alone.
// Other versions are refused, and the refusal is kept for database() to repeat.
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
    // Tables and version are committed together: if this is interrupted, the version is still 0
    // and no table exists, so the next open can begin again.
    inTransaction([this] {
        exec(QString::fromLatin1(CreateCache));
        exec(QString::fromLatin1(CreateOutbox));
        // A pragma takes no parameters; the version is this build's own constant.
        exec(QStringLiteral("PRAGMA user_version = %1").arg(LocalStore::schemaVersion));
    });
}

// Runs after migration() because the journal mode is stored in the file, and a refused file must
// stay unchanged.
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

// Always throws. A full disk is tested first and gets its own wording without what; otherwise what
// is joined to the error's text. Code 8, read-only, gives Unavailable, while 19, a broken
// constraint such as an id queued twice, gives Other.
void LocalStoreConnection::fail(const QString &what, const QSqlError &error) const
{
    if (sqliteCode(error) == SqliteFull)
        throw LocalStoreError(QStringLiteral("This device's storage is full: the local database could not save the "
                                             "changes."),
                              LocalStoreError::Reason::Full);
    const QString detail = error.text().trimmed();
    throw LocalStoreError(detail.isEmpty() ? what + QLatin1Char('.')
                                           : what + QStringLiteral(": ") + detail,
                          isNoAccess(error) ? LocalStoreError::Reason::Unavailable : LocalStoreError::Reason::Other);
}
