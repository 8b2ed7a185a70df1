/*
 * Moves stock between branches in two steps, with a stored transfer record carrying the state
 * between requests. create() checks the posted lines and saves a draft without touching stock.
 * act() loads that record, lets its status decide whether the action is allowed, has StockLedger
 * change quantities and serial units, then saves the new status and an audit entry. Dispatch
 * writes the unit cost onto each line, and receive reads it back from there, so the lines are the
 * link between the two steps.
 */
#pragma GCC diagnostic ignored "-Wrestrict"

#include "transfer_endpoints.h"

#include <QSet>
#include <QUuid>

#include "audit_log.h"
#include "common/error_texts.h"
#include "records_write.h"
#include "platform/sale_amount.h"
#include "stock_ledger.h"

using records_write::s;

namespace {

// Just the JSON boolean true counts; a missing key, null, the number 1 or the text "true" gives
// false.
bool isTrue(const Json &record, const char *key)
{
    return record.value(key, Json(false)) == Json(true);
}

}  // namespace

void TransferEndpoints::install(HttpRouter &router)
{
    // The handlers hold this object's pointer, so it must live as long as the router can call
    // them.
    router.add({"POST"}, QStringLiteral("/api/transfers/"), [this](const HttpRequest &request) { return create(request); });
    // act() treats whatever is not dispatch or cancel as receive, so this list must keep other
    // action names out. A new action needs both an entry here and its own branch there.
    const RouteCheck actions = [](const QHash<QString, QString> &params) {
        const QString action = params.value(QStringLiteral("action"));
        return action == QLatin1String("dispatch") || action == QLatin1String("cancel")
               || action == QLatin1String("receive");
    };
    router.add({"POST"}, QStringLiteral("/api/transfers/{id}/{action}/"),
               [this](const HttpRequest &request) { return act(request); }, actions);
}

HttpReply TransferEndpoints::create(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        StockLedger ledger(m_context.records, scope.business);
        const Json source = ledger.branch(records_write::text(body, "source"), "source");
        const Json destination = ledger.branch(records_write::text(body, "destination"), "destination");
        // The ids are compared as stored in the two records found, not as posted.
        if (source.at("id") == destination.at("id"))
            throw records_write::fieldRefusal("destination", QStringLiteral("Choose two different branches."));
        const Json posted = body.value("lines", Json());
        if (!posted.is_array() || posted.empty())
            throw records_write::fieldRefusal("lines", QStringLiteral("A transfer needs at least one line."));
        Json lines = Json::array();
        QSet<QString> products;
        for (const Json &entry : posted) {
            const Json product = ledger.product(records_write::text(entry, "product"), "lines");
            const QString productId = json_value::stringAt(product, "id");
            // One row per product keeps the serial check sound: checkSerialsAvailable() sees one
            // line at a time and would not notice a unit listed on two lines.
            if (products.contains(productId))
                throw records_write::fieldRefusal("lines", QStringLiteral("Use one row per product."));
            products.insert(productId);
            Json errors = Json::object();
            const SaleAmount quantity = StockLedger::amount(entry, "quantity", errors, true);
            // The amount's own error text is replaced by one under "lines", the field this form
            // reports line problems on.
            if (!errors.empty())
                throw records_write::fieldRefusal("lines", QStringLiteral("Every line needs a quantity greater than zero."));
            Json line = Json::object();
            line["product"] = s(productId);
            line["product_name"] = product.value("display_name", product.value("name", Json()));
            line["quantity"] = s(quantity.text());
            if (isTrue(product, "serial_tracking")) {
                const Json units = entry.value("serials", Json::array());
                // A quantity of 2 needs exactly two units. 1.5 is refused whatever is listed,
                // since a serial unit cannot be split.
                if (!quantity.isWhole() || SaleAmount(qint64(units.size())) != quantity)
                    throw records_write::fieldRefusal("lines", QStringLiteral("Choose one serial unit per transferred unit."));
                ledger.checkSerialsAvailable(productId, json_value::stringAt(source, "id"), units);
                // Serials are stored just for products with serial tracking; dispatch and receive
                // test for this key to decide whether units must move. Serials posted for other
                // products are dropped.
                line["serials"] = units;
            }
            lines.push_back(std::move(line));
        }
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Json record = Json::object();
        record["id"] = s(id);
        // A draft reserves nothing: quantities are first checked and lowered at dispatch, so a
        // draft may ask for more than the branch holds.
        record["status"] = "draft";
        record["source"] = source.at("id");
        record["source_name"] = source.value("name", Json());
        record["destination"] = destination.at("id");
        record["destination_name"] = destination.value("name", Json());
        record["lines"] = std::move(lines);
        record["created_at"] = s(m_context.clock.nowText());
        record["revision"] = 1;
        m_context.records.insert(scope.business, QStringLiteral("transfers"), id, record);
        audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("transfer_created"),
                       audit_log::details(), m_context.clock.nowText());
        return HttpReply::json(201, record);
    });
}

HttpReply TransferEndpoints::act(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    const QString action = request.param(QStringLiteral("action"));
    const Json body = request.jsonObjectBody();
    // The record is read after the transaction is opened, so the status check and the writes
    // belong together. A refusal thrown below leaves before commit() is reached, even when earlier
    // lines have already been released.
    SqliteTransaction transaction(m_context.db);
    Json record = records_write::existing(m_context, scope, QStringLiteral("transfers"), id);
    const QString status = json_value::stringAt(record, "status");
    StockLedger ledger(m_context.records, scope.business);
    // Taken once, so the time on the transfer and the time in the audit entry agree.
    const QString now = m_context.clock.nowText();
    QString auditAction;
    QString reason;
    if (action == QLatin1String("dispatch")) {
        // This also stops a repeated dispatch from taking the stock twice: the second request
        // finds in_transit and gets 409.
        if (status != QLatin1String("draft"))
            throw records_write::conflict(QStringLiteral("Only draft transfers can be dispatched."));
        const QString source = json_value::stringAt(record, "source");
        Json lines = Json::array();
        for (Json line : record.value("lines", Json::array())) {
            const QString product = json_value::stringAt(line, "product");
            const std::optional<Json> row = ledger.row(product, source);
            // The source's average cost is fixed on the line now, because deliveries before the
            // receipt may change it. Without a row the cost is 0, but release() then refuses the
            // dispatch anyway.
            line["unit_cost"] = row ? row->value("average_cost", Json("0")) : Json("0");
            // The quantity is unwrapped without a check, relying on create() having stored a
            // readable amount.
            ledger.release(product, source, *SaleAmount::from(line.at("quantity")));
            if (line.contains("serials")) {
                // Checked again because a unit may have been sold or moved since the draft was
                // saved. Once in_transit, it fails this check for other transfers.
                ledger.checkSerialsAvailable(product, source, line.at("serials"));
                ledger.setSerialStatus(line.at("serials"), QStringLiteral("in_transit"));
            }
            lines.push_back(std::move(line));
        }
        record["lines"] = std::move(lines);
        record["status"] = "in_transit";
        record["dispatched_at"] = s(now);
        auditAction = QStringLiteral("transfer_dispatch");
    } else if (action == QLatin1String("cancel")) {
        if (status != QLatin1String("draft"))
            throw records_write::conflict(QStringLiteral("Only drafts can be cancelled."));
        reason = records_write::text(body, "reason");
        if (reason.isEmpty())
            throw records_write::fieldRefusal("reason", QStringLiteral("Enter a cancellation reason."));
        record["status"] = "cancelled";
        record["cancel_reason"] = s(reason);
        record["cancelled_at"] = s(now);
        auditAction = QStringLiteral("transfer_cancelled");
    } else {
        if (status != QLatin1String("in_transit"))
            throw records_write::conflict(QStringLiteral("Only transfers on the way can be received."));
        // The destination is looked up again, as it may be gone since the draft was saved, and the
        // stock row and units need its current name.
        const Json destination = ledger.branch(json_value::stringAt(record, "destination"), "destination");
        for (const Json &line : record.value("lines", Json::array())) {
            const std::optional<Json> product =
                m_context.records.find(scope.business, QStringLiteral("products"), json_value::stringAt(line, "product"));
            if (!product)
                continue;
            // Adding 10 units dispatched at 4.00 to 10 held at 2.00 brings the destination's
            // average to 3.00.
            ledger.receive(*product, destination, *SaleAmount::from(line.at("quantity")),
                           SaleAmount::from(line.value("unit_cost", Json("0"))).value_or(SaleAmount()));
            if (line.contains("serials"))
                ledger.moveSerials(line.at("serials"), destination, QStringLiteral("available"));
        }
        record["status"] = "received";
        record["received_at"] = s(now);
        auditAction = QStringLiteral("transfer_receive");
    }
    record["revision"] = record.value("revision", 0LL) + 1;
    m_context.records.replace(scope.business, QStringLiteral("transfers"), id, record);
    // The reason is empty except for a cancellation.
    audit_log::add(m_context.records, scope.business, scope.actor, auditAction, audit_log::details(reason), now);
    transaction.commit();
    return HttpReply::json(200, record);
}
