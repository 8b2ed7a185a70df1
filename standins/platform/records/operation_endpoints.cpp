/*
 * Carries out the operations that move goods outside a sale: opening stock, purchases, the later
 * receiving of a draft purchase, stock counts and refunds. Each handler resolves the scope, reads
 * the body and gives its work to records_write::once(). Inside that callback the input is checked,
 * a StockLedger changes the stock, and the operation's record is stored along with an audit entry.
 * Purchase lines are stored in the shape receiveLine() reads, so the same step serves a purchase
 * received at once and a draft received later.
 */
#pragma GCC diagnostic ignored "-Wrestrict"

#include "operation_endpoints.h"

#include <QDate>
#include <QSet>
#include <QUuid>

#include "audit_log.h"
#include "common/error_texts.h"
#include "records_write.h"
#include "platform/sale_amount.h"
#include "sale_view.h"
#include "stock_ledger.h"

using records_write::s;

namespace {

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Only a JSON true counts: a missing key, null, 1 or the text "true" is taken as false. The record
// has to be an object.
bool isTrue(const Json &record, const char *key)
{
    return record.value(key, Json(false)) == Json(true);
}

QString productName(const Json &product)
{
    const QString display = json_value::stringAt(product, "display_name");
    return display.isEmpty() ? json_value::stringAt(product, "name") : display;
}

HttpError lineRefusal(const QString &text)
{
    // Refusals about a line are reported under the one field "lines", whichever row caused them.
    return records_write::fieldRefusal("lines", text);
}

// Puts one purchase line's goods into stock.
void receiveLine(StockLedger &ledger, const Json &branch, const Json &line, const RecordStore &records,
                 const QString &business)
{
    // Expects a line as purchase() builds it. Quantity and cost were written there from parsed
    // amounts, so they read back as decimals, and the product id was looked up before it was
    // stored.
    const Json product = *records.find(business, QStringLiteral("products"), json_value::stringAt(line, "product"));
    const SaleAmount quantity = *SaleAmount::from(line.at("quantity"));
    const SaleAmount cost = *SaleAmount::from(line.at("unit_cost"));
    ledger.receive(product, branch, quantity, cost);
    // The keys on the line decide, not the product's present flags. purchase() sets them only for
    // tracked products, so a draft is received the way it was entered even if tracking has been
    // switched since.
    if (line.contains("serials"))
        ledger.addSerials(product, branch, line.at("serials"));
    if (line.contains("batch_number"))
        ledger.receiveBatch(product, branch, json_value::stringAt(line, "batch_number"),
                            line.value("expires_on", Json()), quantity);
}

}  // namespace

// The lambdas hold this, so the object must live as long as the router can call them.
void OperationEndpoints::install(HttpRouter &router)
{
    router.add({"POST"}, QStringLiteral("/api/stock/opening/"),
               [this](const HttpRequest &request) { return openingStock(request); });
    router.add({"POST"}, QStringLiteral("/api/purchases/"), [this](const HttpRequest &request) { return purchase(request); });
    router.add({"POST"}, QStringLiteral("/api/purchases/{id}/receive/"),
               [this](const HttpRequest &request) { return receivePurchase(request); });
    router.add({"POST"}, QStringLiteral("/api/stock-adjustment/"),
               [this](const HttpRequest &request) { return adjustment(request); });
    router.add({"POST"}, QStringLiteral("/api/refunds/"), [this](const HttpRequest &request) { return refund(request); });
}

HttpReply OperationEndpoints::openingStock(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        StockLedger ledger(m_context.records, scope.business);
        const Json branch = ledger.branch(records_write::text(body, "branch"), "branch");
        const Json product = ledger.product(records_write::text(body, "product"), "product");
        // Both figures are read before anything is thrown, so one answer can name faults in
        // quantity and cost together.
        Json errors = Json::object();
        const SaleAmount quantity = StockLedger::amount(body, "quantity", errors, true);
        const SaleAmount cost = StockLedger::amount(body, "unit_cost", errors, false);
        if (!errors.empty())
            throw HttpError::fieldErrors(errors);
        if (json_value::stringAt(product, "item_kind") == QLatin1String("service"))
            throw records_write::fieldRefusal("product", QStringLiteral("Services carry no stock."));
        // This request has no place for serial numbers or a batch, so a tracked product would get
        // a quantity with no units or batch behind it.
        if (isTrue(product, "batch_tracking") || isTrue(product, "serial_tracking"))
            throw records_write::fieldRefusal("product", QStringLiteral("Receive tracked stock through purchases."));
        const QString productId = json_value::stringAt(product, "id");
        const QString branchId = json_value::stringAt(branch, "id");
        // Opening stock is recorded once for each product and branch. One earlier record is enough
        // to refuse, and the check stands before the ledger is touched so that a repeat adds no
        // goods.
        const QList<Json> earlier = m_context.records.list(
            scope.business, QStringLiteral("opening_stock"),
            {{QStringLiteral("product"), productId}, {QStringLiteral("branch"), branchId}}, 0, 1);
        if (!earlier.isEmpty())
            throw HttpError::detail(400, QStringLiteral("Opening stock was already recorded for this product at this branch."));

        // Goods are received before the record is built, because the record carries the resulting
        // stock row.
        const Json stock = ledger.receive(product, branch, quantity, cost);
        const QString id = newId();
        Json record = Json::object();
        record["id"] = s(id);
        record["product"] = s(productId);
        record["product_name"] = s(productName(product));
        record["branch"] = s(branchId);
        record["branch_name"] = branch.value("name", Json());
        record["quantity"] = s(quantity.text());
        record["unit_cost"] = s(cost.text());
        record["created_at"] = s(m_context.clock.nowText());
        record["stock"] = stock;
        m_context.records.insert(scope.business, QStringLiteral("opening_stock"), id, record);
        audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("opening_stock"),
                       audit_log::details(), m_context.clock.nowText());
        return HttpReply::json(201, record);
    });
}

HttpReply OperationEndpoints::purchase(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        StockLedger ledger(m_context.records, scope.business);
        const Json branch = ledger.branch(records_write::text(body, "branch"), "branch");
        // Stays null when no supplier is named, which is allowed; the record then holds null for
        // both supplier fields. An id that is given has to exist.
        Json supplier;
        const QString supplierId = records_write::text(body, "supplier");
        if (!supplierId.isEmpty()) {
            const std::optional<Json> found = m_context.records.find(scope.business, QStringLiteral("suppliers"), supplierId);
            if (!found)
                throw records_write::fieldRefusal("supplier", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(supplierId));
            supplier = *found;
        }
        // A missing key gives null here, so it is refused along with an empty list or a value that
        // is not a list.
        const Json posted = body.value("lines", Json());
        if (!posted.is_array() || posted.empty())
            throw lineRefusal(QStringLiteral("A purchase needs at least one line."));
        // This loop only checks and collects. Goods move after it, once the last line has passed,
        // so a bad line is refused before any stock has changed.
        Json lines = Json::array();
        SaleAmount total;
        QSet<QString> products;
        // Declared outside the loop so that a serial number has to be unique in the whole purchase
        // and not just in its own line.
        QSet<QString> serials;
        for (const Json &entry : posted) {
            const Json product = ledger.product(records_write::text(entry, "product"), "lines");
            const QString productId = json_value::stringAt(product, "id");
            if (json_value::stringAt(product, "item_kind") == QLatin1String("service"))
                throw lineRefusal(QStringLiteral("Services carry no stock."));
            if (products.contains(productId))
                throw lineRefusal(QStringLiteral("Use one row per product."));
            products.insert(productId);
            Json errors = Json::object();
            const SaleAmount quantity = StockLedger::amount(entry, "quantity", errors, true);
            const SaleAmount cost = StockLedger::amount(entry, "unit_cost", errors, false);
            // The separate field errors are dropped for one message, since they would not tell
            // which row they belong to.
            if (!errors.empty())
                throw lineRefusal(QStringLiteral("Every line needs a quantity above zero and a buying cost of zero or more."));
            Json line = Json::object();
            line["product"] = s(productId);
            line["product_name"] = s(productName(product));
            line["quantity"] = s(quantity.text());
            line["unit_cost"] = s(cost.text());
            if (isTrue(product, "serial_tracking")) {
                const Json units = entry.value("serials", Json::array());
                Json clean = Json::array();
                for (const Json &unit : units) {
                    // Trimming comes before the duplicate test, so "A1" and " A1 " count as the
                    // same unit, and the trimmed text is what gets stored.
                    const QString serial = json_value::text(unit).trimmed();
                    if (serial.isEmpty() || serials.contains(serial))
                        throw lineRefusal(QStringLiteral("Enter one unique serial per whole received unit."));
                    serials.insert(serial);
                    clean.push_back(s(serial));
                }
                // A quantity of 3 needs exactly three serials: two or four are refused, and 2.5
                // fails as it is not whole. Leaving the serials out gives a count of 0, which does
                // not match a quantity above zero.
                if (!quantity.isWhole() || SaleAmount(qint64(clean.size())) != quantity)
                    throw lineRefusal(QStringLiteral("Enter one unique serial per whole received unit."));
                line["serials"] = std::move(clean);
            }
            // Tested apart from serial tracking, so a product with both flags has to bring serials
            // and a batch number.
            if (isTrue(product, "batch_tracking")) {
                const QString batch = records_write::text(entry, "batch_number");
                if (batch.isEmpty() || batch.size() > 100)
                    throw lineRefusal(QStringLiteral("Enter a batch number for every tracked product."));
                const Json expires = entry.value("expires_on", Json());
                // An expiry date may be left out and is then stored as null; one that is given
                // must be a real calendar date, so 2025-02-30 is refused.
                if (!expires.is_null() && !QDate::fromString(json_value::text(expires), Qt::ISODate).isValid())
                    throw lineRefusal(QStringLiteral("Enter the expiry date as YYYY-MM-DD."));
                line["batch_number"] = s(batch);
                line["expires_on"] = expires;
            }
            // cents() is applied to each line and not to the sum, as refund() does too. Lines of 3
            // at 40.25 and 2 at 15 give 120.75 + 30 = 150.75.
            total += (quantity * cost).cents();
            lines.push_back(std::move(line));
        }
        // Anything but a JSON true leaves the purchase a draft, to be received through
        // receivePurchase().
        const bool receiveNow = body.value("receive_now", Json(false)) == Json(true);
        const QString id = newId();
        Json record = Json::object();
        record["id"] = s(id);
        // The first eight characters of the id in capitals: an id starting 3f2a9c1e gives
        // PO-3F2A9C1E.
        record["reference"] = s(QStringLiteral("PO-") + id.left(8).toUpper());
        record["branch"] = branch.value("id", Json());
        record["branch_name"] = branch.value("name", Json());
        record["supplier"] = supplier.is_null() ? Json() : supplier.value("id", Json());
        record["supplier_name"] = supplier.is_null() ? Json() : supplier.value("name", Json());
        record["status"] = receiveNow ? "received" : "draft";
        record["total"] = s(total.fixed2());
        // Copied and not moved, because the receiving loop below still reads lines.
        record["lines"] = lines;
        record["created_at"] = s(m_context.clock.nowText());
        record["received_at"] = receiveNow ? Json(s(m_context.clock.nowText())) : Json();
        // Counting starts at 1; receivePurchase() raises it when the draft is received.
        record["revision"] = 1;
        if (receiveNow) {
            for (const Json &line : lines)
                receiveLine(ledger, branch, line, m_context.records, scope.business);
        }
        // A draft is stored as well, with its lines and a null received_at, but without any change
        // to stock.
        m_context.records.insert(scope.business, QStringLiteral("purchases"), id, record);
        audit_log::add(m_context.records, scope.business, scope.actor,
                       receiveNow ? QStringLiteral("purchase_received") : QStringLiteral("purchase_created"),
                       audit_log::details(QString(), total.fixed2()), m_context.clock.nowText());
        return HttpReply::json(201, record);
    });
}

HttpReply OperationEndpoints::receivePurchase(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        Json record = records_write::existing(m_context, scope, QStringLiteral("purchases"), id);
        // This keeps goods from entering stock twice: a purchase received at creation or by an
        // earlier call has the status "received" and is refused as a conflict.
        if (json_value::stringAt(record, "status") != QLatin1String("draft"))
            throw records_write::conflict(QStringLiteral("Only draft purchases can be received."));
        StockLedger ledger(m_context.records, scope.business);
        // The branch and the lines come from the stored purchase; the request body has no say in
        // what is received.
        const Json branch = ledger.branch(json_value::stringAt(record, "branch"), "branch");
        for (const Json &line : record.value("lines", Json::array()))
            receiveLine(ledger, branch, line, m_context.records, scope.business);
        record["status"] = "received";
        record["received_at"] = s(m_context.clock.nowText());
        // A purchase just drafted goes from revision 1 to 2; a record without the field counts as
        // 0 and gets 1.
        record["revision"] = record.value("revision", 0LL) + 1;
        m_context.records.replace(scope.business, QStringLiteral("purchases"), id, record);
        // The action name is the one purchase() uses when it receives at once, so the log shows
        // both ways of receiving alike. The amount is the total fixed when the purchase was made.
        audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("purchase_received"),
                       audit_log::details(QString(), json_value::stringAt(record, "total")), m_context.clock.nowText());
        return HttpReply::json(200, record);
    });
}

HttpReply OperationEndpoints::adjustment(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        const QString stockId = records_write::text(body, "stock");
        // Read before the count is applied: this copy supplies the previous quantity, which the
        // ledger's answer no longer tells.
        const Json stock = records_write::existing(m_context, scope, QStringLiteral("stock"), stockId);
        Json errors = Json::object();
        const SaleAmount counted = StockLedger::amount(body, "counted_quantity", errors, false);
        const QString reason = records_write::text(body, "reason");
        // Added to the same object as a fault in the quantity, so both can be reported in one
        // answer.
        if (reason.isEmpty())
            errors["reason"] = Json::array({error_texts::blank});
        if (!errors.empty())
            throw HttpError::fieldErrors(errors);
        StockLedger ledger(m_context.records, scope.business);
        // The counted figure is passed on as it is, not as a difference. If a row held 12 and 9
        // were counted, the record shows a previous quantity of 12 and a counted quantity of 9.
        const Json updated = ledger.count(stockId, counted);
        const QString id = newId();
        Json record = Json::object();
        record["id"] = s(id);
        record["stock"] = s(stockId);
        record["product_name"] = stock.value("product_name", Json());
        record["branch_name"] = stock.value("branch_name", Json());
        record["previous_quantity"] = stock.value("quantity", Json());
        record["counted_quantity"] = s(counted.text());
        record["reason"] = s(reason);
        record["created_at"] = s(m_context.clock.nowText());
        m_context.records.insert(scope.business, QStringLiteral("stock_adjustments"), id, record);
        audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("stock_adjustment"),
                       audit_log::details(reason), m_context.clock.nowText());
        // The updated stock row is added to a copy made after the insert, so it goes back to the
        // caller without being stored in the adjustment.
        Json reply = record;
        reply["stock_record"] = updated;
        return HttpReply::json(201, reply);
    });
}

HttpReply OperationEndpoints::refund(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        const QString saleId = records_write::text(body, "sale");
        if (saleId.isEmpty())
            throw records_write::fieldRefusal("sale", QString::fromLatin1(error_texts::required));
        const std::optional<Json> stored = m_context.records.find(scope.business, QStringLiteral("sales"), saleId);
        if (!stored)
            throw records_write::fieldRefusal("sale", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(saleId));
        const QString reason = records_write::text(body, "reason");
        if (reason.isEmpty())
            throw records_write::fieldRefusal("reason", QString::fromLatin1(error_texts::blank));
        // From here on the handler works with this view and not the stored record. It relies on
        // the view's lines having an id and a refundable_quantity.
        const Json sale = sale_view::detail(*stored, m_context.records, scope.business);
        const Json posted = body.value("lines", Json());
        if (!posted.is_array() || posted.empty())
            throw lineRefusal(QStringLiteral("Enter a return quantity for at least one item."));

        StockLedger ledger(m_context.records, scope.business);
        const QString branchId = json_value::stringAt(sale, "branch");
        // Looked up without a refusal: if the branch is gone the refund still goes through, but no
        // goods are put back into stock.
        const std::optional<Json> branch = m_context.records.find(scope.business, QStringLiteral("branches"), branchId);
        Json lines = Json::array();
        SaleAmount value;
        // Entries are checked and put into stock one at a time, unlike in purchase(). A refusal at
        // a later entry therefore comes after goods of earlier ones have moved, and undoing them
        // rests with the transaction around the handler.
        for (const Json &entry : posted) {
            const QString lineId = records_write::text(entry, "sale_line");
            // Still null after the search when the posted id matches no line of this sale.
            Json soldLine;
            for (const Json &line : sale.at("lines")) {
                if (json_value::stringAt(line, "id") == lineId)
                    soldLine = line;
            }
            if (soldLine.is_null())
                throw lineRefusal(QStringLiteral("This line is not part of the sale."));
            Json errors = Json::object();
            const SaleAmount quantity = StockLedger::amount(entry, "quantity", errors, true);
            if (!errors.empty())
                throw lineRefusal(QStringLiteral("Return quantities must be greater than zero."));
            const SaleAmount left = *SaleAmount::from(soldLine.at("refundable_quantity"));
            // The whole remainder may be returned: with 3 left, a return of 3 passes and 4 is
            // refused.
            if (left < quantity)
                throw lineRefusal(QStringLiteral("Return quantity exceeds the quantity still available to return."));
            // Units are matched by id and not by serial number, so the posted serials have to be
            // unit ids of this very line.
            QSet<QString> soldUnits;
            for (const Json &unit : soldLine.value("serials", Json::array()))
                soldUnits.insert(json_value::stringAt(unit, "id"));
            const Json units = entry.value("serials", Json::array());
            for (const Json &unit : units) {
                if (!soldUnits.contains(json_value::text(unit)))
                    throw lineRefusal(QStringLiteral("Returned serial units must be units of this sale line."));
            }
            const QString productId = json_value::stringAt(soldLine, "product");
            const std::optional<Json> product = m_context.records.find(scope.business, QStringLiteral("products"), productId);
            // A service, or a product or branch that no longer exists, brings nothing back into
            // stock, but the line still counts towards the refund's value below.
            if (product && branch && json_value::stringAt(*product, "item_kind") != QLatin1String("service")) {
                const std::optional<Json> row = ledger.row(productId, branchId);
                // Returned goods come in at cost and not at the price they were sold for. The
                // branch's average cost is tried first, then the product's buying price, and zero
                // is used when neither can be read.
                const SaleAmount cost = SaleAmount::from(row ? row->value("average_cost", Json()) : Json())
                                            .value_or(SaleAmount::from(product->value("buying_price", Json("0"))).value_or(SaleAmount()));
                ledger.receive(*product, *branch, quantity, cost);
            }
            // Returned units are set to quarantined although their quantity was received just
            // above.
            ledger.setSerialStatus(units, QStringLiteral("quarantined"));
            // These are typed serial numbers and not unit ids. They are first added as units, then
            // looked up by number to learn their ids, because setSerialStatus() works on ids. The
            // order matters: before addSerials() there may be no unit to find.
            if (product && branch && entry.contains("legacy_serials")) {
                Json typed = Json::array();
                for (const Json &serial : entry.at("legacy_serials")) {
                    // Blank entries are dropped, so an empty input box does not become a unit.
                    if (!json_value::text(serial).trimmed().isEmpty())
                        typed.push_back(serial);
                }
                ledger.addSerials(*product, *branch, typed);
                Json ids = Json::array();
                for (const Json &serial : typed) {
                    for (const Json &unit : m_context.records.list(scope.business, QStringLiteral("serial_units"),
                                                                   {{QStringLiteral("serial"), json_value::text(serial).trimmed()}}, 0, 1))
                        ids.push_back(unit.at("id"));
                }
                ledger.setSerialStatus(ids, QStringLiteral("quarantined"));
            }
            // The refund is valued at the price on the sale line: 2 units at 150.50 add 301.00.
            // The cost used for the stock above plays no part in it.
            value += (quantity * *SaleAmount::from(soldLine.value("unit_price", Json("0")))).cents();
            Json line = Json::object();
            line["sale_line"] = s(lineId);
            line["product"] = s(productId);
            line["product_name"] = soldLine.value("description", Json());
            line["quantity"] = s(quantity.text());
            line["serials"] = units;
            // Kept as posted, blanks included, and left out when the request had none.
            if (entry.contains("legacy_serials"))
                line["legacy_serials"] = entry.at("legacy_serials");
            line["warranties"] = entry.value("warranties", Json::array());
            lines.push_back(std::move(line));
        }

        // What the sale was paid with decides what comes back by itself: prepaid balance and
        // reward value are restored up to what they paid; the rest waits for review.
        SaleAmount prepaid;
        // The methods "rewards" and "loyalty" are added into this one sum.
        SaleAmount rewards;
        // For a credit payment only its presence matters; its amount enters no sum.
        bool credit = false;
        for (const Json &payment : sale.value("payments", Json::array())) {
            const QString method = json_value::stringAt(payment, "method");
            const SaleAmount amount = SaleAmount::from(payment.value("amount", Json("0"))).value_or(SaleAmount());
            if (method == QLatin1String("prepaid"))
                prepaid += amount;
            else if (method == QLatin1String("rewards") || method == QLatin1String("loyalty"))
                rewards += amount;
            else if (method == QLatin1String("credit"))
                credit = true;
        }
        // Each step takes the smaller of what is left and what that method paid, so the three
        // parts add up to the refund's value. With 500 to refund, 200 paid by prepaid and 100 by
        // rewards, the parts are 200, 100 and 200 to review. With 150 to refund, prepaid covers it
        // and the other two are zero.
        const SaleAmount prepaidBack = value < prepaid ? value : prepaid;
        const SaleAmount afterPrepaid = value - prepaidBack;
        const SaleAmount rewardsBack = afterPrepaid < rewards ? afterPrepaid : rewards;
        const SaleAmount review = afterPrepaid - rewardsBack;
        Json settlement = Json::object();
        settlement["prepaid_restored"] = s(prepaidBack.fixed2());
        settlement["rewards_restored"] = s(rewardsBack.fixed2());
        settlement["other_refund_to_review"] = s(review.fixed2());
        // A credit payment changes this note and the record's status, but not the amounts worked
        // out above.
        settlement["note"] = credit ? "Credit-sale returns wait for administrator review before any balance changes."
                                    : "Pay out the amount to review by the sale's own payment method after checking the returned items.";

        const QString id = newId();
        Json record = Json::object();
        record["id"] = s(id);
        record["sale"] = s(saleId);
        record["sale_receipt"] = sale.value("receipt", Json());
        record["branch"] = s(branchId);
        record["branch_name"] = sale.value("branch_name", Json());
        record["reason"] = s(reason);
        record["total"] = s(value.fixed2());
        // One credit payment among several is enough to make the whole refund wait for review.
        record["status"] = credit ? "pending_review" : "recorded";
        record["lines"] = std::move(lines);
        record["created_at"] = s(m_context.clock.nowText());
        record["settlement"] = settlement;
        record["revision"] = 1;
        m_context.records.insert(scope.business, QStringLiteral("refunds"), id, record);
        // The audit entry carries the reason and the full refund value, not its split by payment
        // method.
        audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("refund"),
                       audit_log::details(reason, value.fixed2()), m_context.clock.nowText());
        return HttpReply::json(201, record);
    });
}
