#include <QTest>

#include <qcoro/qcorotask.h>

#include "base/catalogue/batch_stock_model.h"
#include "base/catalogue/initial_batch_model.h"
#include "base/net/api.h"
#include "base/session/session.h"
#include "support/session_fixture.h"

namespace {

// One branch with stock and one with a zero balance, so tests can see that only the first gets a
// prepared row.
const char *Stock = R"([{"branch": "b1", "branch_label": "Main shop", "quantity": "12.500"},
                        {"branch": "b2", "branch_label": "Airport", "quantity": "0.000"}])";

// The models' confirmation hooks return a task; this one finishes at once, in place of a dialog.
QCoro::Task<bool> answer(bool yes)
{
    co_return yes;
}

// Rows written as "branch:number:quantity" joined with ";".
void fillRows(InitialBatchModel &model, const QString &rows)
{
    for (const InitialBatchRow &row : model.rows())
        model.removeRow(row.key);
    // Empty pieces are skipped, so an empty text leaves the model without rows.
    for (const QString &text : rows.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = text.split(QLatin1Char(':'));
        // Only the branch is trimmed. The number and quantity go in as written, so blanks and
        // malformed amounts reach the model's own checks; a piece that is absent becomes an empty
        // text.
        model.addRow(parts.value(0).trimmed());
        // The new row is expected at the end of the list, and its key is taken from there to get
        // the editable row.
        InitialBatchRow *row = model.row(model.rows().last().key);
        row->batchNumber = parts.value(1);
        row->quantity = parts.value(2);
    }
}

}  // namespace

// The batch dialogs' models against the stand-in platform: the initial set-up's checks and its
// settling of a lost answer, then the batch desk's loss, hold and reconciliation on the sample
// shop's items.
class BatchModelsTest : public QObject {
    Q_OBJECT
private:
    SessionFixture m_world;
    // Token and business id for requests made past the session, so that what the platform stored
    // can be checked apart from what a model believes.
    QString m_access;
    QString m_business;

    StandinPlatform &platform() { return m_world.platform(); }
    std::shared_ptr<Api> api() { return m_world.session().api(); }

    StandinPlatform::Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return platform().request(method, path, body, StandinPlatform::authHeaders(m_access, m_business));
    }

    // Returns the first record that fits, or a null Json when none does, which is_object() tells
    // apart. Only one page is read, asked for at 1000 records.
    Json product(const std::function<bool(const Json &)> &wanted)
    {
        const StandinPlatform::Reply reply = call("GET", QStringLiteral("/api/products/?page_size=1000"));
        for (const Json &record : reply.json.at("results")) {
            if (wanted(record))
                return record;
        }
        return Json();
    }

    Json batches(const QString &itemId)
    {
        return call("GET", batch_stock::itemBatchesPath(itemId)).json.at("results");
    }

    // An empty text means the branch has no stock row for the item, so a comparison with a
    // quantity fails plainly.
    QString balance(const QString &itemId, const QString &branchName)
    {
        const StandinPlatform::Reply reply = call("GET", QStringLiteral("/api/stock/?product=") + itemId);
        for (const Json &row : reply.json.at("results")) {
            if (json::textAt(row, "branch_name") == branchName)
                return json::textAt(row, "quantity");
        }
        return QString();
    }

    // The load is finished before the model is handed out, so callers can read batches() at once.
    // Each loss is confirmed with yes, which leaves the model's own checks and the platform as the
    // only things that can stop it.
    std::shared_ptr<BatchStockModel> desk(const Json &item)
    {
        BatchStockModel::Hooks hooks;
        hooks.confirmLoss = [](QString) { return answer(true); };
        auto model = std::make_shared<BatchStockModel>(api(), item, describeFunction(), hooks);
        QCoro::waitFor(model->load());
        return model;
    }

    // The model comes back without balances: the caller either awaits load() or passes rows to
    // applyStockRows(). Passing false for confirm plays a user who cancels.
    std::shared_ptr<InitialBatchModel> setUp(const Json &item, bool confirm = true)
    {
        InitialBatchModel::Hooks hooks;
        hooks.confirmEnable = [confirm] { return answer(confirm); };
        return std::make_shared<InitialBatchModel>(api(), item, describeFunction(), hooks);
    }

    // The flags are compared with true, so a value of false or null counts as not set.
    static bool untracked(const Json &p)
    {
        return json::textAt(p, "item_kind") == QLatin1String("goods") && json::at(p, "batch_tracking") != Json(true)
               && json::at(p, "serial_tracking") != Json(true) && json::at(p, "archived") != Json(true);
    }

private Q_SLOTS:
    // Runs once before the tests; if it fails, Qt Test skips them all, since each relies on the
    // started platform and the open business.
    void initTestCase()
    {
        QVERIFY2(m_world.start(), qPrintable(m_world.errorText()));
        QVERIFY2(m_world.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), qPrintable(m_world.failure()));
        QVERIFY2(m_world.openBusiness(StandinPlatform::sampleShopName), qPrintable(m_world.failure()));
        // A second sign-in, separate from the session's, supplies the token for the direct calls.
        m_access = json::textAt(platform().signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_business = platform().businessId(m_access, StandinPlatform::sampleShopName);
    }

    // Runs after every test row, so a test that stops at a failed check cannot leave its fault
    // behind for the next one.
    void cleanup() { platform().clearFaults(); }

    void setUpChecksRowsInOrder_data()
    {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("problem");
        const QString places = QStringLiteral("Every batch needs a name and positive quantity with at most four decimal places.");
        const QString invalid = QStringLiteral("Enter valid decimal quantities for every batch.");
        QTest::newRow("rows match") << Stock << "b1:A1:4.5;b1:A2:8" << "";
        // 4 and 8 make 12, which is 0.5 short; the message gives the balance "12.500" without its
        // trailing zeros.
        QTest::newRow("rows short of the balance") << Stock << "b1:A1:4;b1:A2:8" << "Main shop: batch quantities must total 12.5 kg.";
        // 1.50000 is written with five places but counts as 1.5, and 1.5 and 11 make 12.5.
        QTest::newRow("trailing zeros do not count") << Stock << "b1:A1:1.50000;b1:A2:11" << "";
        // The two amounts add up to exactly 12.5, so only the limit of four places can refuse
        // them.
        QTest::newRow("five places") << Stock << "b1:A1:0.00001;b1:A2:12.49999" << places;
        QTest::newRow("zero") << Stock << "b1:A1:0;b1:A2:12.5" << places;
        // Both name and quantity are empty, and the message is the one for quantities, so the
        // number is read before the name is looked at.
        QTest::newRow("empty quantity before empty name") << Stock << "b1::" << invalid;
        QTest::newRow("infinity") << Stock << "b1:A1:inf" << invalid;
        // A name made of a space counts as no name; the total of 12.5 is right, so nothing else is
        // at fault.
        QTest::newRow("no name") << Stock << "b1: :12.5" << places;
        QTest::newRow("name too long") << Stock << QStringLiteral("b1:%1:12.5").arg(QString(101, QLatin1Char('N'))) << places;
        // 6 and 6.5 match the balance, which leaves the repeated name as the only problem.
        QTest::newRow("same name twice") << Stock << "b1:A1:6;b1:A1:6.5" << "Batch names must be unique within each branch.";
        QTest::newRow("case makes names differ") << Stock << "b1:A1:6;b1:a1:6.5" << "";
        // Main shop's 12.5 fits, so the check goes on to the next branch, where 1 is set against a
        // balance of zero.
        QTest::newRow("a batch where there is no stock") << Stock << "b1:A1:12.5;b2:A1:1" << "Airport: batch quantities must total 0 kg.";
        QTest::newRow("exact decimals")
            << R"([{"branch": "b1", "branch_label": "Main shop", "quantity": "5.000"}])" << "b1:A:2.5;b1:B:2.5" << "";
        QTest::newRow("negative stock, whatever the rows")
            << R"([{"branch": "b1", "branch_label": "Main shop", "quantity": "-3"}])" << "b1:A1:1" << "Resolve negative stock before enabling batches.";
        // No rows are entered, yet the set-up is refused: the balances themselves have to be
        // readable numbers.
        QTest::newRow("balance that is no number")
            << R"([{"branch": "b1", "branch_label": "Main shop", "quantity": "n/a"}])" << "" << invalid;
    }
    void setUpChecksRowsInOrder()
    {
        QFETCH(QString, stock);
        QFETCH(QString, rows);
        QFETCH(QString, problem);
        auto model = setUp(Json{{"id", "p-1"}, {"name", "Beans"}, {"unit", "kg"}});
        // Until balances arrive there is nothing to compare the rows with, so validate() asks to
        // wait instead of passing an empty set-up.
        QCOMPARE(model->validate(), std::optional<QString>(QStringLiteral("Wait for stock balances to load.")));
        // Balances go in directly, without a request, so the item "p-1" need not exist on the
        // platform.
        model->applyStockRows(Json::parse(stock.toStdString()));
        fillRows(*model, rows);
        // validate() answers no value when all is well, which the table writes as an empty text.
        QCOMPARE(model->validate().value_or(QString()), problem);
    }

    void setUpPreparesRowsAndBuildsTheBody()
    {
        auto model = setUp(Json{{"id", "p-1"}, {"name", "Beans"}, {"unit", "kg"}});
        model->applyStockRows(Json::parse(Stock));
        // One row for the branch with stock, none for the empty one.
        QCOMPARE(model->rows().size(), 1);
        QCOMPARE(model->rows().first().branch, QStringLiteral("b1"));
        InitialBatchRow *row = model->row(model->rows().first().key);
        // The spaces around name and quantity are there to be trimmed by body(). The quantity is
        // otherwise sent as typed, "12.50" and not "12.5".
        row->batchNumber = QStringLiteral(" LOT-1 ");
        row->quantity = QStringLiteral(" 12.50 ");
        row->expiry = QDate(2027, 3, 1);
        row->quarantined = true;
        // This row stays blank to show that body() does not check anything: it writes empty texts
        // and a null expiry, and refusing such a row is left to validate().
        model->addRow(QStringLiteral("b1"));
        // Compared as text, so the order of the keys counts as well as their values.
        QCOMPARE(json::toText(model->body()),
                 QStringLiteral(R"([{"branch":"b1","batch_number":"LOT-1","quantity":"12.50","expires_on":"2027-03-01","quarantined":true},)"
                                R"({"branch":"b1","batch_number":"","quantity":"","expires_on":null,"quarantined":false}])"));
        // Without any stock record the set-up sends an empty list.
        auto empty = setUp(Json{{"id", "p-2"}});
        empty->applyStockRows(Json::array());
        // With no balances there is no total to meet, so having no rows is valid.
        QVERIFY(!empty->validate());
        QCOMPARE(json::toText(empty->body()), QStringLiteral("[]"));
    }

    void setUpOfTheLooseItemSplitsTenKilograms()
    {
        const Json grams = product([](const Json &p) { return json::textAt(p, "name") == QLatin1String("Loose Green Grams"); });
        QVERIFY(grams.is_object());
        QCOMPARE(json::textAt(grams, "unit"), QStringLiteral("kg"));
        auto model = setUp(grams);
        QCoro::waitFor(model->load());
        QVERIFY2(model->stockRows(), qPrintable(model->error().value_or(QString())));
        // Two branches have a stock record, but only one row is prepared, because only one of them
        // holds stock.
        QCOMPARE(model->stockRows()->size(), std::size_t(2));
        QCOMPARE(model->rows().size(), 1);
        const QString main = model->rows().first().branch;
        QCOMPARE(json::textAt(model->stockRows()->at(0), "branch_label"), QStringLiteral("Main Street"));
        // 4 and 5 make 9 against a balance of 10. Raising the last row to 6 below closes the gap,
        // and the same model is then saved.
        fillRows(*model, main + QStringLiteral(":GG-01:4;") + main + QStringLiteral(":GG-02:5"));
        QCOMPARE(model->validate(), std::optional<QString>(QStringLiteral("Main Street: batch quantities must total 10 kg.")));
        model->row(model->rows().last().key)->quantity = QStringLiteral("6");
        model->row(model->rows().last().key)->expiry = QDate::currentDate().addDays(30);

        // Cancelling the confirmation sends nothing.
        platform().clearRequests();
        auto cancelled = setUp(grams, false);
        cancelled->applyStockRows(*model->stockRows());
        QVERIFY(!QCoro::waitFor(cancelled->save()));
        QCOMPARE(platform().postedBodies(batch_stock::itemBatchesPath(json::textAt(grams, "id"))).size(), 0);

        QVERIFY(QCoro::waitFor(model->save()));
        // Asked of the platform and not of the model, so it shows that the set-up really was
        // stored.
        QVERIFY(json::at(call("GET", batch_stock::productPath(json::textAt(grams, "id"))).json, "batch_tracking") == Json(true));
        const Json made = batches(json::textAt(grams, "id"));
        QCOMPARE(made.size(), std::size_t(2));
        // The quantity entered as "6" comes back with three decimal places.
        QCOMPARE(json::textAt(made.at(1), "quantity"), QStringLiteral("6.000"));
        // Tracking is for good: a second set-up is refused.
        QCOMPARE(call("POST", batch_stock::itemBatchesPath(json::textAt(grams, "id")), Json::array()).status, 409);
    }

    void setUpAnswerLostIsSettledByTheTrackingFlag_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("tracking");
        // The platform stores the batches and only the answer is lost, so save() has to report
        // success although its request failed.
        QTest::newRow("saved, then the connection dropped") << "commit_then_drop" << true;
        QTest::newRow("never reached the platform") << "drop" << false;
    }
    void setUpAnswerLostIsSettledByTheTrackingFlag()
    {
        QFETCH(QString, fault);
        QFETCH(bool, tracking);
        // The first table row leaves its item tracked, so untracked() passes over it and the
        // second row works on another item with Sugar in its name.
        const Json item = product([](const Json &p) {
            return untracked(p) && json::textAt(p, "name") != QLatin1String("Loose Green Grams")
                   && json::textAt(p, "name").contains(QLatin1String("Sugar"));
        });
        QVERIFY(item.is_object());
        const QString id = json::textAt(item, "id");
        auto model = setUp(item);
        QCoro::waitFor(model->load());
        for (const InitialBatchRow &row : model->rows()) {
            InitialBatchRow *target = model->row(row.key);
            // Names need to be unique only within a branch, so a short piece of the branch id is
            // enough.
            target->batchNumber = QStringLiteral("OPEN-") + row.branch.left(4);
            for (const Json &stock : *model->stockRows()) {
                if (json::textAt(stock, "branch") == row.branch)
                    target->quantity = json::textAt(stock, "quantity");
            }
        }
        QVERIFY(!model->validate());
        // The fault is set for POST on this path alone, so the request that reads the tracking
        // flag afterwards still gets through.
        QVERIFY(platform().setFault(QStringLiteral("POST"), batch_stock::itemBatchesPath(id), fault));
        // The result follows what the platform did and not what the connection did: true when the
        // item turned out to be tracked, false when it did not.
        QCOMPARE(QCoro::waitFor(model->save()), tracking);
        platform().clearFaults();
        QVERIFY(!model->busy());
        if (!tracking) {
            QVERIFY2(model->error()->endsWith(QLatin1String("\nCheck the batch list before retrying if the connection was interrupted.")),
                     qPrintable(*model->error()));
            // The next attempt builds the body again and goes through.
            QVERIFY(QCoro::waitFor(model->save()));
        }
        QVERIFY(json::at(call("GET", batch_stock::productPath(id)).json, "batch_tracking") == Json(true));
    }

    // Each row has one thing wrong, and all of them end in the same message with nothing sent.
    void lossChecksRefuseWithoutSending_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("chosen");
        QTest::newRow("zero") << "0" << "Spilled" << true;
        QTest::newRow("negative") << "-1" << "Spilled" << true;
        QTest::newRow("letters") << "two" << "Spilled" << true;
        QTest::newRow("infinite") << "inf" << "Spilled" << true;
        // A quantity that is not a number has to be refused by name, as it is neither above nor
        // below zero in a comparison.
        QTest::newRow("not a number") << "nan" << "Spilled" << true;
        QTest::newRow("huge exponent") << "1e999999999" << "Spilled" << true;
        QTest::newRow("empty reason") << "0.5" << "  " << true;
        QTest::newRow("no batch") << "0.5" << "Spilled" << false;
    }
    void lossChecksRefuseWithoutSending()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, reason);
        QFETCH(bool, chosen);
        // Takes the first tracked item that has batches, whichever it is, since nothing is
        // deducted here. The tracking flag is tested first, so batches are requested only for
        // tracked items.
        const Json milk = product([this](const Json &p) { return json::at(p, "batch_tracking") == Json(true) && !batches(json::textAt(p, "id")).empty(); });
        auto model = desk(milk);
        QVERIFY(model->batches());
        if (chosen)
            model->chosenBatch = json::textAt(model->batches()->at(0), "id");
        model->lossQuantity = quantity;
        model->lossReason = reason;
        // Cleared after the desk has loaded, so the count of zero below speaks for waste() alone.
        platform().clearRequests();
        QCoro::waitFor(model->waste());
        QCOMPARE(model->error(), std::optional<QString>(QStringLiteral("Choose a batch, positive quantity and reason.")));
        // A loss refused before sending is not held, so the user can correct it and try again.
        QVERIFY(!model->holdsFrozenLoss());
        QCOMPARE(platform().requests().size(), std::size_t(0));
    }

    void frozenLossBlocksOtherActionsAndIsDeductedOnce()
    {
        // Relies on the earlier set-up having split this item into two batches of 4 and 6.
        const Json grams = product([](const Json &p) { return json::textAt(p, "name") == QLatin1String("Loose Green Grams"); });
        auto model = desk(grams);
        QVERIFY(model->tracking());
        QCOMPARE(model->batches()->size(), std::size_t(2));
        const QString batchId = json::textAt(model->batches()->at(0), "id");
        model->chosenBatch = batchId;
        model->lossQuantity = QStringLiteral(" 0.5 ");
        model->lossReason = QStringLiteral("Torn sack");
        const QString path = batch_stock::wastagePath(batchId);
        platform().clearRequests();
        // The platform deducts the loss but the answer never arrives, so the model cannot know
        // whether it counted.
        QVERIFY(platform().setFault(QStringLiteral("POST"), path, QStringLiteral("commit_then_drop")));
        QCoro::waitFor(model->waste());
        platform().clearFaults();
        // While the outcome is unknown the loss is held and the other actions are closed; only a
        // retry is offered.
        QVERIFY(model->holdsFrozenLoss());
        QVERIFY(!model->actionsOpen());
        QCOMPARE(model->lossButtonText(), QStringLiteral("Retry same loss"));
        QVERIFY2(model->error()->endsWith(QLatin1String("\nRetry preserves the same loss to prevent duplicate deductions.")),
                 qPrintable(*model->error()));
        // Whatever is typed or chosen now, the retry sends the held loss.
        model->lossQuantity = QStringLiteral("3");
        model->chosenBatch = json::textAt(model->batches()->at(1), "id");
        // The retry gets its answer, which releases the held loss and empties the fields,
        // including the "3" typed in between.
        QCoro::waitFor(model->waste());
        QVERIFY(!model->holdsFrozenLoss());
        QVERIFY(!model->error());
        QVERIFY(model->lossQuantity.isEmpty() && model->lossReason.isEmpty());
        const QStringList bodies = platform().postedBodies(path);
        QVERIFY(bodies.size() >= 2);
        // Every attempt has to carry the same text, operation id included, or the platform could
        // take the retry for a second loss.
        for (const QString &body : bodies)
            QCOMPARE(body, bodies.first());
        // The quantity " 0.5 " is sent trimmed. The operation id differs from run to run, so only
        // the text up to it is compared.
        QVERIFY(bodies.at(0).startsWith(QLatin1String("{\"quantity\":\"0.5\",\"reason\":\"Torn sack\",\"operation_id\":\"")));
        // 4.000 less 0.5 is 3.500; a loss counted twice would leave 3.000. The branch balance
        // falls likewise from 10 to 9.500.
        QCOMPARE(json::textAt(batches(json::textAt(grams, "id")).at(0), "quantity"), QStringLiteral("3.500"));
        QCOMPARE(balance(json::textAt(grams, "id"), QStringLiteral("Main Street")), QStringLiteral("9.500"));
    }

    void holdEchoesTheChangeTimeAndKeepsItsRequest()
    {
        const Json grams = product([](const Json &p) { return json::textAt(p, "name") == QLatin1String("Loose Green Grams"); });
        auto model = desk(grams);
        // A copy of the second batch as loaded. Its change time goes into the hold request, so the
        // platform can tell whether the batch has changed since.
        const Json seen = model->batches()->at(1);
        QVERIFY(!json::textAt(seen, "updated_at").isEmpty());
        auto hold = std::make_shared<BatchHoldState>(seen);
        QVERIFY(hold->holding());
        QCOMPARE(hold->confirmLabel(), QStringLiteral("Hold batch"));
        platform().clearRequests();
        // Without a reason nothing is frozen or sent, so the same state can still be filled in and
        // confirmed.
        QVERIFY(!QCoro::waitFor(hold->confirm(api())));
        QCOMPARE(hold->write()->error(), std::optional<QString>(QStringLiteral("Enter a reason.")));
        QVERIFY(!hold->write()->frozen());
        QCOMPARE(platform().requests().size(), std::size_t(0));

        // Someone else changes the batch meanwhile: the platform refuses, the request stays.
        const QString path = batch_stock::quarantinePath(json::textAt(seen, "id"));
        // The batch was not held before and is not held after, but the write still moves its
        // change time on, which makes the copy in "seen" out of date.
        QCOMPARE(call("POST", path, Json{{"quarantined", false}, {"reason", "Checked"}, {"expected_updated_at", seen.at("updated_at")},
                                         {"operation_id", "other-hand"}})
                     .status,
                 200);
        hold->reason = QStringLiteral(" Smell check ");
        // This time the request is sent and refused for its old change time. It stays frozen, so
        // confirming again can only repeat it.
        QVERIFY(!QCoro::waitFor(hold->confirm(api())));
        QVERIFY(hold->write()->frozen());
        QCOMPARE(hold->confirmLabel(), QStringLiteral("Retry same change"));
        QVERIFY2(hold->write()->error()->endsWith(QLatin1String("\nClose and refresh if this batch changed. Retry keeps the same request.")),
                 qPrintable(*hold->write()->error()));
        QVERIFY(!QCoro::waitFor(hold->confirm(api())));
        QStringList bodies = platform().postedBodies(path);
        // Three posts reached this path: the other hand's change, the first confirmation and its
        // retry. The last two have to be identical.
        QCOMPARE(bodies.size(), 3);
        QCOMPARE(bodies.at(2), bodies.at(1));
        QVERIFY(bodies.at(1).contains(QStringLiteral("\"expected_updated_at\":\"%1\"").arg(json::textAt(seen, "updated_at"))));

        // Closed and loaded again, the next hold echoes the new change time and goes through.
        QCoro::waitFor(model->load());
        const Json fresh = model->batches()->at(1);
        // A state that was refused is not repaired; a new one is made from the reloaded batch and
        // so carries the current change time.
        auto again = std::make_shared<BatchHoldState>(fresh);
        again->reason = QStringLiteral("Smell check");
        QVERIFY(QCoro::waitFor(again->confirm(api())));
        // The new state has a client id of its own, which sets it apart from a retry of the
        // refused request.
        QVERIFY(again->write()->clientId() != hold->write()->clientId());
        QVERIFY(json::at(batches(json::textAt(grams, "id")).at(1), "quarantined") == Json(true));
        // A held batch offers the release, which sends quarantined false.
        QCoro::waitFor(model->load());
        // The same type serves both directions: holding() is false for a batch that is already
        // held, so the request releases it.
        BatchHoldState release(model->batches()->at(1));
        QVERIFY(!release.holding());
        release.reason = QStringLiteral("Passed");
        QVERIFY(json::at(release.body(), "quarantined") == Json(false));
    }

    void reconciliationMovesStockBetweenBatches()
    {
        const Json grams = product([](const Json &p) { return json::textAt(p, "name") == QLatin1String("Loose Green Grams"); });
        auto model = desk(grams);
        BatchReconcileState counts(json::textAt(grams, "id"), *model->batches());
        // The counts start from the stored quantities, in the order of the batches: 3.500 left
        // after the loss, and 6.000 untouched.
        QCOMPARE(counts.counts, (QList<QString>{QStringLiteral("3.500"), QStringLiteral("6.000")}));
        counts.reason = QStringLiteral("Recount");
        // A reason is already given, so each of these counts is refused on its own account. Zero
        // is allowed, as the next step shows.
        for (const QString &wrong : {QStringLiteral("-1"), QString(), QStringLiteral("inf")}) {
            counts.counts[0] = wrong;
            QVERIFY(!QCoro::waitFor(counts.confirm(api())));
            QCOMPARE(counts.write()->error(), std::optional<QString>(QStringLiteral("Enter nonnegative counts and a reason.")));
            QVERIFY(!counts.write()->frozen());
        }
        // 0 and 9.5 make 9.5, the same as 3.5 and 6, so stock moves between batches while the
        // branch total stays as it was.
        counts.counts[0] = QStringLiteral("0");
        counts.counts[1] = QStringLiteral(" 9.5 ");
        QVERIFY(QCoro::waitFor(counts.confirm(api())));
        const Json now = batches(json::textAt(grams, "id"));
        QCOMPARE(json::textAt(now.at(0), "quantity"), QStringLiteral("0.000"));
        QCOMPARE(json::textAt(now.at(1), "quantity"), QStringLiteral("9.500"));
        QCOMPARE(balance(json::textAt(grams, "id"), QStringLiteral("Main Street")), QStringLiteral("9.500"));
        // Counts that change a branch's total are refused by the platform, and kept for a retry.
        BatchReconcileState wrong(json::textAt(grams, "id"), now);
        // 1 and 9.5 make 10.5 against a branch balance of 9.5. The counts are fine in themselves,
        // so only the platform can refuse them.
        wrong.counts[0] = QStringLiteral("1");
        wrong.reason = QStringLiteral("Typo");
        QVERIFY(!QCoro::waitFor(wrong.confirm(api())));
        // Unlike the wrong counts above, these were sent, so they are frozen and a retry repeats
        // them.
        QVERIFY(wrong.write()->frozen());
        QCOMPARE(wrong.confirmLabel(), QStringLiteral("Retry same allocation"));
        QVERIFY(wrong.write()->error()->endsWith(QLatin1String("\nRetry keeps these submitted counts.")));
    }
};

// Gives the tests an application object without a GUI; the waitFor calls need one for their event
// loop.
QTEST_GUILESS_MAIN(BatchModelsTest)
#include "tst_batch_models.moc"
