/*
 * Runs the till's receipt store against a faked secure storage and, where a profile is fetched, a
 * local test server. A test builds an Api with a server address and a selected business, makes a
 * TillReceiptStore from it, seeds or writes entries, and reads them back through helpers that wait
 * for the asynchronous call. Server address, business and value name together form the storage
 * key. FakePlatform is not handed to the store, yet the store's reads and writes reach it, so a
 * test that stores something creates one first.
 */
#include <QTest>

#include <memory>

#include "base/net/api.h"
#include "gui/receipts/checkout_receipts.h"
#include "support/receipt_fakes.h"
#include "base/receipts/till_receipt_store.h"
#include "support/http_test_task.h"
#include "support/test_http_server.h"

using receipt_fakes::FakePlatform;

namespace {

std::shared_ptr<Api> apiFor(const QString &server, const QString &business)
{
    auto api = std::make_shared<Api>(server);
    api->select(business);
    return api;
}

std::optional<Json> readValue(const TillReceiptStore &store, const QString &name)
{
    // Two optionals are nested here: the outer one holds the result of the finished task, the
    // inner one the stored value. A task that failed makes value() throw, so an empty return means
    // the read went through and found nothing usable.
    return outcomeOf(store.read(name)).value.value();
}

std::optional<Json> profileOf(const TillReceiptStore &store, bool refresh)
{
    return outcomeOf(store.profile(refresh)).value.value();
}

// The id matters: a store gives back a profile only if this id is the business selected in its
// Api.
Json profile(const char *id, const char *name)
{
    return Json{{"id", id}, {"name", name}, {"currency", "KES"}};
}

}  // namespace

class TillReceiptStoreTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysNameServerBusinessAndValue()
    {
        const TillReceiptStore store(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1")));
        QCOMPARE(store.key(QStringLiteral("settings")),
                 QStringLiteral("tavoly-checkout-receipt-v1:https://cloud.example:biz-1:settings"));
        QCOMPARE(store.key(TillReceiptStore::lastReceiptName(QStringLiteral("17"))),
                 QStringLiteral("tavoly-checkout-receipt-v1:https://cloud.example:biz-1:last:17"));
    }

    void settingsFromStoredValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString defaults = QStringLiteral(
            R"({"paper":"80","action":"print","printer_url":null,"printer_name":null,"direct":false})");
        // A null QString means that no entry is seeded at all; the test checks for it with
        // isNull().
        QTest::newRow("nothing stored") << QString() << defaults;
        QTest::newRow("not JSON") << QStringLiteral("{paper: 58") << defaults;
        QTest::newRow("not an object") << QString::fromUtf8(R"(["58"])") << defaults;
        // The text "true" is not a JSON boolean, so direct comes out as false, and the unknown
        // paper and action fall back to "80" and "print".
        QTest::newRow("unknown paper and action, direct as text")
            << QString::fromUtf8(R"({"paper":"110","action":"email","direct":"true"})") << defaults;
        // The stored keys stand in another order than the expected ones, so this row also fixes
        // the order in which toMap() writes them.
        QTest::newRow("every choice")
            << QString::fromUtf8(R"({"direct":true,"printer_name":"Counter","printer_url":"usb-counter-1","action":"download","paper":"58"})")
            << QString::fromUtf8(R"({"paper":"58","action":"download","printer_url":"usb-counter-1","printer_name":"Counter","direct":true})");
        // A number is no printer address: printer_url 7 becomes null while paper and action from
        // the same entry are kept.
        QTest::newRow("A4 for review")
            << QString::fromUtf8(R"({"paper":"a4","action":"preview","printer_url":7})")
            << QString::fromUtf8(R"({"paper":"a4","action":"preview","printer_url":null,"printer_name":null,"direct":false})");
    }
    void settingsFromStoredValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        FakePlatform fakes;
        const TillReceiptStore store(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1")));
        if (!stored.isNull())
            fakes.secure.setEntries({{store.key(QStringLiteral("settings")), stored}});
        const TillReceiptSettings settings = outcomeOf(store.settings()).value.value();
        QCOMPARE(json::toText(settings.toMap()), expected);
    }

    void failingStoreReadsAsNothing()
    {
        FakePlatform fakes;
        const TillReceiptStore store(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1")));
        fakes.secure.setEntries({{store.key(QStringLiteral("last:1")), QString::fromUtf8(R"({"receipt":"TV-A"})")}});
        // Only one request fails. The first read uses that failure up and must give nothing
        // without an error; the second shows that the entry itself was left as it was.
        fakes.secure.failNextRequests(1, QStringLiteral("locked"));
        QVERIFY(!readValue(store, QStringLiteral("last:1")));
        QCOMPARE(json::toText(readValue(store, QStringLiteral("last:1")).value()), QString::fromUtf8(R"({"receipt":"TV-A"})"));
    }

    void valuesStaySeparatePerServerAndBusiness()
    {
        FakePlatform fakes;
        // The first two stores differ only in the business, the first and the third only in the
        // server, so each part of the key is tested alone.
        const TillReceiptStore stores[] = {
            TillReceiptStore(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1"))),
            TillReceiptStore(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-2"))),
            TillReceiptStore(apiFor(QStringLiteral("http://127.0.0.2:8000"), QStringLiteral("biz-1"))),
        };
        for (int i = 0; i < 3; ++i) {
            TillReceiptStore store = stores[i];
            QVERIFY(outcomeOf(store.write(TillReceiptStore::lastReceiptName(QStringLiteral("7")), Json{{"receipt", i}}))
                        .succeeded());
            TillReceiptSettings settings;
            settings.paper = QString::number(i == 0 ? 58 : 80);
            QVERIFY(outcomeOf(store.write(QStringLiteral("settings"), settings.toMap())).succeeded());
        }
        // Three stores times two names, last:7 and settings, make six entries; a key shared by two
        // stores would be overwritten and leave fewer.
        QCOMPARE(fakes.secure.entries().size(), 6);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(json::textAt(readValue(stores[i], QStringLiteral("last:7")).value(), "receipt"), QString::number(i));
        // The first store wrote 58 and the later ones 80. With a shared settings key the last
        // write would win and this would read 80.
        QCOMPARE(outcomeOf(stores[0].settings()).value->paper, QStringLiteral("58"));
        QCOMPARE(outcomeOf(stores[1].settings()).value->paper, QStringLiteral("80"));
    }

    void writesLandInQueueOrderPastAFailure()
    {
        FakePlatform fakes;
        TillReceiptStore store(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1")));
        const QString last = store.key(QStringLiteral("last:1"));
        fakes.secure.hold();
        fakes.secure.failWritesTo(store.key(QStringLiteral("profile")));
        // Fire and forget, as the receipt dialog queues its pending marker.
        store.write(QStringLiteral("last:1"), Json{{"pending_receipt", true}, {"sale_id", "s-1"}});
        auto refused = captureOutcome(store.write(QStringLiteral("profile"), profile("biz-1", "Shop")));
        auto resolved = captureOutcome(store.write(QStringLiteral("last:1"), Json{{"receipt", "TV-A"}}));
        fakes.secure.release();
        QVERIFY(!QCoro::waitFor(std::move(refused)).succeeded());
        QVERIFY(QCoro::waitFor(std::move(resolved)).succeeded());
        // The refused profile write leaves no line in the log, and the receipt queued after it
        // still lands. Order matters because both last:1 writes share a key: the other way round,
        // the pending marker would replace the receipt.
        QCOMPARE(fakes.secure.log(),
                 QStringList({last + QString::fromUtf8(R"(={"pending_receipt":true,"sale_id":"s-1"})"),
                              last + QString::fromUtf8(R"(={"receipt":"TV-A"})")}));
    }

    void resolvedReceiptBecomesLastReceiptAndProfile()
    {
        FakePlatform fakes;
        const TillReceiptStore store(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1")));
        const Json data{{"receipt", "TV-A"}, {"business", profile("biz-1", "Shop")}};
        QVERIFY(outcomeOf(cacheResolvedReceipt(store, QStringLiteral("9"), data)).succeeded());
        QCOMPARE(json::toText(readValue(store, QStringLiteral("last:9")).value()), json::toText(data));
        QCOMPARE(json::toText(profileOf(store, false).value()), json::toText(profile("biz-1", "Shop")));

        // A failing store costs the copy on this device, nothing else.
        fakes.secure.failNextRequests(1, QStringLiteral("locked"));
        // The write is refused, yet the call counts as succeeded, and the read after it still
        // finds TV-A instead of TV-B.
        QVERIFY(outcomeOf(cacheResolvedReceipt(store, QStringLiteral("9"), Json{{"receipt", "TV-B"}})).succeeded());
        QCOMPARE(json::textAt(readValue(store, QStringLiteral("last:9")).value(), "receipt"), QStringLiteral("TV-A"));
    }

    void profileOfAnotherBusinessReadsAsNone()
    {
        FakePlatform fakes;
        const TillReceiptStore store(apiFor(QStringLiteral("https://cloud.example"), QStringLiteral("biz-1")));
        // The key is that of biz-1 but the id inside is biz-2, so a matching key alone is not
        // enough; the content is checked too.
        fakes.secure.setEntries({{store.key(QStringLiteral("profile")), json::toText(profile("biz-2", "Other"))}});
        QVERIFY(!profileOf(store, false));
    }

    void profileRefresh_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("expectedName");
        QTest::newRow("this business") << 200 << QString::fromUtf8(R"({"id":"biz-1","name":"Fresh"})") << QStringLiteral("Fresh");
        QTest::newRow("another business") << 200 << QString::fromUtf8(R"({"id":"biz-2","name":"Other"})") << QStringLiteral("Cached");
        QTest::newRow("not an object") << 200 << QString::fromUtf8(R"(["biz-1"])") << QStringLiteral("Cached");
        QTest::newRow("refused") << 403 << QString::fromUtf8(R"({"detail":"No."})") << QStringLiteral("Cached");
    }
    void profileRefresh()
    {
        QFETCH(int, status);
        QFETCH(QString, reply);
        QFETCH(QString, expectedName);
        FakePlatform fakes;
        TestHttpServer cloud;
        cloud.on("GET", QStringLiteral("/api/sales/receipt-profile/"), ScriptedReply::json(json::parse(reply.toUtf8()), status));
        const TillReceiptStore store(apiFor(cloud.baseUrl(), QStringLiteral("biz-1")));
        // The key contains the server's address, so the entry can be seeded only after the test
        // server has one.
        fakes.secure.setEntries({{store.key(QStringLiteral("profile")), json::toText(profile("biz-1", "Cached"))}});

        QCOMPARE(json::textAt(profileOf(store, true).value(), "name"), expectedName);
        // Reading again without a refresh shows that a fetched profile was kept, and the count of
        // one below shows that this read asked the server nothing.
        QCOMPARE(json::textAt(profileOf(store, false).value(), "name"), expectedName);
        QCOMPARE(cloud.count("GET", QStringLiteral("/api/sales/receipt-profile/")), 1);
    }

    void sessionRefreshCachesTheProfile()
    {
        FakePlatform fakes;
        TestHttpServer cloud;
        cloud.on("GET", QStringLiteral("/api/sales/receipt-profile/"), ScriptedReply::json(profile("biz-1", "Fresh")));
        const auto api = apiFor(cloud.baseUrl(), QStringLiteral("biz-1"));
        QVERIFY(outcomeOf(cacheTillReceiptProfile(api)).succeeded());
        // A new store is built for the read, so the profile has to come from the storage and not
        // from an object that fetched it.
        QCOMPARE(json::textAt(profileOf(TillReceiptStore(api), false).value(), "name"), QStringLiteral("Fresh"));

        // Unreachable: nothing changes and nothing fails.
        cloud.on("GET", QStringLiteral("/api/sales/receipt-profile/"), ScriptedReply::drop());
        QVERIFY(outcomeOf(cacheTillReceiptProfile(api)).succeeded());
        QCOMPARE(json::textAt(profileOf(TillReceiptStore(api), false).value(), "name"), QStringLiteral("Fresh"));
    }
};

QTEST_MAIN(TillReceiptStoreTest)
#include "tst_till_receipt_store.moc"
