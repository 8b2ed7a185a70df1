/*
 * Collects what is typed into the variations dialog, checks it, and sends it as one create
 * request. The public fields and the rows hold raw text until save lets m_request ask payload for
 * a body, so a wrong input is reported at that point and not while typing. m_request also owns the
 * saving and held-body states, which decide the confirm label and whether an error carries the
 * uncertain note. The object must already belong to a shared pointer when save is called.
 */
#include "base/catalogue/variant_form_state.h"

#include <QUuid>

#include "base/net/api.h"
#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"

const QString VariantFormState::UncertainNote = QStringLiteral(
    "\nThe outcome is uncertain. Retry the same request or check Products before starting another entry.");

// An empty describe function is replaced by the default one, because save calls m_describe without
// testing it.
VariantFormState::VariantFormState(const Json &branches, DescribeFunction describe)
    : m_describe(describe ? std::move(describe) : describeFunction()),
      m_operationId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_request(WriteRequest::create(WritePolicy::ReleaseOnDefiniteAnswer))
{
    // Anything other than an array leaves m_branches an empty array, so no branch is preset.
    if (branches.is_array()) {
        for (const Json &branch : branches) {
            m_branches.push_back(Json{{"id", json::toStd(json::textAt(branch, "id"))},
                                      {"name", json::toStd(json::textAt(branch, "name"))}});
        }
    }
    // With two or more branches the choice stays unset, and payload refuses opening stock until
    // one is picked.
    if (m_branches.size() == 1)
        branch = json::textAt(m_branches.at(0), "id");
    addRow();
}

// The pointer leads into m_rows, so use it before the next addRow or removeRow. A key that is no
// longer there gives null.
VariantRow *VariantFormState::row(int key)
{
    for (VariantRow &row : m_rows) {
        if (row.key == key)
            return &row;
    }
    return nullptr;
}

void VariantFormState::addRow()
{
    if (m_rows.size() >= MostRows)
        return;
    VariantRow row;
    // Keys count up and are not reused: after rows 0, 1 and 2, removing 1 and adding another gives
    // key 3.
    row.key = m_nextKey++;
    m_rows.append(row);
}

void VariantFormState::removeRow(int key)
{
    // The last row stays, so payload has at least one variant to send.
    if (m_rows.size() <= 1)
        return;
    m_rows.removeIf([key](const VariantRow &row) { return row.key == key; });
}

QString VariantFormState::confirmLabel() const
{
    // Tested first, so a running request shows as saving whether or not a body is held.
    if (saving())
        return QStringLiteral("Saving…");
    return holdsFrozen() ? QStringLiteral("Retry same request") : QStringLiteral("Create variations");
}

Decimal VariantFormState::number(const QString &typed, const QString &label)
{
    const std::optional<Decimal> value = exact_decimal::read(typed);
    if (!value || value->isNegative())
        throw AppError(label + QStringLiteral(" must be zero or greater."));
    return *value;
}

// The first refusal ends the check, so the order here is the order in which the user meets the
// messages: name and style, selling and minimum price, the rows, then the remaining numbers.
Json VariantFormState::payload() const
{
    const QString trimmedName = name.trimmed();
    const QString trimmedStyle = styleCode.trimmed();
    if (trimmedName.isEmpty() || trimmedStyle.isEmpty())
        throw AppError(QStringLiteral("Enter a product name and shared style code."));
    const Decimal selling = number(sellingPrice, QStringLiteral("Selling price"));
    const Decimal minimum = number(minimumPrice, QStringLiteral("Minimum price"));
    // Equal prices pass: a minimum of 100 with a selling price of 100 is accepted, 100.01 is not.
    if (minimum > selling)
        throw AppError(QStringLiteral("Minimum price cannot exceed the selling price."));
    Json variants = Json::array();
    for (const VariantRow &row : m_rows) {
        if (row.sku.trimmed().isEmpty() || (row.size.trimmed().isEmpty() && row.colour.trimmed().isEmpty()))
            throw AppError(QStringLiteral("Every row needs a product code and a size or colour."));
        const Decimal quantity = number(row.quantity, QStringLiteral("Opening quantity"));
        // Rows at "0" need no branch; a single row with "3" does.
        if (quantity.sign() > 0 && !branch)
            throw AppError(QStringLiteral("Choose a branch for opening stock."));
        Json line = Json::object();
        line["sku"] = json::toStd(row.sku.trimmed());
        line["barcode"] = json::toStd(row.barcode.trimmed());
        line["size"] = json::toStd(row.size.trimmed());
        line["colour"] = json::toStd(row.colour.trimmed());
        // The quantity goes as typed: the platform reads it.
        line["quantity"] = json::toStd(row.quantity.trimmed());
        variants.push_back(std::move(line));
    }
    const Decimal buying = number(buyingPrice, QStringLiteral("Buying price"));
    const Decimal reorder = number(reorderLevel, QStringLiteral("Alert level"));
    const Decimal tax = number(taxRate, QStringLiteral("Tax rate"));

    Json product = Json::object();
    product["name"] = json::toStd(trimmedName);
    product["style_code"] = json::toStd(trimmedStyle);
    // Prices travel as text, which keeps them out of binary floating point.
    product["selling_price"] = json::toStd(exact_decimal::plain(selling));
    product["minimum_price"] = json::toStd(exact_decimal::plain(minimum));
    product["buying_price"] = json::toStd(exact_decimal::plain(buying));
    product["reorder_level"] = json::toStd(exact_decimal::plain(reorder));
    product["tax_rate"] = json::toStd(exact_decimal::plain(tax));
    product["tax_inclusive"] = taxInclusive;
    product["bargainable"] = bargainable;
    product["unit"] = "piece";

    Json body = Json::object();
    // The id is read, not renewed, so a body corrected after a refusal still carries it.
    body["operation_id"] = json::toStd(m_operationId);
    // Null gets this far only when every opening quantity is zero.
    body["branch"] = branch ? Json(json::toStd(*branch)) : Json();
    body["product"] = std::move(product);
    body["variants"] = std::move(variants);
    return body;
}

QCoro::Task<bool> VariantFormState::save(std::shared_ptr<Api> api)
{
    // Comes before m_error is cleared, so a second press leaves the state untouched.
    if (saving())
        co_return false;
    // The lines after co_await use members, and the body callback holds a bare this; keep holds
    // the object until the coroutine ends.
    const std::shared_ptr<VariantFormState> keep = shared_from_this();
    m_error.clear();
    QCoro::Task<WriteResult> attempt = m_request->attempt(
        [this] { return payload(); },
        [api](Json body) { return api->writeRecord("POST", QString::fromLatin1(Path), std::move(body)); });
    const WriteResult result = co_await std::move(attempt);
    if (result.ignored)
        co_return false;
    if (result.failure) {
        m_error = m_describe(result.failure->error);
        // Asked after the attempt: a body still held means the outcome is unknown, while a
        // definite refusal has released it.
        if (holdsFrozen())
            m_error += UncertainNote;
        co_return false;
    }
    co_return true;
}
