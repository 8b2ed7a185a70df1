/*
 * Runs a stock count as one JSON record that carries its own lines and status from start to
 * approval or cancellation. Each public step after start loads that record, checks its status,
 * changes a copy in memory and writes it back through save, so a refusal on the way leaves the
 * stored count as it was. Differences are worked out once, in enter, and kept on the lines;
 * approve hands them to post, the one place here that changes stock and batch balances. The status
 * check at the head of each step keeps a count from being entered or posted twice. Callers pass
 * results through view before they show them.
 */
#include "platform/liquor/liquor_counts.h"

#include <QSet>
#include <QUuid>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/liquor/liquor_rules.h"
#include "platform/sale_amount.h"

using liquor_rules::refuse;
using liquor_rules::s;

namespace {

const QString Stock = QStringLiteral("stock");
const QString Batches = QStringLiteral("stock_batches");

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A missing or unreadable stored number counts as zero here. Quantities typed by the counter do
// not go through this helper, because enter must refuse an unreadable one and not take it for an
// empty shelf.
SaleAmount amountOf(const Json &value)
{
    return SaleAmount::from(value).value_or(SaleAmount());
}

}  // namespace

// Loads the count whose id the body holds under the given field, and reports both a blank id and
// an unknown one against that same field. The returned JSON is a copy, so changes last only once
// save is called.
Json LiquorCounts::existing(const Json &body, const char *field) const
{
    const QString id = liquor_rules::textAt(body, field);
    if (id.isEmpty())
        refuse(field, QString::fromLatin1(error_texts::required));
    std::optional<Json> count = m_records.find(m_scope.business, QString::fromLatin1(Kind), id);
    if (!count)
        refuse(field, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return *count;
}

Json LiquorCounts::lineFor(const Json &product, const Json &stock, const Json &batch, int position) const
{
    const QString productId = json_value::stringAt(product, "id");
    Json line = Json::object();
    // The position keeps line ids unique when one product has several batches: product p7 with
    // batches at positions 3 and 4 gives "p7-3" and "p7-4". enter matches the counter's quantities
    // by these ids.
    line["id"] = s(QStringLiteral("%1-%2").arg(productId).arg(position));
    line["product"] = s(productId);
    line["name"] = product.value("name", Json(""));
    line["lot"] = batch.is_null() ? Json("") : batch.value("batch_number", Json(""));
    // Null marks a line that counts the whole stock row; post then has no batch to adjust.
    line["batch"] = batch.is_null() ? Json() : batch.value("id", Json());
    line["pack_factor"] = s(liquor_rules::largestPack(m_records, m_scope.business, productId));
    line["counted"] = "";
    // A batch line expects that batch's own balance, not the product's total in the branch.
    line["expected"] = (batch.is_null() ? stock : batch).value("quantity", Json("0"));
    line["variance"] = nullptr;
    // Fixed at the start, so the cost worked out in enter does not move if the average cost
    // changes during the count. The product's cost price stands in when the stock row has no
    // average.
    line["unit_cost"] = stock.value("average_cost", product.value("cost_price", Json("0.00")));
    line["cost"] = nullptr;
    return line;
}

Json LiquorCounts::start(const Json &body)
{
    const Json branch = liquor_rules::branchOf(m_records, m_scope.business, body);
    const QString counterId = liquor_rules::textAt(body, "counter");
    if (counterId.isEmpty())
        refuse("counter", QStringLiteral("Choose the staff member who counts."));
    const std::optional<Json> counter = m_records.find(m_scope.business, QStringLiteral("staff"), counterId);
    // A staff record without an "active" value passes as active. An inactive one gets the same
    // answer as one that does not exist.
    if (!counter || counter->value("active", Json(true)) == Json(false))
        refuse("counter", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(counterId));

    const QString branchId = json_value::stringAt(branch, "id");
    Json lines = Json::array();
    int position = 0;
    for (const Json &stock : m_records.list(m_scope.business, Stock, {{QStringLiteral("branch"), branchId}}, 0, -1)) {
        const std::optional<Json> product =
            m_records.find(m_scope.business, QStringLiteral("products"), json_value::stringAt(stock, "product"));
        // Serial-tracked stock is counted unit by unit in its own workflow; services hold none.
        if (!product || product->value("item_kind", Json("goods")) == Json("service")
            || product->value("archived", Json(false)) == Json(true)
            || product->value("serial_tracking", Json(false)) == Json(true))
            continue;
        const QList<Json> batches = m_records.list(
            m_scope.business, Batches,
            {{QStringLiteral("product"), json_value::stringAt(*product, "id")}, {QStringLiteral("branch"), branchId}}, 0, -1);
        // A product with batches gets one line per batch and none for its stock row; otherwise the
        // same goods would be counted, and posted, twice.
        if (batches.isEmpty()) {
            lines.push_back(lineFor(*product, stock, Json(), ++position));
            continue;
        }
        for (const Json &batch : batches)
            lines.push_back(lineFor(*product, stock, batch, ++position));
    }
    // Without this refusal a count with no lines could be submitted with an empty list, since
    // enter only compares sizes and walks the lines.
    if (lines.empty())
        refuse("branch", QStringLiteral("This branch holds no stock to count."));

    Json count = Json::object();
    count["id"] = s(newId());
    count["branch"] = branch.value("id", Json());
    count["branch_name"] = branch.value("name", Json(""));
    count["status"] = "counting";
    count["counter"] = s(counterId);
    // Copied from the staff record so that enter can compare it with the caller's id without
    // looking the staff member up again.
    count["counter_user"] = counter->value("user", Json());
    count["counter_name"] = counter->value("user_name", counter->value("name", Json("")));
    count["created_at"] = s(m_now);
    count["started_by"] = m_scope.actor.value("username", Json(""));
    count["submitted_at"] = nullptr;
    count["closed_at"] = nullptr;
    count["reason"] = "";
    count["lines"] = std::move(lines);
    count["revision"] = 1;
    m_records.insert(m_scope.business, QString::fromLatin1(Kind), json_value::stringAt(count, "id"), count);
    return count;
}

Json LiquorCounts::enter(const QString &countId, const Json &body)
{
    std::optional<Json> found = m_records.find(m_scope.business, QString::fromLatin1(Kind), countId);
    if (!found)
        throw HttpError::notFound();
    Json count = *found;
    const QString role = json_value::stringAt(m_scope.actor, "role");
    // The counter named at the start enters the quantities; managers may enter for them.
    if (role == QLatin1String("employee")
        && json_value::text(count.value("counter_user", Json())) != json_value::text(m_scope.actor.value("id", Json())))
        throw HttpError::detail(403, QStringLiteral("Only the staff member named for this count may enter it."));
    if (json_value::stringAt(count, "status") != QLatin1String("counting"))
        throw HttpError::detail(409, QStringLiteral("This count is no longer open for entry."));

    const Json &entered = body.value("lines", Json());
    if (!entered.is_array())
        refuse("lines", QString::fromLatin1(error_texts::required));
    QHash<QString, SaleAmount> quantities;
    for (const Json &entry : entered) {
        const QString lineId = entry.is_object() ? liquor_rules::textAt(entry, "id") : QString();
        const std::optional<SaleAmount> quantity =
            entry.is_object() ? SaleAmount::from(entry.value("quantity", Json())) : std::nullopt;
        // Zero is a valid count, a negative or unreadable quantity is not. A repeated id is
        // refused here because the size check below relies on distinct ids.
        if (lineId.isEmpty() || !quantity || quantity->sign() < 0 || quantities.contains(lineId))
            refuse("lines", QStringLiteral("Enter one quantity of zero or more for every line."));
        quantities.insert(lineId, *quantity);
    }
    Json &lines = count["lines"];
    // Equal sizes plus a match for each line prove that the entries and lines pair up exactly.
    // With lines a, b, c and entries a, b, x the sizes agree, but c is then not found and the
    // entry is refused.
    if (quantities.size() != qsizetype(lines.size()))
        refuse("lines", QStringLiteral("Count every line, including zero."));
    for (Json &line : lines) {
        const auto quantity = quantities.constFind(json_value::stringAt(line, "id"));
        if (quantity == quantities.constEnd())
            refuse("lines", QStringLiteral("Count every line, including zero."));
        // Counted minus expected, so a shortage is negative: 10 counted against 12 expected at a
        // unit cost of 150.00 gives a variance of -2 and a cost of -300.00.
        const SaleAmount variance = *quantity - amountOf(line.value("expected", Json("0")));
        line["counted"] = s(quantity->text());
        line["variance"] = s(variance.text());
        line["cost"] = s((variance * amountOf(line.value("unit_cost", Json("0")))).cents().fixed2());
    }
    count["status"] = "submitted";
    count["submitted_at"] = s(m_now);
    save(count);
    return count;
}

// Applies the differences without looking at the status, so the caller must have checked that the
// count is submitted and must close it afterwards.
void LiquorCounts::post(const Json &count)
{
    const QString branch = json_value::stringAt(count, "branch");
    for (const Json &line : count.value("lines", Json::array())) {
        const SaleAmount variance = amountOf(line.value("variance", Json("0")));
        if (variance.sign() == 0)
            continue;
        const QString product = json_value::stringAt(line, "product");
        // The stock row is read again for each line, so the differences of several batches add up:
        // -2 and +1 on two batches of one product lower its row by 1 in total.
        for (Json stock : m_records.list(m_scope.business, Stock,
                                         {{QStringLiteral("product"), product}, {QStringLiteral("branch"), branch}}, 0, 1)) {
            // Adds the difference to the present balance and does not overwrite it with the
            // counted figure. If 10 were counted against 12 and 3 more sold afterwards, the
            // balance of 9 becomes 7, which is 10 less those 3.
            stock["quantity"] = s((amountOf(stock.value("quantity", Json("0"))) + variance).text());
            stock["revision"] = stock.value("revision", 0LL) + 1;
            m_records.replace(m_scope.business, Stock, json_value::stringAt(stock, "id"), stock);
        }
        const QString batchId = json_value::text(line.value("batch", Json()));
        if (std::optional<Json> batch = batchId.isEmpty() ? std::nullopt : m_records.find(m_scope.business, Batches, batchId)) {
            (*batch)["quantity"] = s((amountOf(batch->value("quantity", Json("0"))) + variance).text());
            (*batch)["revision"] = batch->value("revision", 0LL) + 1;
            m_records.replace(m_scope.business, Batches, batchId, *batch);
        }
    }
}

Json LiquorCounts::approve(const Json &body)
{
    liquor_rules::branchOf(m_records, m_scope.business, body);
    Json count = existing(body, "count");
    if (json_value::stringAt(count, "status") != QLatin1String("submitted"))
        throw HttpError::detail(409, QStringLiteral("Only a submitted count can be approved."));
    // Stock is posted before the status changes, both within the caller's transaction. Once the
    // count is saved as approved, a second approval stops at the check above.
    post(count);
    count["status"] = "approved";
    count["closed_at"] = s(m_now);
    count["reason"] = s(liquor_rules::trimmedAt(body, "reason"));
    save(count);
    return count;
}

Json LiquorCounts::cancel(const Json &body)
{
    liquor_rules::branchOf(m_records, m_scope.business, body);
    Json count = existing(body, "count");
    const QString status = json_value::stringAt(count, "status");
    // An approved count cannot be cancelled, since its differences are already in stock. For the
    // two statuses let through nothing has been posted, so there is nothing to reverse.
    if (status != QLatin1String("counting") && status != QLatin1String("submitted"))
        throw HttpError::detail(409, QStringLiteral("Only a count in progress or awaiting review can be cancelled."));
    const QString reason = liquor_rules::trimmedAt(body, "reason");
    // A reason is required here, while approve accepts a blank one.
    if (reason.isEmpty())
        refuse("reason", QString::fromLatin1(error_texts::blank));
    count["status"] = "cancelled";
    count["closed_at"] = s(m_now);
    count["reason"] = s(reason);
    save(count);
    return count;
}

// Raises the revision on the caller's own object, so the count returned to the client carries the
// stored number: start writes 1, entry makes it 2 and approval 3.
void LiquorCounts::save(Json &count)
{
    count["revision"] = count.value("revision", 0LL) + 1;
    m_records.replace(m_scope.business, QString::fromLatin1(Kind), json_value::stringAt(count, "id"), count);
}

// Works on its own copy, so blanking fields here never reaches the stored record, which approve
// still needs in full.
Json LiquorCounts::view(Json count, const QString &role)
{
    const QString status = json_value::stringAt(count, "status");
    // A count cancelled before submission stays hidden for other roles too, as its lines hold
    // expected balances that nobody has counted against. One cancelled after submission shows its
    // figures to them.
    const bool hidden = role == QLatin1String("employee") || status == QLatin1String("counting")
                        || (status == QLatin1String("cancelled") && count.value("submitted_at", Json()).is_null());
    for (Json &line : count["lines"]) {
        line.erase("unit_cost");
        if (hidden) {
            line["expected"] = nullptr;
            line["variance"] = nullptr;
            line["cost"] = nullptr;
        }
    }
    return count;
}
