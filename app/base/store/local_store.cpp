#include "base/store/local_store.h"

#include <QDir>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

#include <atomic>
#include <type_traits>

#include "base/util/compact_list_builder.h"
#include "base/util/clock.h"
#include "base/store/local_store_connection.h"
#include "base/platform/platform.h"
#include "base/platform/sqlite_library.h"

namespace {

QString connectionName()
{
    // Qt keeps connections in one process-wide table, so every store needs a name of its own.
    static std::atomic<int> counter = 0;
    return QStringLiteral("tavoly-local-store-%1").arg(++counter);
}

QString sqliteDriverName()
{
    if (SqliteLibrary *library = platform::registry().sqliteLibrary())
        return library->driverName();
    return QStringLiteral("QSQLITE");
}

// UTC with milliseconds and a "Z", the form the outbox keeps for the time of queueing. The clock
// gives whole milliseconds, so the optional microsecond digits never appear.
QString createdText(const QDateTime &now)
{
    return now.toUTC().toString(Qt::ISODateWithMs);
}

// A stored value's UTF-8 text: a blob as it is, text (as older versions stored it) converted.
QByteArray storedText(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return value.toByteArray();
    return value.toString().toUtf8();
}

Json jsonValue(const QVariant &text)
{
    return json::parse(storedText(text));
}

// The promise behind one issued statement. If the statement never runs, its awaiting caller
// still gets an answer instead of a future without a result.
template <typename T>
class StatementResult {
public:
    StatementResult() { m_promise.start(); }
    ~StatementResult()
    {
        if (m_done)
            return;
        m_promise.setException(std::make_exception_ptr(
            LocalStoreError(QStringLiteral("The local database was closed before the request "
                                           "finished."))));
        m_promise.finish();
    }
    StatementResult(const StatementResult &) = delete;
    StatementResult &operator=(const StatementResult &) = delete;

    QFuture<T> future() { return m_promise.future(); }

    template <typename Statement>
    void run(Statement &statement, LocalStoreConnection &connection)
    {
        try {
            if constexpr (std::is_void_v<T>)
                statement(connection);
            else
                m_promise.addResult(statement(connection));
        } catch (...) {
            m_promise.setException(std::current_exception());
        }
        m_promise.finish();
        m_done = true;
    }

private:
    QPromise<T> m_promise;
    bool m_done = false;
};

std::optional<qint64> cacheRow(LocalStoreConnection &connection, const QString &scope, const QString &key)
{
    QSqlQuery query = connection.exec(QStringLiteral("SELECT rowid FROM cache WHERE scope = ? AND key = ?"), {scope, key});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// Values are stored as UTF-8 blobs: bound as they are, with no conversion to UTF-16 and back.
// (A saved list is bound whole too: SQLite then copies it once into the row it writes, which
// is five times quicker than writing it in pieces into a value made first.)
void writeCacheText(LocalStoreConnection &connection, const QString &scope, const QString &key, const QByteArray &text)
{
    connection.exec(QStringLiteral("INSERT INTO cache (scope, key, value) VALUES (?, ?, ?) "
                                   "ON CONFLICT (scope, key) DO UPDATE SET value = excluded.value"),
                    {scope, key, QVariant(text)});
}

// The saved text of a value, with room after it for the list parser's padding.
std::optional<QByteArray> readCacheText(LocalStoreConnection &connection, const QString &scope, const QString &key,
                                        qsizetype room)
{
    const std::optional<qint64> row = cacheRow(connection, scope, key);
    if (!row)
        return std::nullopt;
    QByteArray text;
    if (connection.readValueInPieces("cache", "value", *row, room, text))
        return text;
    QSqlQuery query = connection.exec(QStringLiteral("SELECT value FROM cache WHERE rowid = ?"), {*row});
    if (!query.next())
        return std::nullopt;
    return storedText(query.value(0));
}

// Takes the value so that its records are freed here, on the store's thread, once written out.
void writeCache(LocalStoreConnection &connection, const QString &scope, const QString &key, Json value)
{
    writeCacheText(connection, scope, key, json::toBytes(std::exchange(value, Json())));
}

// The sale's id is the outbox key; without one the sale could never be told apart on delivery.
QString saleId(const Json &payload)
{
    const Json &id = json::at(payload, "id");
    if (!id.is_string() || id.get_ref<const std::string &>().empty())
        throw LocalStoreError(
            QStringLiteral("This sale has no id, so it cannot be queued on this device."));
    return json::toQString(id.get<std::string>());
}

void insertOutboxRow(LocalStoreConnection &connection, const QString &scope, const Json &payload,
                     const QString &created)
{
    const QString id = saleId(payload);
    // A sale kept in memory would be gone with this run: refused, so the till keeps it instead.
    if (!connection.keepsData())
        throw LocalStoreError(connection.unavailableText(), LocalStoreError::Reason::Unavailable);
    // Checked first so that the user reads what happened rather than the driver's constraint text.
    QSqlQuery existing = connection.exec(QStringLiteral("SELECT 1 FROM outbox WHERE id = ?"), {id});
    if (existing.next())
        throw LocalStoreError(QStringLiteral("Sale %1 is already queued on this device.").arg(id));
    existing.finish();
    connection.exec(QStringLiteral("INSERT INTO outbox (id, scope, payload, error, created) "
                                   "VALUES (?, ?, ?, NULL, ?)"),
                    {id, scope, QString::fromUtf8(json::toBytes(payload)), created});
}

}  // namespace

LocalStore::LocalStore()
    : LocalStore(defaultFolder())
{
}

LocalStore::LocalStore(QString folder)
    : m_folder(std::move(folder))
    , m_noticeContext(std::make_unique<QObject>())
    , m_worker(new QObject)
{
    // The connection speaks on the worker thread; its notices are handed to the store's thread,
    // and dropped once the store is gone.
    const QPointer<QObject> context(m_noticeContext.get());
    auto handler = std::make_shared<std::function<void(QString)>>();
    m_noticeHandler = handler;
    m_connection = std::make_unique<LocalStoreConnection>(
        filePath(), sqliteDriverName(), connectionName(), [context, handler](QString text) {
            QMetaObject::invokeMethod(
                context,
                [context, handler, text] {
                    if (context && *handler)
                        (*handler)(text);
                },
                Qt::QueuedConnection);
        });
    m_thread.setObjectName(QStringLiteral("tavoly-local-store"));
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();
}

LocalStore::~LocalStore()
{
    // Queued behind every statement already issued, so those still run and answer.
    QMetaObject::invokeMethod(
        m_worker,
        [connection = m_connection.get()] {
            connection->close();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

QString LocalStore::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
        QStringLiteral("/TAVOLY_POS");
}

QString LocalStore::filePath() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(FileName));
}

// Posts the statement behind those already issued; the worker runs them one at a time in the
// order they were posted.
//
// Callers keep the future in a variable and await it in a statement of its own: GCC 12 destroys a
// lambda that is a temporary of a co_await expression twice when the awaited result throws.
template <typename Statement>
auto LocalStore::submit(Statement statement)
{
    using T = std::invoke_result_t<Statement &, LocalStoreConnection &>;
    auto result = std::make_shared<StatementResult<T>>();
    QFuture<T> future = result->future();
    QMetaObject::invokeMethod(
        m_worker,
        [result, statement = std::move(statement), connection = m_connection.get()]() mutable {
            result->run(statement, *connection);
        },
        Qt::QueuedConnection);
    return future;
}

QCoro::Task<> LocalStore::cache(QString scope, QString key, Json value)
{
    auto done = submit([scope = std::move(scope), key = std::move(key),
                        value = std::move(value)](LocalStoreConnection &connection) mutable {
        writeCache(connection, scope, key, std::move(value));
    });
    co_await done;
}

QCoro::Task<> LocalStore::cacheList(QString scope, QString key, CompactList list)
{
    auto done = submit([scope = std::move(scope), key = std::move(key),
                        list = std::move(list)](LocalStoreConnection &connection) mutable {
        writeCacheText(connection, scope, key, list.text());
        // Let go of here, on the store's thread, if this was the last holder.
        list = CompactList();
        // Writing tens of megabytes filled the connection's page cache (2 MB) with pages of the
        // list that are not read again while the business is open: given back now rather than
        // held beside the list for as long as the store is open.
        connection.exec(QStringLiteral("PRAGMA shrink_memory"));
    });
    co_await done;
}

QCoro::Task<> LocalStore::settled()
{
    // Statements run one after the other: this one runs after all that came before it.
    auto done = submit([](LocalStoreConnection &) {});
    co_await done;
}

QCoro::Task<std::optional<Json>> LocalStore::read(QString scope, QString key)
{
    auto done = submit([scope = std::move(scope), key = std::move(key)](
                           LocalStoreConnection &connection) -> std::optional<Json> {
        QSqlQuery query = connection.exec(
            QStringLiteral("SELECT value FROM cache WHERE scope = ? AND key = ?"), {scope, key});
        if (!query.next())
            return std::nullopt;
        return jsonValue(query.value(0));
    });
    QFuture<void> finished(done);
    co_await finished;
    // Moved out: a copy of a cached list would be made, and later freed, on the caller's thread.
    co_return done.takeResult();
}

QCoro::Task<std::optional<CompactList>> LocalStore::readList(QString scope, QString key,
                                                             CompactList::Columns columns)
{
    auto done = submit([scope = std::move(scope), key = std::move(key), columns = std::move(columns)](
                           LocalStoreConnection &connection) -> std::optional<CompactList> {
        std::optional<QByteArray> text = readCacheText(connection, scope, key, CompactListBuilder::TextPadding);
        if (!text)
            return std::nullopt;
        return CompactListBuilder::fromText(std::move(*text), columns);
    });
    QFuture<void> finished(done);
    co_await finished;
    co_return done.takeResult();
}

QCoro::Task<QList<OutboxRow>> LocalStore::pending(QString scope)
{
    auto done = submit([scope = std::move(scope)](LocalStoreConnection &connection) {
        // Creation order is insertion order. The created text is no key for it: two sales in one
        // millisecond carry the same text, a clock set back gives an older text to a newer sale,
        // and texts with and without microsecond digits do not sort as times.
        QSqlQuery query = connection.exec(
            QStringLiteral("SELECT id, payload, error FROM outbox WHERE scope = ? ORDER BY rowid"),
            {scope});
        QList<OutboxRow> rows;
        while (query.next()) {
            const QVariant error = query.value(2);
            rows.append(OutboxRow {query.value(0).toString(), jsonValue(query.value(1)),
                                   error.isNull() ? std::nullopt
                                                  : std::optional<QString>(error.toString())});
        }
        return rows;
    });
    QFuture<void> finished(done);
    co_await finished;
    co_return done.takeResult();
}

QCoro::Task<> LocalStore::enqueue(QString scope, Json payload)
{
    auto done =
        submit([scope = std::move(scope), payload = std::move(payload),
                created = createdText(Clock::instance().now())](LocalStoreConnection &connection) {
            connection.inDurableTransaction([&] { insertOutboxRow(connection, scope, payload, created); });
        });
    co_await done;
}

QCoro::Task<> LocalStore::commitLocal(QString scope, Json payload, CompactList stock)
{
    auto done =
        submit([scope = std::move(scope), payload = std::move(payload), stock = std::move(stock),
                created = createdText(Clock::instance().now())](LocalStoreConnection &connection) mutable {
            connection.inDurableTransaction([&] {
                insertOutboxRow(connection, scope, payload, created);
                writeCacheText(connection, scope, QStringLiteral("stock"), stock.text());
            });
            stock = CompactList();
        });
    co_await done;
}

void LocalStore::setNoticeHandler(std::function<void(QString)> handler)
{
    *m_noticeHandler = std::move(handler);
}

QCoro::Task<> LocalStore::limitGrowth(bool limited)
{
    auto done = submit([limited](LocalStoreConnection &connection) { connection.limitGrowth(limited); });
    co_await done;
}

QCoro::Task<> LocalStore::deleteOutboxRow(QString id)
{
    auto done = submit([id = std::move(id)](LocalStoreConnection &connection) {
        connection.exec(QStringLiteral("DELETE FROM outbox WHERE id = ?"), {id});
    });
    co_await done;
}

QCoro::Task<> LocalStore::deleteOutboxRows(QStringList ids)
{
    auto done = submit([ids = std::move(ids)](LocalStoreConnection &connection) {
        connection.inTransaction([&] {
            for (const QString &id : ids)
                connection.exec(QStringLiteral("DELETE FROM outbox WHERE id = ?"), {id});
        });
    });
    co_await done;
}

QCoro::Task<> LocalStore::setOutboxError(QString id, QString error)
{
    auto done = submit([id = std::move(id),
                        error = std::move(error)](LocalStoreConnection &connection) {
        connection.exec(QStringLiteral("UPDATE outbox SET error = ? WHERE id = ?"), {error, id});
    });
    co_await done;
}
