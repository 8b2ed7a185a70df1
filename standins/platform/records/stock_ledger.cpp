// Boost's cpp_int::str() trips a false -Wrestrict report of GCC 12 in optimised builds (see
// sale_amount.cpp); it is reported where the templates are first seen.
#pragma GCC diagnostic ignored "-Wrestrict"

#include "stock_ledger.h"

#include <QSet>
#include <QUuid>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/serial_unit_list.h"

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

HttpError fieldRefusal(const char *field, const QString &text)
{
    Json errors = Json::object();
    errors[field] = Json::array({s(text)});
    return HttpError::fieldErrors(errors);
}

// The id is random, so two records made from the same data still get different ids.
QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// An empty display_name counts as missing, and the plain name is used instead.
QString nameOf(const Json &record)
{
    const QString display = json_value::stringAt(record, "display_name");
    return display.isEmpty() ? json_value::stringAt(record, "name") : display;
}

}  // namespace

// The field argument is the form field to blame, not the kind of record: a transfer passes "lines"
// for a product. An empty id and an unknown id are told apart, so the form can say whether a
// choice is missing or no longer valid. The result is a copy, and changing it does not change the
// store.
Json StockLedger::product(const QString &id, const char *field) const
{
    if (id.isEmpty())
        throw fieldRefusal(field, QString::fromLatin1(error_texts::required));
    std::optional<Json> found = m_records.find(m_business, QStringLiteral("products"), id);
    if (!found)
        throw fieldRefusal(field, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return *found;
}

Json StockLedger::branch(const QString &id, const char *field) const
{
    if (id.isEmpty())
        throw fieldRefusal(field, QString::fromLatin1(error_texts::required));
    std::optional<Json> found = m_records.find(m_business, QStringLiteral("branches"), id);
    if (!found)
        throw fieldRefusal(field, QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    return *found;
}

// Taking the first match is enough because receive() inserts a row just when this finds none,
// which keeps one row per product and branch.
std::optional<Json> StockLedger::row(const QString &product, const QString &branch) const
{
    const QList<Json> rows = m_records.list(m_business, QStringLiteral("stock"),
                                            {{QStringLiteral("product"), product}, {QStringLiteral("branch"), branch}}, 0, 1);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// The row is either created with the delivery's own cost or updated with a new average. Product
// and branch are passed as whole records, since a new row also stores their names and the
// product's reorder level.
Json StockLedger::receive(const Json &product, const Json &branch, const SaleAmount &quantity,
                          const SaleAmount &unitCost)
{
    const QString productId = json_value::stringAt(product, "id");
    const QString branchId = json_value::stringAt(branch, "id");
    std::optional<Json> existing = row(productId, branchId);
    if (!existing) {
        Json fresh = Json::object();
        fresh["id"] = s(newId());
        fresh["product"] = s(productId);
        fresh["product_name"] = s(nameOf(product));
        fresh["branch"] = s(branchId);
        fresh["branch_name"] = s(json_value::stringAt(branch, "name"));
        fresh["quantity"] = s(quantity.text());
        fresh["reorder_level"] = product.value("reorder_level", Json("0"));
        fresh["average_cost"] = s(unitCost.cents().fixed2());
        fresh["revision"] = 1;
        m_records.insert(m_business, QStringLiteral("stock"), json_value::stringAt(fresh, "id"), fresh);
        return fresh;
    }
    Json stock = *existing;
    const SaleAmount held = SaleAmount::from(stock.value("quantity", Json("0"))).value_or(SaleAmount());
    // A row without a readable average cost is valued at the incoming cost, which leaves the
    // average equal to that cost.
    const SaleAmount cost = SaleAmount::from(stock.value("average_cost", Json())).value_or(unitCost);
    const SaleAmount total = held + quantity;
    // The weighted average of what was there (counted no lower than nothing) and what came in.
    const SaleAmount counted = held.sign() > 0 ? held : SaleAmount();
    // With 10 held at 2.00 and 5 received at 3.50, the base is 15 and the average (20 + 17.50) /
    // 15 = 2.50. With -3 held and 5 received at 4.00, the held part counts as 0 and the average is
    // 4.00.
    const SaleAmount base = counted + quantity;
    // A base of zero, as when nothing is held and nothing comes in, would mean dividing by zero;
    // the old average then stays.
    if (base.sign() > 0)
        stock["average_cost"] = s(((counted * cost) + (quantity * unitCost)).dividedToCents(base).fixed2());
    // The quantity uses the real held amount, negative included: -3 held and 5 received gives 2,
    // although the average was weighted over 5.
    stock["quantity"] = s(total.text());
    stock["revision"] = stock.value("revision", 0LL) + 1;
    m_records.replace(m_business, QStringLiteral("stock"), json_value::stringAt(stock, "id"), stock);
    return stock;
}

// The average cost is not touched: taking units away does not change what the remaining ones cost.
Json StockLedger::release(const QString &product, const QString &branch, const SaleAmount &quantity)
{
    std::optional<Json> existing = row(product, branch);
    const SaleAmount held = existing ? SaleAmount::from(existing->value("quantity", Json("0"))).value_or(SaleAmount())
                                     : SaleAmount();
    // A missing row is refused even for a quantity of zero, because there is nothing to update.
    // Releasing exactly what is held is allowed and leaves a row with quantity 0. The check comes
    // before the write, so a refusal leaves this row unchanged.
    if (!existing || held < quantity)
        throw HttpError::detail(409, QStringLiteral("Not enough stock at the source branch for this transfer."));
    Json stock = *existing;
    stock["quantity"] = s((held - quantity).text());
    stock["revision"] = stock.value("revision", 0LL) + 1;
    m_records.replace(m_business, QStringLiteral("stock"), json_value::stringAt(stock, "id"), stock);
    return stock;
}

// Looks the row up by its own id, unlike receive() and release(), which find it by product and
// branch. The counted amount replaces the old quantity without a range check here, so a caller
// that wants to refuse negative counts must do it first, for example through amount().
Json StockLedger::count(const QString &stockId, const SaleAmount &counted)
{
    std::optional<Json> existing = m_records.find(m_business, QStringLiteral("stock"), stockId);
    if (!existing)
        throw fieldRefusal("stock", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(stockId));
    Json stock = *existing;
    stock["quantity"] = s(counted.text());
    stock["revision"] = stock.value("revision", 0LL) + 1;
    m_records.replace(m_business, QStringLiteral("stock"), stockId, stock);
    return stock;
}

void StockLedger::addSerials(const Json &product, const Json &branch, const Json &serials)
{
    const QString kind = QString::fromLatin1(SerialUnitList::Kind);
    for (const Json &serial : serials) {
        const QString text = json_value::text(serial).trimmed();
        // The search covers the whole business, not just this product or branch. As units are
        // inserted one by one, a serial listed twice in the same call is also refused on its
        // second turn; the units inserted before it are then undone only by the caller's
        // transaction.
        if (!m_records.list(m_business, kind, {{QStringLiteral("serial"), text}}, 0, 1).isEmpty())
            throw fieldRefusal("lines", QStringLiteral("Serial %1 is already recorded.").arg(text));
        const QString id = newId();
        Json unit = Json::object();
        unit["id"] = s(id);
        unit["serial"] = s(text);
        unit["product"] = product.value("id", Json());
        unit["product_name"] = s(nameOf(product));
        unit["branch"] = branch.value("id", Json());
        unit["branch_name"] = branch.value("name", Json());
        // This is the status checkSerialsAvailable() asks for, so a new unit can be transferred at
        // once.
        unit["status"] = "available";
        unit["revision"] = 1;
        m_records.insert(m_business, kind, id, unit);
    }
}

// Checks without changing anything, so it has to run before moveSerials() or setSerialStatus(),
// which do not look at the current status themselves.
void StockLedger::checkSerialsAvailable(const QString &product, const QString &branch, const Json &unitIds) const
{
    QSet<QString> seen;
    for (const Json &unitId : unitIds) {
        const QString id = json_value::text(unitId);
        const std::optional<Json> unit = m_records.find(m_business, QString::fromLatin1(SerialUnitList::Kind), id);
        // A unit listed twice is refused as well; otherwise one unit could stand for two in a
        // transfer of quantity 2. Product and branch are compared too, so a unit of another
        // product cannot fill the line.
        if (seen.contains(id) || !unit || json_value::stringAt(*unit, "product") != product
            || json_value::stringAt(*unit, "branch") != branch || json_value::stringAt(*unit, "status") != "available")
            throw fieldRefusal("lines", QStringLiteral("Serial units must be available at the source branch."));
        seen.insert(id);
    }
}

// Branch and status change in one write, so a unit is not stored at its new branch with the old
// status. Ids that are not found are skipped.
void StockLedger::moveSerials(const Json &unitIds, const Json &destination, const QString &status)
{
    for (const Json &unitId : unitIds) {
        const QString id = json_value::text(unitId);
        std::optional<Json> unit = m_records.find(m_business, QString::fromLatin1(SerialUnitList::Kind), id);
        if (!unit)
            continue;
        (*unit)["branch"] = destination.value("id", Json());
        (*unit)["branch_name"] = destination.value("name", Json());
        (*unit)["status"] = s(status);
        (*unit)["revision"] = unit->value("revision", 0LL) + 1;
        m_records.replace(m_business, QString::fromLatin1(SerialUnitList::Kind), id, *unit);
    }
}

// The unit keeps its branch: during a transfer it still names the source until moveSerials() sets
// the destination.
void StockLedger::setSerialStatus(const Json &unitIds, const QString &status)
{
    for (const Json &unitId : unitIds) {
        const QString id = json_value::text(unitId);
        std::optional<Json> unit = m_records.find(m_business, QString::fromLatin1(SerialUnitList::Kind), id);
        if (!unit)
            continue;
        (*unit)["status"] = s(status);
        (*unit)["revision"] = unit->value("revision", 0LL) + 1;
        m_records.replace(m_business, QString::fromLatin1(SerialUnitList::Kind), id, *unit);
    }
}

void StockLedger::receiveBatch(const Json &product, const Json &branch, const QString &batchNumber,
                               const Json &expiresOn, const SaleAmount &quantity)
{
    const QString kind = QStringLiteral("stock_batches");
    const QString productId = json_value::stringAt(product, "id");
    // This first search leaves the branch out, because a batch number must have one expiry date
    // across all branches. One match is enough to compare with, as each batch added here has
    // passed the same check.
    const QList<Json> found = m_records.list(m_business, kind,
                                             {{QStringLiteral("product"), productId},
                                              {QStringLiteral("batch_number"), batchNumber}},
                                             0, 1);
    for (const Json &existing : found) {
        // A missing date reads as null, so a batch without an expiry date matches a delivery
        // without one, but not a delivery with a date.
        if (existing.value("expires_on", Json()) != expiresOn)
            throw fieldRefusal("lines", QStringLiteral("Batch %1 already exists with another expiry date.").arg(batchNumber));
    }
    const QString branchId = json_value::stringAt(branch, "id");
    // The second search adds the branch: the same batch held elsewhere passes the date check yet
    // gets its own row here.
    const QList<Json> here = m_records.list(m_business, kind,
                                            {{QStringLiteral("product"), productId},
                                             {QStringLiteral("branch"), branchId},
                                             {QStringLiteral("batch_number"), batchNumber}},
                                            0, 1);
    if (!here.isEmpty()) {
        Json batch = here.first();
        const SaleAmount held = SaleAmount::from(batch.value("quantity", Json("0"))).value_or(SaleAmount());
        batch["quantity"] = s((held + quantity).text());
        batch["revision"] = batch.value("revision", 0LL) + 1;
        m_records.replace(m_business, kind, json_value::stringAt(batch, "id"), batch);
        return;
    }
    const QString id = newId();
    Json batch = Json::object();
    batch["id"] = s(id);
    batch["product"] = s(productId);
    batch["product_name"] = s(nameOf(product));
    batch["branch"] = s(branchId);
    batch["branch_name"] = branch.value("name", Json());
    batch["batch_number"] = s(batchNumber);
    batch["expires_on"] = expiresOn;
    batch["quantity"] = s(quantity.text());
    batch["revision"] = 1;
    m_records.insert(m_business, kind, id, batch);
}

// Problems are written into errors instead of thrown, so a caller can gather several fields before
// refusing. The zero returned with an error is a placeholder; check errors before using the
// amount.
SaleAmount StockLedger::amount(const Json &body, const char *field, Json &errors, bool positive)
{
    const auto found = body.find(field);
    if (found == body.end() || found->is_null()) {
        errors[field] = Json::array({error_texts::required});
        return SaleAmount();
    }
    const std::optional<SaleAmount> value = SaleAmount::from(*found);
    if (!value) {
        errors[field] = Json::array({error_texts::validNumber});
        return SaleAmount();
    }
    // With positive set, 0 is refused; without it, 0 passes and -1 is refused.
    if (positive ? value->sign() <= 0 : value->sign() < 0) {
        errors[field] = Json::array({positive ? "Ensure this value is greater than 0." : "Ensure this value is greater than or equal to 0."});
        return SaleAmount();
    }
    return *value;
}
