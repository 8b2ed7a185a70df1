#pragma once

#include <QList>
#include <QStringList>
#include <QString>
#include <QThread>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/compact_list.h"
#include "base/util/app_error.h"
#include "base/util/json.h"

class LocalStoreConnection;
class QObject;

// Raised for every failure of the local database: it cannot be opened, it was made by a version
// of the application this one does not know, or a statement failed.
class LocalStoreError : public AppError {
public:
    enum class Reason {
        Other,
        // The device's storage is full: nothing more can be written.
        Full,
        // The file was damaged; it has been set aside and a new one made. Trying again works.
        Damaged,
        // The file cannot be opened or written (read-only, no access): this run keeps its cache
        // in memory and cannot keep sales on the device.
        Unavailable,
    };

    explicit LocalStoreError(QString text, Reason reason = Reason::Other)
        : AppError(std::move(text)), m_reason(reason)
    {
    }
    Reason reason() const { return m_reason; }

private:
    Reason m_reason;
};

// One sale waiting in the offline outbox, as synchronisation and the Sync page read it back.
struct OutboxRow {
    QString id;  // the sale's client identifier
    Json payload;  // the sale payload exactly as it was queued
    std::optional<QString> error;  // why the last delivery failed; none until one fails
};

// The device's own SQLite database: per user and business (the scope), a cache of the business's
// lists so that it can be opened and sold from without a connection, and the outbox of sales
// recorded offline until synchronisation delivers them.
//
// The database keeps a write-ahead log. A queued sale's commit waits until it is on the disk; the
// cache and the removal of delivered sales do not (a delivered sale that comes back after a
// crash is sent again, and the platform answers a resent sale with its first answer).
//
// Nothing touches the disk until the first statement is issued. Every statement then runs on the
// store's one worker thread, in the order it was issued, so a write followed by a read sees the
// write and the user-interface thread never waits for the disk. Failures arrive as
// LocalStoreError (or JsonError for a stored value that no longer decodes) when the task is
// awaited.
//
// A file the store cannot use never stops the business from opening online:
// - a damaged file (SQLite reports it is not a database, or damaged, when it is opened or read)
//   is moved aside under a dated name, never deleted, and a new file is made;
// - a file that cannot be opened or written (read-only, no access) is left alone and the store
//   keeps this run's cache in memory; queueing a sale then fails with the reason.
// The notice handler is told either in the user's words.
class LocalStore {
public:
    static constexpr const char *FileName = "tavoly_pos.sqlite";
    static constexpr int schemaVersion = 1;

    // The store in the per-user application data folder.
    LocalStore();
    // The store in the given folder (tests use a temporary one); the folder is created on the
    // first statement when it does not exist.
    explicit LocalStore(QString folder);
    // Waits for the statements already issued, then closes the database.
    ~LocalStore();

    LocalStore(const LocalStore &) = delete;
    LocalStore &operator=(const LocalStore &) = delete;

    static QString defaultFolder();
    QString folder() const { return m_folder; }
    QString filePath() const;

    // Stores value under (scope, key), replacing an earlier value. The value is written out on
    // the store's thread.
    QCoro::Task<> cache(QString scope, QString key, Json value);
    // Stores a big list under (scope, key): its JSON text exactly as the list holds it (the
    // bytes it was received as), written as UTF-8 without being made again.
    QCoro::Task<> cacheList(QString scope, QString key, CompactList list);
    // The value stored under (scope, key), or none when nothing was stored.
    QCoro::Task<std::optional<Json>> read(QString scope, QString key);
    // Done once every statement issued before it has run: the writes a caller left running (the
    // Session saves its lists without waiting) are on the device.
    QCoro::Task<> settled();
    // A big list stored under (scope, key), or none when nothing was stored. Stored text that is
    // not a list of records raises FormatError.
    QCoro::Task<std::optional<CompactList>> readList(QString scope, QString key, CompactList::Columns columns);

    // The outbox rows of scope, oldest first.
    QCoro::Task<QList<OutboxRow>> pending(QString scope);
    // Queues a sale under its "id"; fails when that id is already queued.
    QCoro::Task<> enqueue(QString scope, Json payload);
    // Queues a sale and stores the stock list it reduced as the scope's "stock" cache entry, both
    // or neither.
    QCoro::Task<> commitLocal(QString scope, Json payload, CompactList stock);
    // Tells the user's words about a file set aside or a store kept in memory; called on the
    // thread that made the store.
    void setNoticeHandler(std::function<void(QString)> handler);

    // Tests: from now on the database file may not grow (true), as on a full disk, or may again
    // (false).
    QCoro::Task<> limitGrowth(bool limited);

    // Removes a delivered sale from the outbox.
    QCoro::Task<> deleteOutboxRow(QString id);
    // Removes delivered sales from the outbox, all in one transaction.
    QCoro::Task<> deleteOutboxRows(QStringList ids);
    // Records why the last delivery of a queued sale failed; the sale stays queued.
    QCoro::Task<> setOutboxError(QString id, QString error);

private:
    template <typename Statement>
    auto submit(Statement statement);

    QString m_folder;
    // Lives on the thread that made the store; the connection's notices are delivered through it.
    std::unique_ptr<QObject> m_noticeContext;
    // Read on that thread only, through the context.
    std::shared_ptr<std::function<void(QString)>> m_noticeHandler;
    std::unique_ptr<LocalStoreConnection> m_connection;  // used on m_thread only
    QThread m_thread;
    QObject *m_worker = nullptr;  // lives on m_thread; receives the statements in order
};
