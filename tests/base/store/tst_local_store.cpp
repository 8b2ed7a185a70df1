/*
 * Exercises LocalStore on real SQLite files in a temporary folder: the cache of values by scope
 * and key, the outbox of unsent sales, and the behaviour when the file is foreign, damaged,
 * locked, unwritable or full. Tests issue statements as tasks, wait for them and then read back,
 * either through the store or through a second raw connection that shows what is really in the
 * file. The raw connection also prepares files before the store opens them and provokes failures
 * with triggers and locks. Clock and platform registry are global, so they are reset after each
 * test.
 */
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <stdexcept>

#include <unistd.h>

#include "base/util/compact_list.h"
#include "base/util/clock.h"
#include "base/store/local_store.h"
#include "base/platform/platform.h"
#include "base/platform/sqlite_library.h"

namespace {

// The two scopes differ only after the colon, and some tests use "8:b1", which differs only before
// it. Together they show that the scope is compared as a whole.
const QString ScopeA = QStringLiteral("7:b1");
const QString ScopeB = QStringLiteral("7:b2");

// Time stands still unless the test moves it, so sales queued one after another can share a
// timestamp.
class FrozenClock : public Clock {
public:
    explicit FrozenClock(QDateTime now)
        : m_now(std::move(now))
    { }
    // Returns the same moment at every call, so each sale queued under this clock gets the same
    // creation time and the time cannot decide their order.
    QDateTime now() const override { return m_now; }
    // Timers still come from the system clock, so anything that waits goes on working while now()
    // stands still.
    std::unique_ptr<ClockTimer> createTimer() override { return SystemClock().createTimer(); }

private:
    QDateTime m_now;
};

// Lets a test put a driver name of its choice before the store. Availability is still asked of Qt,
// so an invented name is reported as not available.
class FakeSqliteLibrary : public SqliteLibrary {
public:
    explicit FakeSqliteLibrary(QString driver)
        : m_driver(std::move(driver))
    { }
    QString driverName() const override { return m_driver; }
    bool isAvailable() const override { return QSqlDatabase::isDriverAvailable(m_driver); }

private:
    QString m_driver;
};

// A second connection to the store's file, as another program would open it: to prepare files
// and to look at what the store wrote.
class RawDatabase {
public:
    // Qt keeps connections in one list for the whole process, by name. The counter gives each
    // object its own name, since adding a connection under a used name would replace the earlier
    // one.
    explicit RawDatabase(const QString &path)
        : m_name(QStringLiteral("raw-%1").arg(++s_count))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        // Opening creates the file if it is missing, which the tests that prepare a file rely on.
        // A failure is thrown, because a constructor cannot use the check macros.
        if (!db.open())
            throw std::runtime_error(db.lastError().text().toStdString());
    }
    ~RawDatabase()
    {
        // The handle is fetched by name, without opening it again, and let go at once. No handle
        // is kept as a member, since Qt warns when a connection is removed while one is still in
        // use.
        QSqlDatabase::database(m_name, false).close();
        QSqlDatabase::removeDatabase(m_name);
    }

    // The parameters are bound in order to the question marks in the text. A failure throws with
    // the statement and the driver's message, so a mistake in a test's SQL is not taken for a
    // result.
    QSqlQuery exec(const QString &sql, const QVariantList &parameters = {})
    {
        QSqlQuery query(QSqlDatabase::database(m_name, false));
        query.prepare(sql);
        for (const QVariant &parameter : parameters)
            query.addBindValue(parameter);
        if (!query.exec())
            throw std::runtime_error(
                (sql + QStringLiteral(": ") + query.lastError().text()).toStdString());
        return query;
    }
    // The first column of the first row. Without a row it is an invalid QVariant, which toInt()
    // turns into 0 and toString() into an empty text.
    QVariant value(const QString &sql, const QVariantList &parameters = {})
    {
        QSqlQuery query = exec(sql, parameters);
        return query.next() ? query.value(0) : QVariant();
    }
    QStringList column(const QString &sql, const QVariantList &parameters = {})
    {
        QSqlQuery query = exec(sql, parameters);
        QStringList values;
        while (query.next())
            values.append(query.value(0).toString());
        return values;
    }
    // "name type notnull pk" for every column, in table order.
    QStringList columns(const QString &table)
    {
        QSqlQuery query = exec(QStringLiteral("PRAGMA table_info(%1)").arg(table));
        QStringList described;
        // Fields 0 and 4, the position and the default value, are left out. The last number is the
        // column's place in the primary key, so a key made of scope and key shows 1 and 2, and a
        // column outside the key shows 0.
        while (query.next())
            described.append(QStringLiteral("%1 %2 %3 %4")
                                 .arg(query.value(1).toString(), query.value(2).toString(),
                                      query.value(3).toString(), query.value(5).toString()));
        return described;
    }

private:
    // Shared by all objects and not reset between tests, so a name is not used twice in one run of
    // the program.
    static inline int s_count = 0;
    QString m_name;
};

// The total tells two sales with the same id apart, for example 555 against the default 100 when a
// refused sale must not replace the queued one.
Json sale(const char *id, int total = 100)
{
    return Json {{"id", id}, {"branch", "br1"}, {"lines", Json::array()}, {"total", total}};
}

CompactList stockList(const char *quantity);

Json stockOf(const char *quantity)
{
    // The same record as stockList() gives, but as plain Json. Tests can write the compact form
    // and compare what read() returns with this one.
    return Json::array({Json {{"branch", "br1"}, {"product", "p1"}, {"quantity", quantity}}});
}

CompactList stockList(const char *quantity)
{
    return CompactList::fromJson(stockOf(quantity));
}

// A stock list too big for a database that may not grow.
CompactList bigStockList()
{
    // The product name alone has 64 * 1024 = 65536 characters, far more than the free space in a
    // small database file, so storing it forces the file to grow.
    return CompactList::fromJson(
        Json::array({Json {{"branch", "br1"}, {"product", std::string(64 * 1024, 'x')}, {"quantity", "1"}}}));
}

// Keeps the order of the rows, so the comparisons check the order of the queue as well.
QStringList idsOf(const QList<OutboxRow> &rows)
{
    QStringList ids;
    for (const OutboxRow &row : rows)
        ids.append(row.id);
    return ids;
}

// Values as text, so that a mismatch prints readably; a missing value shows as "none".
QString shown(const Json &value)
{
    return json::toText(value);
}
QString shown(const std::optional<Json> &value)
{
    // A stored Json null has a value and goes through toText(), so it prints differently from a
    // key that was not found.
    return value ? json::toText(*value) : QStringLiteral("none");
}
QString shown(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("none");
}

// The failure text of a task, or the empty text when it succeeds. QCoro::waitFor never returns
// from a task that throws, so the failure is caught inside a coroutine first.
template <typename T>
QCoro::Task<QString> caughtFailure(QCoro::Task<T> task)
{
    // Only a LocalStoreError gives its plain text. Other exceptions get a prefix, so a test that
    // compares with an exact message fails and shows what really happened.
    try {
        co_await task;
    } catch (const LocalStoreError &error) {
        co_return error.text();
    } catch (const std::exception &error) {
        co_return QStringLiteral("unexpected failure: ") + QString::fromUtf8(error.what());
    }
    co_return QString();
}

template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    // The task is moved into the coroutine, which owns it until it has finished.
    return QCoro::waitFor(caughtFailure(std::move(task)));
}

QByteArray fileBytes(const QString &path)
{
    // Gives an empty array when the file cannot be opened.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// init() and cleanup() run around each data row, so every row starts with an empty folder and the
// default clock and platform.
class LocalStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Putting a new folder in place removes the one of the row before, with its files.
    void init() { QVERIFY(m_dir.emplace().isValid()); }
    void cleanup()
    {
        // The installed clock and registry are local objects of a test and are gone by now. The
        // global pointers are cleared so that the next test does not reach a destroyed object.
        Clock::install(nullptr);
        platform::install(nullptr);
    }

    void nothingTouchesDiskBeforeFirstStatement()
    {
        // Two levels that do not exist yet, so the store has to create the whole path and not only
        // the last folder.
        const QString folder = m_dir->filePath(QStringLiteral("nested/data"));
        const QStringList connectionsBefore = QSqlDatabase::connectionNames();
        LocalStore store(folder);
        // Gives anything the constructor might have started in the background time to show itself
        // before the checks.
        QTest::qWait(50);
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(QSqlDatabase::connectionNames(), connectionsBefore);

        // The first statement creates folder, file and tables. On the new file the read then
        // simply finds nothing, which is not a failure.
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("products")))),
                 QStringLiteral("none"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/tavoly_pos.sqlite")));
        QCOMPARE(store.filePath(), folder + QStringLiteral("/tavoly_pos.sqlite"));
    }

    void newFileGetsSchemaVersionOne()
    {
        LocalStore store(m_dir->path());
        // The result does not matter. Any statement makes the store open the file and create its
        // tables.
        QCoro::waitFor(store.pending(ScopeA));

        RawDatabase raw(store.filePath());
        QCOMPARE(raw.value(QStringLiteral("PRAGMA user_version")).toInt(), 1);
        // Each text reads name, type, not null, place in the key. Scope and key form the primary
        // key together, which is why one key can exist once in each scope.
        QCOMPARE(raw.columns(QStringLiteral("cache")),
                 QStringList({"scope TEXT 1 1", "key TEXT 1 2", "value TEXT 1 0"}));
        // Only the id is in the key, so a sale id is unique in the whole file and not just within
        // its scope. The error column alone may be null, which means that no delivery of the sale
        // has failed so far.
        QCOMPARE(raw.columns(QStringLiteral("outbox")),
                 QStringList({"id TEXT 1 1", "scope TEXT 1 0", "payload TEXT 1 0", "error TEXT 0 0",
                              "created TEXT 1 0"}));
    }

    void refusesFileOfUnknownVersion_data()
    {
        // Numbers on both sides of the supported version 1. 0 is not listed, because that is what
        // SQLite reports for a file that was never given a version.
        QTest::addColumn<int>("version");
        QTest::newRow("newer") << 2;
        QTest::newRow("much newer") << 41;
        QTest::newRow("negative") << -1;
    }
    void refusesFileOfUnknownVersion()
    {
        QFETCH(int, version);
        const QString path = m_dir->filePath(QStringLiteral("tavoly_pos.sqlite"));
        {
            // The block closes this connection before the file is read, so the bytes taken below
            // are the finished file. The table differs from the store's own and holds a row, so
            // creating or converting tables would show in the comparison.
            RawDatabase raw(path);
            raw.exec(QStringLiteral("CREATE TABLE outbox (id TEXT PRIMARY KEY, body TEXT)"));
            raw.exec(QStringLiteral("INSERT INTO outbox VALUES ('s1', '{}')"));
            raw.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
        }
        const QByteArray before = fileBytes(path);

        {
            // The store is destroyed before the bytes are compared, so changes made while closing
            // would be noticed too.
            LocalStore store(m_dir->path());
            const QString failure = failureOf(store.pending(ScopeA));
            QVERIFY2(failure.contains(QStringLiteral("another version of TAVOLY POS")),
                     qPrintable(failure));
            QVERIFY(failure.contains(QStringLiteral("left unchanged")));
            // Every later statement fails the same way, writes included.
            QCOMPARE(failureOf(store.enqueue(ScopeA, sale("s2"))), failure);
            QCOMPARE(failureOf(store.cache(ScopeA, QStringLiteral("stock"), stockOf("1"))),
                     failure);
        }

        // Compares every byte. Since the file may belong to another version, not even its header
        // may change.
        QCOMPARE(fileBytes(path), before);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral("-journal")));
    }

    void cacheKeepsOneValuePerScopeAndKey()
    {
        LocalStore store(m_dir->path());
        const QString stock = QStringLiteral("stock");
        // Scope A is written twice with scope B in between. A must read 4 and B 9, and the raw
        // count must be 2, since the second write replaces the first instead of adding a row.
        QCoro::waitFor(store.cache(ScopeA, stock, stockOf("5")));
        QCoro::waitFor(store.cache(ScopeB, stock, stockOf("9")));
        QCoro::waitFor(store.cache(ScopeA, stock, stockOf("4")));
        // Key order of a record survives the round trip.
        const Json session = Json::parse(R"({"shift":"s1","branch":"b","device":null})");
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("session"), session));
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("empty"), Json()));

        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, stock))), shown(stockOf("4")));
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeB, stock))), shown(stockOf("9")));
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("session")))),
                 QStringLiteral(R"({"shift":"s1","branch":"b","device":null})"));
        // A stored null is a value; a key never written is none.
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("empty")))), shown(Json()));
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("customers")))),
                 QStringLiteral("none"));
        // The same business part under another first part finds nothing, so the match is on the
        // whole scope text.
        QCOMPARE(shown(QCoro::waitFor(store.read(QStringLiteral("8:b1"), stock))),
                 QStringLiteral("none"));

        RawDatabase raw(store.filePath());
        QCOMPARE(
            raw.value(QStringLiteral("SELECT count(*) FROM cache WHERE key = ?"), {stock}).toInt(),
            2);
    }

    // A big list is kept as the text it holds, as a UTF-8 blob, and reads back the same, also
    // through read(); text an older version stored reads back too, and damaged text is refused.
    void cachedListReadsBack_data()
    {
        QTest::addColumn<QString>("text");
        // True when the row is to be written as plain text by the raw connection instead of by
        // cacheList(), which stores a blob.
        QTest::addColumn<bool>("asOlderText");
        QTest::newRow("records in their key order") << R"([{"id":"p2","name":"Sukuma","price":"20.00"},{"id":"p1"}])" << false;
        QTest::newRow("text beyond ascii") << R"([{"name":"Café Ūhuru — 10 %","note":"\u00e9"}])" << false;
        QTest::newRow("empty list") << "[]" << false;
        QTest::newRow("stored as text by an older version") << R"([{"id":"p1","name":"Café"},{"id":"p2"}])" << true;
        // Read in several pieces, the last a short one.
        QString big = QStringLiteral("[");
        // 6000 records with 200 filler characters each give more than 1.2 million characters. Each
        // record has its own id, so a piece that is lost, repeated or misplaced would change the
        // text compared.
        for (int i = 0; i < 6000; ++i)
            big += QStringLiteral(R"(%1{"id":"p%2","name":"Product %2 — %3"})").arg(i ? "," : "").arg(i).arg(QString(200, u'x'));
        QTest::newRow("bigger than a piece read at once") << big + u']' << false;
    }
    void cachedListReadsBack()
    {
        QFETCH(QString, text);
        QFETCH(bool, asOlderText);
        const Json value = Json::parse(text.toStdString());
        LocalStore store(m_dir->path());
        const QString key = QStringLiteral("products");
        // Writing another key first makes the store create the file and its tables, which the raw
        // INSERT below needs.
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("session"), Json::object()));
        RawDatabase raw(store.filePath());
        // The text is placed between single quotes in the statement, so a sample used for this
        // case must not contain one.
        if (asOlderText)
            raw.exec(QStringLiteral("INSERT INTO cache (scope, key, value) VALUES ('%1', '%2', '%3')").arg(ScopeA, key, text));
        else
            QCoro::waitFor(store.cacheList(ScopeA, key, CompactList::fromJson(value)));

        // Both ways of reading must give the same records, whichever way they were stored.
        const std::optional<CompactList> list = QCoro::waitFor(store.readList(ScopeA, key, {"name"}));
        QVERIFY(list);
        QCOMPARE(shown(list->toJson()), shown(value));
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, key))), shown(value));
        // Asks SQLite how the value is stored. Reading an old text row leaves it as text; it is
        // not converted to a blob on the way.
        QCOMPARE(raw.value(QStringLiteral("SELECT typeof(value) FROM cache WHERE key = ?"), {key}).toString(),
                 asOlderText ? QStringLiteral("text") : QStringLiteral("blob"));
        // The same key in another scope gives no list, which is different from an empty list.
        QVERIFY(!QCoro::waitFor(store.readList(ScopeB, key, {})));
    }

    void damagedListIsRefused()
    {
        LocalStore store(m_dir->path());
        QCoro::waitFor(store.cacheList(ScopeA, QStringLiteral("stock"), stockList("5")));
        RawDatabase raw(store.filePath());
        // The first record alone is longer than 20 bytes, so the cut falls inside it and leaves
        // text that is not complete JSON.
        raw.exec(QStringLiteral("UPDATE cache SET value = substr(value, 1, 20) WHERE key = 'stock'"));
        QVERIFY(failureOf(store.readList(ScopeA, QStringLiteral("stock"), {})).contains(QStringLiteral("damaged")));
    }

    void outboxListsOwnScopeInCreationOrder()
    {
        // Declared before the store, so it outlives it. With one fixed time, the order can only
        // come from the order of queueing.
        FrozenClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 15, 30, 250), Qt::UTC));
        Clock::install(&clock);
        LocalStore store(m_dir->path());
        QCoro::waitFor(store.enqueue(ScopeA, sale("s-3", 30)));
        QCoro::waitFor(store.enqueue(ScopeB, sale("s-9", 90)));
        QCoro::waitFor(store.enqueue(ScopeA, sale("s-1", 10)));
        // A sale stored together with its stock lines up in the same queue as those from
        // enqueue().
        QCoro::waitFor(store.commitLocal(ScopeA, sale("s-2", 20), stockList("1")));

        const QList<OutboxRow> rows = QCoro::waitFor(store.pending(ScopeA));
        // Sorting by id would give s-1, s-2, s-3, so this order shows that neither id nor time
        // decides. The sale of scope B, queued in between, does not appear.
        QCOMPARE(idsOf(rows), QStringList({"s-3", "s-1", "s-2"}));
        QCOMPARE(shown(rows.at(1).payload), shown(sale("s-1", 10)));
        QCOMPARE(shown(rows.at(1).error), QStringLiteral("none"));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeB))), QStringList({"s-9"}));
        QVERIFY(QCoro::waitFor(store.pending(QStringLiteral("8:b1"))).isEmpty());

        RawDatabase raw(store.filePath());
        // One distinct value for the four rows, written in UTC with three digits for the
        // milliseconds.
        QCOMPARE(raw.column(QStringLiteral("SELECT DISTINCT created FROM outbox")),
                 QStringList({"2026-03-01T09:15:30.250Z"}));
    }

    // Files written by other builds may hold microsecond digits or times from a clock that was
    // set back; the order of queueing still holds.
    void pendingFollowsQueueingNotCreatedText_data()
    {
        // The two lists belong together by position: ids[i] is stored with created[i], and the ids
        // are also the expected result.
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("created");
        QTest::newRow("same millisecond")
            << QStringList({"c", "a", "b"})
            << QStringList({"2026-03-01T09:15:30.250Z", "2026-03-01T09:15:30.250Z",
                            "2026-03-01T09:15:30.250Z"});
        // As text, "30.250001Z" sorts before "30.250Z", because the digit 0 comes before the
        // letter Z. Sorting by this column would therefore put the second sale first.
        QTest::newRow("microseconds after the whole millisecond")
            << QStringList({"first", "second"})
            << QStringList({"2026-03-01T09:15:30.250Z", "2026-03-01T09:15:30.250001Z"});
        // The second sale carries a time about five minutes before the first, and still comes
        // after it.
        QTest::newRow("clock set back")
            << QStringList({"late", "early"})
            << QStringList({"2026-03-01T09:15:30.250Z", "2026-03-01T09:10:00.000Z"});
    }
    void pendingFollowsQueueingNotCreatedText()
    {
        QFETCH(QStringList, ids);
        QFETCH(QStringList, created);
        {
            // The schema exactly as a version 1 file may have been made elsewhere.
            RawDatabase raw(m_dir->filePath(QStringLiteral("tavoly_pos.sqlite")));
            raw.exec(QStringLiteral("CREATE TABLE cache (scope TEXT NOT NULL, key TEXT NOT NULL, "
                                    "value TEXT NOT NULL, PRIMARY KEY (scope, key))"));
            // Here the id is a primary key without NOT NULL, unlike in the table the store makes
            // itself. The store must accept both forms.
            raw.exec(QStringLiteral("CREATE TABLE outbox (id TEXT PRIMARY KEY, scope TEXT NOT "
                                    "NULL, payload TEXT NOT NULL, error TEXT, created TEXT NOT "
                                    "NULL)"));
            // Marks the file as version 1, so that the store uses it as it is and reads the rows
            // already in it.
            raw.exec(QStringLiteral("PRAGMA user_version = 1"));
            for (qsizetype i = 0; i < ids.size(); ++i)
                raw.exec(
                    QStringLiteral("INSERT INTO outbox VALUES (?, ?, ?, NULL, ?)"),
                    {ids.at(i), ScopeA, json::toText(sale(qPrintable(ids.at(i)))), created.at(i)});
        }

        LocalStore store(m_dir->path());
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), ids);
    }

    void rejectedSaleStaysQueuedWithItsError()
    {
        LocalStore store(m_dir->path());
        for (const char *id : {"s1", "s2", "s3"})
            QCoro::waitFor(store.enqueue(ScopeA, sale(id)));

        // The errors are set in a different order from the sales, and s1 gets two. Only the latest
        // text is kept, and neither the position nor the payload of a row changes.
        QCoro::waitFor(
            store.setOutboxError(QStringLiteral("s2"), QStringLiteral("Shift is closed")));
        QCoro::waitFor(
            store.setOutboxError(QStringLiteral("s1"), QStringLiteral("Cannot reach the server.")));
        QCoro::waitFor(
            store.setOutboxError(QStringLiteral("s1"), QStringLiteral("Request failed.")));

        const QList<OutboxRow> rows = QCoro::waitFor(store.pending(ScopeA));
        QCOMPARE(idsOf(rows), QStringList({"s1", "s2", "s3"}));
        QCOMPARE(shown(rows.at(0).error), QStringLiteral("Request failed."));
        QCOMPARE(shown(rows.at(1).error), QStringLiteral("Shift is closed"));
        QCOMPARE(shown(rows.at(1).payload), shown(sale("s2")));
        QCOMPARE(shown(rows.at(2).error), QStringLiteral("none"));
    }

    void deliveredSaleLeavesOutbox()
    {
        LocalStore store(m_dir->path());
        for (const char *id : {"s1", "s2", "s3"})
            QCoro::waitFor(store.enqueue(ScopeA, sale(id)));
        QCoro::waitFor(store.enqueue(ScopeB, sale("s4")));

        QCoro::waitFor(store.deleteOutboxRow(QStringLiteral("s2")));
        // Deleting an id that is not in the queue is not a failure and leaves the other rows
        // alone.
        QCoro::waitFor(store.deleteOutboxRow(QStringLiteral("never-queued")));

        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s1", "s3"}));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeB))), QStringList({"s4"}));
        // The row is gone, not hidden: its id can be queued again and lines up last.
        QCoro::waitFor(store.enqueue(ScopeA, sale("s2")));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s1", "s3", "s2"}));

        // Delivered sales also leave a batch at a time.
        QCoro::waitFor(store.deleteOutboxRows({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("gone")}));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s3"}));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeB))), QStringList({"s4"}));
    }

    void commitLocalStoresSaleAndStockTogether()
    {
        LocalStore store(m_dir->path());
        // A stock value is there beforehand, so reading 3 afterwards shows that the commit
        // replaced the 5.
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("5")));
        QCoro::waitFor(store.commitLocal(ScopeA, sale("s1"), stockList("3")));

        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s1"}));
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))),
                 shown(stockOf("3")));
    }

    void refusedCommitChangesNothing_data()
    {
        QTest::addColumn<QString>("queuedScope");
        QTest::addColumn<QString>("payloadText");
        QTest::addColumn<QString>("failure");
        // The same id as the queued sale but a total of 555 instead of 100. If the refused sale
        // overwrote the first one, the payload check at the end would show it.
        const QString queued = json::toText(sale("s1", 555));
        QTest::newRow("sale already queued")
            << ScopeA << queued << QStringLiteral("Sale s1 is already queued on this device.");
        // The refusal also holds across scopes, because the id alone is the key of the outbox.
        QTest::newRow("same id queued by another business")
            << ScopeB << queued << QStringLiteral("Sale s1 is already queued on this device.");
        // A number is refused as well as a missing or an empty id, so an id has to be text with
        // something in it.
        const QString noId =
            QStringLiteral("This sale has no id, so it cannot be queued on this device.");
        QTest::newRow("sale without id") << ScopeA << QStringLiteral(R"({"total":1})") << noId;
        QTest::newRow("empty id") << ScopeA << QStringLiteral(R"({"id":""})") << noId;
        QTest::newRow("numeric id") << ScopeA << QStringLiteral(R"({"id":12})") << noId;
        QTest::newRow("not an object") << ScopeA << QStringLiteral("[1]") << noId;
    }
    void refusedCommitChangesNothing()
    {
        QFETCH(QString, queuedScope);
        QFETCH(QString, payloadText);
        QFETCH(QString, failure);
        const Json payload = json::parse(payloadText.toUtf8());
        LocalStore store(m_dir->path());
        QCoro::waitFor(store.commitLocal(queuedScope, sale("s1"), stockList("4")));
        // In the row where scope B queued the sale, the commit above wrote only B's stock. This
        // gives scope A the value 4 in every row, so the check afterwards can be the same.
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("4")));

        // Both ways of queueing give the same message. The stock of 2 offered with the refused
        // sale must not turn up in the cache.
        QCOMPARE(failureOf(store.commitLocal(ScopeA, payload, stockList("2"))), failure);
        QCOMPARE(failureOf(store.enqueue(ScopeA, payload)), failure);

        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))),
                 shown(stockOf("4")));
        const QList<OutboxRow> rows = QCoro::waitFor(store.pending(queuedScope));
        QCOMPARE(idsOf(rows), QStringList({"s1"}));
        QCOMPARE(shown(rows.at(0).payload), shown(sale("s1")));
        RawDatabase raw(store.filePath());
        // Counts the whole table, so a row that landed in another scope would be found as well.
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM outbox")).toInt(), 1);
    }

    void failedStockWriteUndoesQueuedSale()
    {
        LocalStore store(m_dir->path());
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("4")));
        // Opened after the first write, because a trigger needs the cache table to exist. Both
        // INSERT and UPDATE are blocked, so the stock write fails whichever of them the store
        // uses.
        RawDatabase raw(store.filePath());
        // The sale row goes in first; the stock write after it then fails, as a full disk would.
        for (const char *event : {"INSERT", "UPDATE"})
            raw.exec(QStringLiteral("CREATE TRIGGER stock_%1 BEFORE %1 ON cache "
                                    "BEGIN SELECT RAISE(ABORT, 'disk is full'); END")
                         .arg(QLatin1String(event)));

        QVERIFY(failureOf(store.commitLocal(ScopeA, sale("s1"), stockList("2")))
                    .contains(QStringLiteral("disk is full")));
        // The sale was already inserted when the stock write failed. An empty queue shows that
        // both belong to one transaction and were undone together.
        QVERIFY(QCoro::waitFor(store.pending(ScopeA)).isEmpty());
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))),
                 shown(stockOf("4")));

        raw.exec(QStringLiteral("DROP TRIGGER stock_INSERT"));
        raw.exec(QStringLiteral("DROP TRIGGER stock_UPDATE"));
        // The same id is accepted now. Had the failed attempt left its row behind, this would be
        // refused as already queued.
        QCoro::waitFor(store.commitLocal(ScopeA, sale("s1"), stockList("2")));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s1"}));
    }

    // A damaged file, found when the store opens it or when a statement first reads the damaged
    // part, is moved aside unchanged under a dated name and a new file is made; the user is told
    // where the old one is.
    void damagedFileIsSetAsideAndReplaced_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("a table damaged inside") << "table";
    }
    void damagedFileIsSetAsideAndReplaced()
    {
        QFETCH(QString, damage);
        const QString path = m_dir->filePath(QStringLiteral("tavoly_pos.sqlite"));
        if (damage == QLatin1String("garbage")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // 50 characters 200 times make 10000 bytes without SQLite's file header, so the file
            // is recognised as foreign when it is opened.
            file.write(QByteArray("These are the sales of yesterday, not a database.\n").repeated(200));
        } else {
            {
                // The store is closed at the end of this block, before the bytes are overwritten,
                // so it cannot write over the damage afterwards.
                LocalStore store(m_dir->path());
                QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("4")));
            }
            // Every page after the first (the cache table among them) overwritten with noise.
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            const qint64 size = file.size();
            // 4096 bytes is taken as the page size. The file must be longer than one page, or
            // there would be nothing to damage.
            QVERIFY(size > 4096);
            // The first page keeps the header and the list of tables, so opening still works and
            // the damage shows only when the cache table is read.
            file.seek(4096);
            file.write(QByteArray(size - 4096, '\x5a'));
        }
        const QByteArray damaged = fileBytes(path);

        // Declared before the store, because the handler writes into it and the store is destroyed
        // first.
        QStringList notices;
        LocalStore store(m_dir->path());
        store.setNoticeHandler([&](QString text) { notices.append(text); });
        // The two kinds of damage differ here. A file that fails on opening is replaced before the
        // read runs, so the read succeeds; damage found during the read makes that one statement
        // fail.
        const QString first = failureOf(store.read(ScopeA, QStringLiteral("stock")));
        if (damage == QLatin1String("table"))
            QVERIFY2(first.contains(QStringLiteral("was set aside")), qPrintable(first));
        else
            QCOMPARE(first, QString());  // found at the open: the read goes to the new file

        // The same store object goes on with the new file, without being created again.
        QCoro::waitFor(store.commitLocal(ScopeA, sale("s1"), stockList("3")));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s1"}));
        // The notice may arrive only when the event loop runs, so the check is repeated. One
        // notice is expected, however many statements follow.
        QTRY_COMPARE(notices.size(), 1);
        const QStringList aside = QDir(m_dir->path()).entryList({QStringLiteral("tavoly_pos.damaged-*.sqlite")});
        QCOMPARE(aside.size(), 1);
        // The path must be given in the form the user's system shows, so that the file can be
        // found by hand.
        QVERIFY2(notices.first().contains(QDir::toNativeSeparators(m_dir->filePath(aside.first()))),
                 qPrintable(notices.first()));
        QVERIFY(notices.first().contains(QStringLiteral("Sales queued in the old file, if any, are kept in it.")));
        // Kept as it was; opening it may only have counted a change in its 100-byte header.
        QCOMPARE(fileBytes(m_dir->filePath(aside.first())).mid(100), damaged.mid(100));
    }

    // A file that cannot be opened or written is left alone: the store keeps this run's cache in
    // memory, so a business still opens, and refuses to queue a sale it could not keep.
    void unusableFileKeepsTheCacheInMemoryAndRefusesSales_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("a folder where the file belongs") << "folder";
        QTest::newRow("a read-only file") << "read-only";
    }
    void unusableFileKeepsTheCacheInMemoryAndRefusesSales()
    {
        QFETCH(QString, blocker);
        const QString path = m_dir->filePath(QStringLiteral("tavoly_pos.sqlite"));
        if (blocker == QLatin1String("folder")) {
            // Creates a folder under the very name of the database file, so SQLite cannot open it.
            QVERIFY(QDir().mkpath(path));
        } else {
            // The superuser may write in spite of the permissions, so the blocker would not work
            // and the row is skipped.
            if (::geteuid() == 0)
                QSKIP("File permissions do not hold for the superuser.");
            { LocalStore store(m_dir->path()); QCoro::waitFor(store.pending(ScopeA)); }
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner));
            // Taking write permission from the folder as well means that no journal, replacement
            // or renamed file can be made there.
            QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }

        QStringList notices;
        {
            LocalStore store(m_dir->path());
            store.setNoticeHandler([&](QString text) { notices.append(text); });
            // Writing to the cache still succeeds, but only into memory, and the next line reads
            // the value back from there.
            QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("4")));
            QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))), shown(stockOf("4")));
            QVERIFY(QCoro::waitFor(store.pending(ScopeA)).isEmpty());
            const QString refused = failureOf(store.commitLocal(ScopeA, sale("s1"), stockList("3")));
            QVERIFY2(refused.contains(QStringLiteral("sales cannot be kept on this device")), qPrintable(refused));
            // The refused commit must not change the stock kept in memory either, so it stays 4
            // and not 3.
            QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))), shown(stockOf("4")));
            QTRY_COMPARE(notices.size(), 1);
            // The notice and the failure use the same text. It is shown once, although several
            // statements ran against the unusable file.
            QCOMPARE(notices.first(), refused);
        }
        // Write permission is given back so that the temporary folder can be removed.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Nothing was set aside, because a file that cannot be used is not treated as damaged.
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.damaged-*")}), QStringList());
    }

    void fullDiskIsSaidPlainly()
    {
        LocalStore store(m_dir->path());
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("4")));
        // Switched on after the small stock is stored, so the tables exist and only further growth
        // of the file is refused.
        QCoro::waitFor(store.limitGrowth(true));
        const QString refused = failureOf(store.commitLocal(ScopeA, sale("s1"), bigStockList()));
        QCOMPARE(refused, QStringLiteral("This device's storage is full: the local database could not save the changes."));
        // The small sale might have fitted, but it must go together with the stock list that did
        // not.
        QVERIFY(QCoro::waitFor(store.pending(ScopeA)).isEmpty());
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))), shown(stockOf("4")));

        QCoro::waitFor(store.limitGrowth(false));
        // The same commit goes through once the file may grow again, so the failure left the store
        // usable.
        QCoro::waitFor(store.commitLocal(ScopeA, sale("s1"), bigStockList()));
        QCOMPARE(idsOf(QCoro::waitFor(store.pending(ScopeA))), QStringList({"s1"}));
    }

    // What was issued before is on the device once settled() is done, without awaiting it.
    void settledFollowsEveryIssuedStatement()
    {
        LocalStore store(m_dir->path());
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("session"), Json::object()));
        // The returned tasks are dropped without waiting. The statements must run all the same,
        // with the last value, 19, remaining.
        for (int value = 0; value < 20; ++value)
            store.cache(ScopeA, QStringLiteral("count"), value);
        store.cacheList(ScopeA, QStringLiteral("stock"), stockList("5"));
        QCoro::waitFor(store.settled());
        RawDatabase raw(store.filePath());
        QCOMPARE(raw.value(QStringLiteral("SELECT value FROM cache WHERE key = ?"), {QStringLiteral("count")}).toString(),
                 QStringLiteral("19"));
        QCOMPARE(raw.value(QStringLiteral("SELECT count(*) FROM cache WHERE key = ?"), {QStringLiteral("stock")}).toInt(), 1);
    }

    void statementsRunInIssueOrder()
    {
        LocalStore store(m_dir->path());
        const QString key = QStringLiteral("products");
        // Keeps the reads until all statements are issued, so that they can be awaited afterwards
        // in the same order.
        std::vector<QCoro::Task<std::optional<Json>>> reads;
        // Nothing is awaited until every statement has been issued.
        for (int value = 0; value < 40; ++value) {
            store.cache(ScopeA, key, value);
            // A read follows the writes of 9, 19, 29 and 39. Each must see exactly the value
            // written before it, and a read that ran too late would see a higher one.
            if (value % 10 == 9)
                reads.push_back(store.read(ScopeA, key));
        }
        store.enqueue(ScopeA, sale("s1"));
        store.setOutboxError(QStringLiteral("s1"), QStringLiteral("refused"));
        // Issued between setting the error and deleting the row, so it must show s1 with its
        // error, while the second listing, issued after the delete, must be empty.
        auto rows = store.pending(ScopeA);
        store.deleteOutboxRow(QStringLiteral("s1"));
        auto afterDelete = store.pending(ScopeA);

        QList<int> seen;
        for (auto &read : reads)
            seen.append(QCoro::waitFor(read)->get<int>());
        QCOMPARE(seen, QList<int>({9, 19, 29, 39}));
        const QList<OutboxRow> listed = QCoro::waitFor(rows);
        QCOMPARE(idsOf(listed), QStringList({"s1"}));
        QCOMPARE(shown(listed.at(0).error), QStringLiteral("refused"));
        QVERIFY(QCoro::waitFor(afterDelete).isEmpty());
    }

    void waitingStatementLeavesUiThreadFree()
    {
        LocalStore store(m_dir->path());
        // Creates the file and its tables beforehand, so the later write waits only for the lock.
        QCoro::waitFor(store.cache(ScopeA, QStringLiteral("stock"), stockOf("5")));

        // Another program is writing to the file, so the store's next write has to wait for it.
        RawDatabase raw(store.filePath());
        // Locks the file for other connections until the COMMIT below.
        raw.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        auto write = store.cache(ScopeA, QStringLiteral("stock"), stockOf("6"));
        bool timerFired = false;
        // A timer of zero fires as soon as the event loop turns. It could not fire if the waiting
        // write blocked this thread.
        QTimer::singleShot(0, [&timerFired] { timerFired = true; });
        QTRY_VERIFY(timerFired);
        // After another 200 ms the write is still open, so it waits for the lock and does not give
        // up at once.
        QTest::qWait(200);
        QVERIFY(!write.isReady());

        raw.exec(QStringLiteral("COMMIT"));
        // With the lock gone the write finishes by itself, without being issued again.
        QCoro::waitFor(write);
        QCOMPARE(shown(QCoro::waitFor(store.read(ScopeA, QStringLiteral("stock")))), shown(stockOf("6")));
    }

    void closingStoreAnswersIssuedStatements()
    {
        // The store is destroyed when the lambda returns, with a write and a read just issued, and
        // only the read's task is left. The result 7 shows that closing neither drops waiting
        // statements nor leaves their tasks without an answer.
        auto read = [this] {
            LocalStore store(m_dir->path());
            store.cache(ScopeA, QStringLiteral("stock"), stockOf("7"));
            return store.read(ScopeA, QStringLiteral("stock"));
        }();
        QCOMPARE(shown(QCoro::waitFor(read)), shown(stockOf("7")));
    }

    void usesRegisteredSqliteDriver()
    {
        FakeSqliteLibrary library(QStringLiteral("TAVOLY_NO_SUCH_DRIVER"));
        PlatformRegistry registry;
        registry.registerSqliteLibrary(&library);
        // Installed before the store is made, so that it finds this library and not the usual one.
        platform::install(&registry);

        LocalStore store(m_dir->path());
        const QString failure = failureOf(store.read(ScopeA, QStringLiteral("stock")));
        QVERIFY2(failure.contains(QStringLiteral("TAVOLY_NO_SUCH_DRIVER")), qPrintable(failure));
        // The failure names the driver, which tells the user what is missing, and it comes before
        // any file is created.
        QVERIFY(!QFileInfo::exists(store.filePath()));
    }

private:
    // Optional, because QTemporaryDir makes its folder in the constructor and init() needs a new
    // one for each row.
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(LocalStoreTest)
#include "tst_local_store.moc"
