/*
 * Checks the endpoints that create product variations and manage batches, as an administrator and,
 * for the refusals by role, as a cashier. Small helpers read whole lists and pick out the sample
 * items, and the slots then send writes that carry operation ids and compare the answers and the
 * resulting stock. The slots depend on their order: the refusals need the variation made before
 * them, and the loose item must still be untracked when its set-up begins. The last slot works on
 * the tracked milk, whose sample batches the first slot counts.
 */
#include <QDate>
#include <QSet>
#include <QTest>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's variations and batch endpoints behave as the platform does: the sample
// items, writes done once per operation id (the same id with another body is refused), field
// refusals that name what is wrong, the set-up's per-branch sum rule, and a hold that refuses a
// batch changed since it was read.
class PlatformBatchesTest : public QObject {
    Q_OBJECT
private:
    StandinPlatform m_platform;
    QString m_admin;
    QString m_cashier;
    QString m_shop;

    using Reply = StandinPlatform::Reply;

    // The cashier flag changes only the token; the business stays the same, so a 403 comes down to
    // the user's role.
    Reply call(const QByteArray &method, const QString &path, const Json &body = Json(), bool cashier = false)
    {
        return m_platform.request(method, path, body, StandinPlatform::authHeaders(cashier ? m_cashier : m_admin, m_shop));
    }
    static QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }

    // Joins page_size with "&" when the path already has a query and with "?" otherwise. It reads
    // a single page, and a reply without "results" gives an empty list, so a refused request looks
    // like one with no rows.
    Json all(const QString &path)
    {
        const Reply reply = call("GET", path + (path.contains(QLatin1Char('?')) ? "&" : "?") + "page_size=1000");
        return reply.json.value("results", Json::array());
    }
    // Returns the first product with exactly this name, or null when there is none.
    Json productNamed(const QString &name)
    {
        for (const Json &product : all(QStringLiteral("/api/products/"))) {
            if (text(product, "name") == name)
                return product;
        }
        return Json();
    }
    // Asks for the batches of each tracked product until one has some. Once the set-up slot has
    // run, the loose item is tracked too, so the last slot relies on the milk being listed before
    // it.
    Json firstTracked()
    {
        for (const Json &product : all(QStringLiteral("/api/products/"))) {
            if (product.value("batch_tracking", false) && !batches(text(product, "id")).empty())
                return product;
        }
        return Json();
    }
    Json batches(const QString &item) { return all(QStringLiteral("/api/industry/items/%1/batches/").arg(item)); }
    Json stockOf(const QString &item) { return all(QStringLiteral("/api/stock/?product=") + item); }

    // A request for one variation of a fixed product; only the operation, code, barcode and branch
    // vary. The quantity is written as "1e1" to show that exponent notation is read as 10.
    static Json family(const QString &operation, const QString &sku, const QString &barcode, const Json &branch)
    {
        return Json{{"operation_id", operation.toStdString()},
                    {"branch", branch},
                    {"product",
                     {{"name", "Tee"}, {"style_code", "TEE-1"}, {"selling_price", "800"}, {"minimum_price", "700"},
                      {"buying_price", "400"}, {"reorder_level", "2"}, {"tax_rate", "16"}, {"tax_inclusive", true},
                      {"bargainable", false}, {"unit", "piece"}}},
                    {"variants", Json::array({Json{{"sku", sku.toStdString()}, {"barcode", barcode.toStdString()},
                                                   {"size", "S"}, {"colour", ""}, {"quantity", "1e1"}}})}};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        m_admin = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        // The cashier is signed in only for the requests that must be refused with 403.
        m_cashier = text(m_platform.signIn(StandinPlatform::cashierUsername, StandinPlatform::cashierPassword), "access");
        m_shop = m_platform.businessId(m_admin, StandinPlatform::sampleShopName);
        QVERIFY(!m_shop.isEmpty());
    }

    void sampleItemsForTheBatchDesk()
    {
        // A tracked milk with batches in both branches, one expired and one held, adding up to its stock.
        const Json milk = firstTracked();
        // firstTracked gives null when it finds nothing, which stops here before an id is read
        // from it.
        QVERIFY(milk.is_object());
        const Json held = batches(text(milk, "id"));
        QCOMPARE(held.size(), std::size_t(3));
        int expired = 0;
        int quarantined = 0;
        QSet<QString> branches;
        for (const Json &batch : held) {
            // A batch that expires today is not yet expired. An unreadable or missing date would
            // count as expired, because an invalid QDate sorts before every valid one.
            expired += QDate::fromString(text(batch, "expires_on"), Qt::ISODate) < QDate::currentDate() ? 1 : 0;
            quarantined += batch.value("quarantined", false) ? 1 : 0;
            branches.insert(text(batch, "branch__name"));
            QVERIFY(!text(batch, "updated_at").isEmpty());
        }
        QCOMPARE(expired, 1);
        QCOMPARE(quarantined, 1);
        QCOMPARE(branches.size(), 2);
        // The loose item: by the kilogram, not tracked, 10 kg in Main Street and none at the airport.
        const Json loose = productNamed(QStringLiteral("Loose Green Grams"));
        QCOMPARE(text(loose, "unit"), QStringLiteral("kg"));
        // The default is true so that a missing field fails the check instead of passing as
        // untracked.
        QVERIFY(!loose.value("batch_tracking", true));
        // Keyed by branch name, so the check does not depend on the order of the stock rows. A
        // branch without a row gives an empty text, which differs from "0.000".
        QHash<QString, QString> balances;
        for (const Json &row : stockOf(text(loose, "id")))
            balances.insert(text(row, "branch_name"), text(row, "quantity"));
        QCOMPARE(balances.value(QStringLiteral("Main Street")), QStringLiteral("10.000"));
        QCOMPARE(balances.value(QStringLiteral("Airport Road")), QStringLiteral("0.000"));
    }

    void variationsAreMadeOncePerOperation()
    {
        const Json branches = call("GET", QStringLiteral("/api/branches/")).json;
        const Json main = branches.at(0).at("id");
        // The same id goes into all three requests below, which is what separates a repeat from a
        // conflict.
        const QString operation = newId();
        const Json body = family(operation, QStringLiteral("TEE-S-1"), QStringLiteral("5000000000011"), main);
        const Reply made = call("POST", QStringLiteral("/api/products/variants/"), body);
        QCOMPARE(made.status, 201);
        QCOMPARE(made.json.at("products").size(), std::size_t(1));
        // Every branch gets a stock row; the opening quantity "1e1" lands in the chosen one.
        QCOMPARE(made.json.at("stock").size(), branches.size());
        // The chosen branch is the first one listed, and its stock row is expected first as well.
        QCOMPARE(text(made.json.at("stock").at(0), "quantity"), QStringLiteral("10.000"));
        // The same request again answers the same; another body under the same id is refused.
        const Reply again = call("POST", QStringLiteral("/api/products/variants/"), body);
        QCOMPARE(again.status, 201);
        QVERIFY(again.json == made.json);
        // TEE-S-2 is unused and the barcode is empty, so nothing but the reused operation id can
        // cause the 409.
        QCOMPARE(call("POST", QStringLiteral("/api/products/variants/"),
                      family(operation, QStringLiteral("TEE-S-2"), QString(), main)).status,
                 409);
    }

    void variationRefusalsNameTheRow_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("barcode");
        QTest::addColumn<bool>("cashier");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // This row and the next need the variation made by variationsAreMadeOncePerOperation,
        // which has to run first to take the code and the barcode.
        QTest::newRow("code in use") << "TEE-S-1" << "" << false << 400 << "Row 1: product code TEE-S-1 is already used.";
        QTest::newRow("barcode in use") << "TEE-S-9" << "5000000000011" << false << 400 << "Row 1: barcode 5000000000011 is already used.";
        // The code is a single space, so blank text must count as no code.
        QTest::newRow("no code") << " " << "" << false << 400 << "Row 1: a product code is required.";
        // The code is free, so only the role is at fault. The empty text means that just the
        // status is compared.
        QTest::newRow("not an administrator") << "TEE-S-9" << "" << true << 403 << "";
    }
    void variationRefusalsNameTheRow()
    {
        QFETCH(QString, sku);
        QFETCH(QString, barcode);
        QFETCH(bool, cashier);
        QFETCH(int, status);
        // This local hides the class's text() helper for the rest of the slot, so the reply is
        // compared as a whole instead.
        QFETCH(QString, text);
        // Each row gets a new operation id, so no refusal can come from an earlier request with
        // the same id.
        const Reply refused = call("POST", QStringLiteral("/api/products/variants/"), family(newId(), sku, barcode, Json()), cashier);
        QCOMPARE(refused.status, status);
        if (!text.isEmpty())
            QCOMPARE(json::toText(refused.json), QStringLiteral("{\"variants\":[\"%1\"]}").arg(text));
    }

    void setUpMustMatchEveryBranchBalance()
    {
        const Json loose = productNamed(QStringLiteral("Loose Green Grams"));
        const QString path = QStringLiteral("/api/industry/items/%1/batches/").arg(text(loose, "id"));
        QString main;
        QString airport;
        // The condition picks which variable to fill: Main Street goes to main and any other
        // branch to airport, so this expects two branches.
        for (const Json &row : stockOf(text(loose, "id")))
            (text(row, "branch_name") == QLatin1String("Main Street") ? main : airport) = text(row, "branch");
        const auto row = [](const QString &branch, const char *number, const char *quantity) {
            return Json{{"branch", branch.toStdString()}, {"batch_number", number}, {"quantity", quantity},
                        {"expires_on", nullptr}, {"quarantined", false}};
        };
        // 4 + 5 = 9 against a balance of 10, so the refusal must name the branch and the total it
        // expects.
        const Reply shortOf = call("POST", path, Json::array({row(main, "A", "4"), row(main, "B", "5")}));
        QCOMPARE(shortOf.status, 400);
        QCOMPARE(json::toText(shortOf.json), QStringLiteral(R"({"batches":["Main Street: batch quantities must total 10 kg."]})"));
        // Main Street is right at 10, but the airport holds 0 and is given 1. Each branch is
        // checked by itself, not just the sum over all.
        QCOMPARE(call("POST", path, Json::array({row(main, "A", "10"), row(airport, "C", "1")})).status, 400);
        // The total of 10 is right, so what is refused is the batch number used twice in one
        // branch.
        QCOMPARE(call("POST", path, Json::array({row(main, "A", "5"), row(main, "A", "5")})).status, 400);
        // These add up to exactly 10, so the refusal is about the number of decimal places and not
        // the total.
        QCOMPARE(call("POST", path, Json::array({row(main, "A", "0.00001"), row(main, "B", "9.99999")})).status, 400);
        QCOMPARE(call("POST", path, Json::array({row(main, "A", "10")}), true).status, 403);
        // None of the refused attempts may have switched tracking on, or the valid set-up below
        // would be refused as a second one.
        QVERIFY(!productNamed(QStringLiteral("Loose Green Grams")).value("batch_tracking", true));

        // "A" and "a" count as two batch numbers, and 4.0 + 6 makes the 10 required. The airport
        // has no stock and may be left out.
        const Reply done = call("POST", path, Json::array({row(main, "A", "4.0"), row(main, "a", "6")}));
        QCOMPARE(done.status, 201);
        QVERIFY(productNamed(QStringLiteral("Loose Green Grams")).value("batch_tracking", false));
        QCOMPARE(batches(text(loose, "id")).size(), std::size_t(2));
        // An item already set up answers 409 even to an empty list, so that state is reported
        // ahead of the list's contents.
        QCOMPARE(call("POST", path, Json::array()).status, 409);
    }

    void holdRefusesAChangedBatchAndLossesLowerStock()
    {
        const Json milk = firstTracked();
        const Json batch = batches(text(milk, "id")).at(0);
        const QString hold = QStringLiteral("/api/industry/batches/%1/quarantine/").arg(text(batch, "id"));
        // The change time is echoed from the batch as it was read; the hold is accepted only while
        // that is still the batch's current one.
        const Json body{{"quarantined", true}, {"reason", "Inspect"}, {"expected_updated_at", batch.at("updated_at")},
                        {"operation_id", newId().toStdString()}};
        QCOMPARE(call("POST", hold, body).status, 200);
        // Replayed as it was; a new hold that echoes the old change time is refused.
        QCOMPARE(call("POST", hold, body).status, 200);
        // A new operation id keeps this from being taken as a repeat, while the change time is
        // still the one from before the hold.
        Json stale = body;
        stale["operation_id"] = newId().toStdString();
        stale["quarantined"] = false;
        QCOMPARE(call("POST", hold, stale).status, 409);
        // This copy has the old change time as well, yet the answer is 400 and not 409, so the
        // blank reason is refused first.
        Json blank = stale;
        blank["reason"] = " ";
        QCOMPARE(call("POST", hold, blank).status, 400);

        const QString waste = QStringLiteral("/api/industry/batches/%1/wastage/").arg(text(batch, "id"));
        // More than the batch holds, so it is refused and must take nothing; the balance below
        // counts only the loss of 1.5.
        QCOMPARE(call("POST", waste, Json{{"quantity", "1000"}, {"reason", "Too much"}, {"operation_id", newId().toStdString()}}).status, 400);
        // The batch is still on hold, since the attempt to release it was refused, and a loss is
        // accepted all the same.
        QCOMPARE(call("POST", waste, Json{{"quantity", "1.5"}, {"reason", "Spilt"}, {"operation_id", newId().toStdString()}}).status, 200);
        QString balance;
        for (const Json &row : stockOf(text(milk, "id"))) {
            if (text(row, "branch") == text(batch, "branch"))
                balance = text(row, "quantity");
        }
        // The loss lowers the branch's stock as well as the batch: 24 less 1.5 leaves 22.5. If no
        // row matched the branch, the balance would be empty and fail here.
        QCOMPARE(balance, QStringLiteral("22.500"));

        // A reconciliation must count every batch once and keep each branch's total.
        const Json now = batches(text(milk, "id"));
        const QString reconcile = QStringLiteral("/api/industry/items/%1/batches/reconcile/").arg(text(milk, "id"));
        // Built from the batches as they stand after the loss, so the unchanged list would fit the
        // balances and each change below breaks one rule.
        Json counts = Json::array();
        for (const Json &each : now)
            counts.push_back(Json{{"lot", each.at("id")}, {"quantity", each.at("quantity")}});
        // Leaves out the first batch, so the count is incomplete.
        Json missing = counts;
        missing.erase(missing.begin());
        QCOMPARE(call("POST", reconcile, Json{{"operation_id", newId().toStdString()}, {"reason", "Count"}, {"counts", missing}}).status, 400);
        // Now every batch is listed, but setting the first to 0 brings its branch below its stock
        // balance.
        counts[0]["quantity"] = "0";
        QCOMPARE(call("POST", reconcile, Json{{"operation_id", newId().toStdString()}, {"reason", "Count"}, {"counts", counts}}).status, 400);
    }
};

QTEST_GUILESS_MAIN(PlatformBatchesTest)
#include "tst_platform_batches.moc"
