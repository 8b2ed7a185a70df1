/*
 * Divides an item's stock into batches and keeps their quantities in step with the branch
 * balances. Each handler resolves the caller's scope, finds the item or batch within that
 * business, checks the input and only then writes. The first allocation switches on the product's
 * batch_tracking, which reconciling requires. That allocation runs in a transaction opened by
 * itemBatches(), while the other writes run inside desk_rules::writeOnce under their operation_id.
 * Later changes to a batch go through store(), which gives it a new change time and revision that
 * quarantine() relies on to spot stale requests.
 */
#include "platform/catalogue/batch_endpoints.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUuid>

#include "common/http_error.h"
#include "platform/catalogue/stock_quantity.h"
#include "platform/rentals/desk_rules.h"

using desk_rules::s;

namespace {

const QString BatchKind = QString::fromLatin1(BatchEndpoints::Kind);

bool isTrue(const Json &record, const char *key)
{
    // Only JSON true counts: a missing key, null, 1 or "true" all read as false.
    return record.value(key, Json(false)) == Json(true);
}

QString productName(const Json &product)
{
    const QString display = json_value::stringAt(product, "display_name");
    return display.isEmpty() ? json_value::stringAt(product, "name") : display;
}

// The batch as the batch desks read it: the branch's name also under "branch__name", and the
// hold flag and change time of batches received before either was kept.
Json shown(Json batch)
{
    if (!batch.contains("branch__name"))
        batch["branch__name"] = batch.value("branch_name", Json());
    if (!batch.contains("quarantined"))
        batch["quarantined"] = false;
    // An explicit null lets quarantine() compare such a batch with an expected_updated_at of null.
    if (!batch.contains("updated_at"))
        batch["updated_at"] = nullptr;
    return batch;
}

SaleAmount quantityAt(const Json &record)
{
    // A missing or unreadable quantity counts as zero, so sums and comparisons need no special
    // case.
    return SaleAmount::from(record.value("quantity", Json("0"))).value_or(SaleAmount());
}

}  // namespace

BatchEndpoints::BatchEndpoints(DeskContext context) : m_desk(std::move(context)) {}

// The {id} is a product in the first two paths and a batch in the last two. The handlers capture
// this, so the object must live as long as the router can call them.
void BatchEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/items/{id}/batches/"),
               [this](const HttpRequest &request) { return itemBatches(request); });
    router.add({"POST"}, QStringLiteral("/api/industry/items/{id}/batches/reconcile/"),
               [this](const HttpRequest &request) { return reconcile(request); });
    router.add({"POST"}, QStringLiteral("/api/industry/batches/{id}/quarantine/"),
               [this](const HttpRequest &request) { return quarantine(request); });
    router.add({"POST"}, QStringLiteral("/api/industry/batches/{id}/wastage/"),
               [this](const HttpRequest &request) { return wastage(request); });
}

Json BatchEndpoints::item(const RequestScope &scope, const QString &id) const
{
    // The lookup is limited to the caller's business, so another business's id answers 404 like an
    // unknown one.
    const std::optional<Json> product = m_desk.records.find(scope.business, QStringLiteral("products"), id);
    if (!product)
        throw HttpError::notFound();
    if (json_value::stringAt(*product, "item_kind") == QLatin1String("service"))
        desk_rules::refuseDetail(400, QStringLiteral("Services hold no stock and have no batches."));
    return *product;
}

Json BatchEndpoints::batch(const RequestScope &scope, const QString &id) const
{
    const std::optional<Json> found = m_desk.records.find(scope.business, BatchKind, id);
    if (!found)
        throw HttpError::notFound();
    return *found;
}

QList<Json> BatchEndpoints::batchesOf(const RequestScope &scope, const QString &product) const
{
    // Asks for the full list, since reconcile() compares the number of counts with the number of
    // batches returned here.
    return m_desk.records.list(scope.business, BatchKind, {{QStringLiteral("product"), product}}, 0, -1);
}

QString BatchEndpoints::changeTime(const Json &batch) const
{
    QDateTime now = m_desk.server.clock().now().toUTC();
    const QDateTime last = QDateTime::fromString(json_value::stringAt(batch, "updated_at"), Qt::ISODateWithMs);
    // Steps past the last change when the clock has not moved on: with a last change at
    // 10:00:00.500 and a clock at or before that, the result is 10:00:00.501. Without this, two
    // changes in the same millisecond would carry equal times and quarantine() could not tell them
    // apart. A null or unreadable last time is invalid, so the clock's time is used.
    if (last.isValid() && now <= last)
        now = last.addMSecs(1);
    return now.toString(Qt::ISODateWithMs);
}

// Writes the whole record back, so the batch passed in must be complete. It is changed in place,
// which lets callers return it with its new time and revision.
void BatchEndpoints::store(const RequestScope &scope, Json &batch) const
{
    batch["updated_at"] = s(changeTime(batch));
    // A record without a revision counts as 0 and becomes 1.
    batch["revision"] = batch.value("revision", 0LL) + 1;
    m_desk.records.replace(scope.business, BatchKind, json_value::stringAt(batch, "id"), batch);
}

HttpReply BatchEndpoints::itemBatches(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json product = item(scope, request.param(QStringLiteral("id")));
    if (request.method() == "POST") {
        desk_rules::requireAdministrator(scope);
        const Json body = request.jsonBody();
        // Setting up inserts several batches and changes the product. A refusal leaves by
        // exception before commit(), so these writes take effect together or not at all.
        SqliteTransaction transaction(m_desk.db);
        HttpReply reply = setUp(scope, product, body);
        transaction.commit();
        return reply;
    }
    QList<Json> batches;
    for (Json &batch : batchesOf(scope, json_value::stringAt(product, "id")))
        batches.append(shown(std::move(batch)));
    return m_desk.page(std::move(batches), request);
}

// Works in three passes: check each row and build its batch in memory, compare the branch totals
// with the stock, then write. It opens no transaction of its own, so the caller must hold one.
HttpReply BatchEndpoints::setUp(const RequestScope &scope, const Json &product, const Json &body)
{
    const QString productId = json_value::stringAt(product, "id");
    if (isTrue(product, "batch_tracking"))
        desk_rules::refuseDetail(409, QStringLiteral("Batch tracking is already on for this item."));
    // An empty list is valid when no branch has a balance other than zero; it then just turns
    // tracking on.
    if (!body.is_array())
        desk_rules::refuseDetail(400, QStringLiteral("Send the batches as a list."));

    const QString unit = json_value::stringAt(product, "unit");
    QHash<QString, SaleAmount> totals;
    QSet<QPair<QString, QString>> seen;
    QList<Json> made;
    const QDate first(1900, 1, 1);
    const QDate last(2200, 1, 1);
    // Counts from 1, so that messages name the row as a person would: the first is "Batch 1".
    int number = 0;
    for (const Json &row : body) {
        ++number;
        const QString where = QStringLiteral("Batch %1: ").arg(number);
        if (!row.is_object())
            desk_rules::refuse("batches", where + QStringLiteral("expected an object."));
        const Json branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), row,
                                                      "branch");
        const QString branchId = json_value::stringAt(branch, "id");
        const QString name = desk_rules::trimmedAt(row, "batch_number");
        if (name.isEmpty() || name.size() > 100)
            desk_rules::refuse("batch_number", where + QStringLiteral("give a batch number of 1 to 100 characters."));
        const std::optional<SaleAmount> quantity = stock_quantity::read(row.value("quantity", Json()));
        // Zero is refused as well as negatives, so each new batch holds something. 0.0001 is
        // accepted, 0.00001 is not.
        if (!quantity || quantity->sign() <= 0 || stock_quantity::places(*quantity) > 4)
            desk_rules::refuse("quantity", where + QStringLiteral("enter a quantity above zero with at most 4 decimal places."));
        const Json expiry = row.value("expires_on", Json());
        // No expiry date, whether left out or null, is allowed and stored as null.
        if (!expiry.is_null()) {
            const QDate date = QDate::fromString(json_value::text(expiry), Qt::ISODate);
            // The string test matters because the date was read from a text form of the value,
            // whatever its JSON type. Both end dates are themselves accepted.
            if (!expiry.is_string() || !date.isValid() || date < first || date > last)
                desk_rules::refuse("expires_on", where + QStringLiteral("enter a date from 1900-01-01 to 2200-01-01."));
        }
        const bool held = desk_rules::flag(row, "quarantined");
        // A batch number must be unique per branch, not per item: "A1" may appear once in each of
        // two branches. The comparison is exact, so "a1" is a different number.
        if (seen.contains({branchId, name}))
            desk_rules::refuse("batch_number", where + QStringLiteral("batch %1 is already listed for %2.")
                                                           .arg(name, json_value::stringAt(branch, "name")));
        seen.insert({branchId, name});
        // A branch's first row starts from a default amount, which counts as zero.
        totals[branchId] += *quantity;

        Json batch = Json::object();
        batch["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
        batch["product"] = s(productId);
        batch["product_name"] = s(productName(product));
        batch["branch"] = s(branchId);
        batch["branch_name"] = branch.value("name", Json());
        batch["branch__name"] = branch.value("name", Json());
        batch["batch_number"] = s(name);
        batch["expires_on"] = expiry;
        batch["quantity"] = s(stock_quantity::stored(*quantity));
        batch["quarantined"] = held;
        // Placeholders until the checks below have passed; the insert loop sets the real time and
        // revision 1.
        batch["updated_at"] = nullptr;
        batch["revision"] = 0;
        made.append(std::move(batch));
    }

    // Every branch that holds stock of the item must be accounted for, and no batch may be made
    // where there is none.
    QSet<QString> balanced;
    for (const Json &stock :
         m_desk.records.list(scope.business, QStringLiteral("stock"), {{QStringLiteral("product"), productId}}, 0, -1)) {
        const QString branchId = json_value::text(stock.value("branch", Json()));
        const SaleAmount balance = quantityAt(stock);
        const QString label = json_value::stringAt(stock, "branch_name");
        // Checked ahead of the total, because quantities above zero could never add up to a
        // negative balance and the message about totals would mislead.
        if (balance.sign() < 0)
            desk_rules::refuse("batches", label + QStringLiteral(": resolve negative stock before enabling batches."));
        // With a balance of 10, batches of 6 and 4 pass, while 6 and 3.5 are refused. A branch
        // with stock but no rows in the request has a total of zero, so it passes only at a zero
        // balance.
        if (!(totals.value(branchId) == balance))
            desk_rules::refuse("batches", label + QStringLiteral(": batch quantities must total ") + balance.text()
                                              + QLatin1Char(' ') + unit + QLatin1Char('.'));
        balanced.insert(branchId);
    }
    // The loop above visits only branches that have a stock record. This one catches batches
    // listed for a branch without such a record, which would otherwise go unnoticed.
    for (auto total = totals.cbegin(); total != totals.cend(); ++total) {
        if (!balanced.contains(total.key()))
            desk_rules::refuse("batches", QStringLiteral("A branch without stock of this item needs no batches."));
    }

    Json stored = Json::array();
    for (Json &batch : made) {
        // updated_at is still null here, so this is simply the clock's current time.
        batch["updated_at"] = s(changeTime(batch));
        batch["revision"] = 1;
        m_desk.records.insert(scope.business, BatchKind, json_value::stringAt(batch, "id"), batch);
        stored.push_back(batch);
    }
    // Marking the product in the same transaction as the inserts keeps tracking and batches
    // together, and it is what makes a second set-up answer 409.
    Json changed = product;
    changed["batch_tracking"] = true;
    changed["revision"] = changed.value("revision", 0LL) + 1;
    m_desk.records.replace(scope.business, QStringLiteral("products"), productId, changed);
    return HttpReply::json(201, Json{{"product", s(productId)}, {"batch_tracking", true}, {"batches", stored}});
}

HttpReply BatchEndpoints::reconcile(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    const Json product = item(scope, request.param(QStringLiteral("id")));
    const Json body = request.jsonObjectBody();
    // The role, the item and the body's shape are checked before this point. The checks inside
    // belong to the operation itself and refuse by exception, ahead of the first store().
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        const QString productId = json_value::stringAt(product, "id");
        if (!isTrue(product, "batch_tracking"))
            desk_rules::refuseDetail(400, QStringLiteral("This item is not batch-tracked."));
        const QString reason = desk_rules::trimmedAt(body, "reason");
        if (reason.isEmpty())
            desk_rules::refuse("reason", QString::fromLatin1(error_texts::required));
        const Json counts = body.value("counts", Json());
        if (!counts.is_array())
            desk_rules::refuse("counts", QStringLiteral("Send one count for every batch."));

        QList<Json> batches = batchesOf(scope, productId);
        // Lets each count be matched to a batch of this item by id.
        QHash<QString, qsizetype> place;
        for (qsizetype i = 0; i < batches.size(); ++i)
            place.insert(json_value::stringAt(batches.at(i), "id"), i);
        QHash<QString, SaleAmount> counted;
        for (const Json &count : counts) {
            // A count that is not an object gets an empty lot, which then fails as an unknown
            // batch.
            const QString lot = count.is_object() ? desk_rules::textAt(count, "lot") : QString();
            if (!place.contains(lot) || counted.contains(lot))
                desk_rules::refuse("counts", QStringLiteral("Every batch of the item must be counted exactly once."));
            const std::optional<SaleAmount> quantity = stock_quantity::read(count.value("quantity", Json()));
            // Unlike at set-up, zero is allowed: a batch found empty keeps its record.
            if (!quantity || quantity->sign() < 0)
                desk_rules::refuse("counts", QStringLiteral("Counts must be numbers of zero or more."));
            counted.insert(lot, *quantity);
        }
        // Known lots, no repeats and equal sizes together prove one count per batch. For batches A
        // and B, counting A twice fails inside the loop, and counting only A fails here with 1
        // against 2.
        if (counted.size() != batches.size())
            desk_rules::refuse("counts", QStringLiteral("Every batch of the item must be counted exactly once."));

        // Totals are kept per branch because a recount may shift quantity between batches of one
        // branch, but not between branches or out of stock. Batches of 6 and 4 may become 7 and 3;
        // 7 and 4 make 11 and are refused. The stock records therefore need no change.
        QHash<QString, SaleAmount> before;
        QHash<QString, SaleAmount> after;
        QHash<QString, QString> names;
        for (const Json &batch : std::as_const(batches)) {
            const QString branch = json_value::text(batch.value("branch", Json()));
            before[branch] += quantityAt(batch);
            after[branch] += counted.value(json_value::stringAt(batch, "id"));
            names.insert(branch, json_value::stringAt(batch, "branch_name"));
        }
        for (auto total = after.cbegin(); total != after.cend(); ++total) {
            if (!(total.value() == before.value(total.key())))
                desk_rules::refuse("counts", names.value(total.key()) + QStringLiteral(": batch quantities must total ")
                                                 + before.value(total.key()).text() + QLatin1Char(' ')
                                                 + json_value::stringAt(product, "unit") + QLatin1Char('.'));
        }
        Json changed = Json::array();
        for (Json &batch : batches) {
            const SaleAmount quantity = counted.value(json_value::stringAt(batch, "id"));
            // A batch counted at its present quantity is not stored, so its updated_at stays valid
            // for someone about to quarantine it. It still appears in the answer.
            if (!(quantity == quantityAt(batch))) {
                batch["quantity"] = s(stock_quantity::stored(quantity));
                store(scope, batch);
            }
            changed.push_back(shown(batch));
        }
        return Json{{"operation_id", body.value("operation_id", Json())}, {"reason", s(reason)}, {"batches", changed}};
    });
}

HttpReply BatchEndpoints::quarantine(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    const QString id = request.param(QStringLiteral("id"));
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        // The filled-in fields matter twice here: updated_at is compared below, and the completed
        // record is what gets stored.
        Json found = shown(batch(scope, id));
        const bool held = desk_rules::flag(body, "quarantined");
        const QString reason = desk_rules::trimmedAt(body, "reason");
        if (reason.isEmpty())
            desk_rules::refuse("reason", QString::fromLatin1(error_texts::required));
        if (reason.size() > 500)
            desk_rules::refuse("reason", QStringLiteral("Ensure this field has no more than 500 characters."));
        // Guards against acting on an outdated view. The values are compared as JSON, not as
        // times, so the client must send back updated_at exactly as it received it. A missing
        // expected value counts as null and matches only a batch with no change time.
        if (body.value("expected_updated_at", Json()) != found.value("updated_at", Json()))
            desk_rules::refuseDetail(409, QStringLiteral("This batch changed since it was loaded. Refresh and try again."));
        found["quarantined"] = held;
        // Replaced on release too, so it holds the reason for the latest change in either
        // direction.
        found["hold_reason"] = s(reason);
        store(scope, found);
        return found;
    });
}

HttpReply BatchEndpoints::wastage(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    const Json body = request.jsonObjectBody();
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        Json found = shown(batch(scope, id));
        const std::optional<SaleAmount> quantity = stock_quantity::read(body.value("quantity", Json()));
        if (!quantity || quantity->sign() <= 0)
            desk_rules::refuse("quantity", QStringLiteral("Enter a quantity above zero."));
        const QString reason = desk_rules::trimmedAt(body, "reason");
        if (reason.isEmpty())
            desk_rules::refuse("reason", QString::fromLatin1(error_texts::required));
        const SaleAmount held = quantityAt(found);
        // Writing off the full quantity is allowed and leaves a batch of zero: from 5, a loss of 5
        // passes and 5.5 is refused.
        if (held < *quantity)
            desk_rules::refuse("quantity", QStringLiteral("The batch holds only %1.").arg(held.text()));
        found["quantity"] = s(stock_quantity::stored(held - *quantity));
        store(scope, found);

        const QString product = json_value::text(found.value("product", Json()));
        const QString branch = json_value::text(found.value("branch", Json()));
        // The batch's own product and branch pick the balance to lower, so nothing in the request
        // can point to a different one.
        const QList<Json> rows = m_desk.records.list(
            scope.business, QStringLiteral("stock"),
            {{QStringLiteral("product"), product}, {QStringLiteral("branch"), branch}}, 0, 1);
        if (!rows.isEmpty()) {
            Json stock = rows.first();
            // Takes the same loss off the branch balance, so the batches still add up to it: a
            // loss of 2 from a batch of 5 in a stock of 12 leaves 3 and 10.
            stock["quantity"] = s(stock_quantity::stored(quantityAt(stock) - *quantity));
            stock["revision"] = stock.value("revision", 0LL) + 1;
            m_desk.records.replace(scope.business, QStringLiteral("stock"), json_value::stringAt(stock, "id"), stock);
        }
        // The answer carries a fresh id and the batch as stored, with its new updated_at for the
        // next request.
        return Json{{"id", s(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                    {"operation_id", body.value("operation_id", Json())},
                    {"batch", found},
                    {"quantity", s(quantity->text())},
                    {"reason", s(reason)}};
    });
}
