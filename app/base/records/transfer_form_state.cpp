/*
 * Checks the inputs of a stock transfer form and builds the JSON it sends. The constructor keeps
 * the branches, the transferable products and one new operation id; the branch choices and rows
 * are public and edited from outside. refusal() is meant to pass before body() runs, since body()
 * does no checking and writes an unset branch or product as an empty string. Serial units reach
 * the body only through a row whose product is found here and is serial-tracked.
 */
#include "base/records/transfer_form_state.h"

#include "base/records/record_format.h"

#include <QSet>
#include <QUuid>

#include <algorithm>

#include "base/records/exact_decimal.h"
#include "base/util/app_error.h"
#include "base/util/compact_list_builder.h"

TransferFormState::TransferFormState(Json branches, const CompactList &products)
    : m_branches(branches.is_array() ? std::move(branches) : Json::array()),
      m_operationId(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    // product() searches this filtered list, so the id of a service or an archived product finds
    // nothing there.
    m_products = CompactListBuilder::kept(products, [](const CompactRecord &product) {
        return product.text("item_kind") != QLatin1String("service") && !product.isTrue("archived");
    });
    // The form starts with one row, and removeLine keeps it from ever dropping the last one.
    lines.append(Line{});
}

void TransferFormState::addLine()
{
    lines.append(Line{});
}

void TransferFormState::removeLine(qsizetype index)
{
    if (lines.size() > 1 && index >= 0 && index < lines.size())
        lines.removeAt(index);
}

std::optional<QString> TransferFormState::cannotOpen() const
{
    if (m_branches.size() < 2)
        return QStringLiteral("Add at least two branches before transferring stock.");
    if (m_products.empty())
        return QStringLiteral("Add products before creating a stock transfer.");
    return std::nullopt;
}

std::optional<QString> TransferFormState::refusal() const
{
    // Both branches must be set before they are compared, as the comparison dereferences them.
    if (!source || !destination || *source == *destination)
        return QStringLiteral("Select two different branches.");
    for (const Line &line : lines) {
        // Unreadable text, "0" and "-1" are refused alike. This loop also proves that each row has
        // a product, which the next loop relies on when it dereferences line.product.
        const std::optional<Decimal> quantity = exact_decimal::read(line.quantity);
        if (!line.product || !quantity || quantity->sign() <= 0)
            return QStringLiteral("Choose a product and enter a quantity greater than zero for every row.");
    }
    // Rows are compared by product id alone: the same product with quantities 2 and 3 is refused,
    // not added up to 5.
    QSet<QString> seen;
    for (const Line &line : lines) {
        if (seen.contains(*line.product))
            return QStringLiteral("Use one row per product. Combine repeated products into one quantity.");
        seen.insert(*line.product);
    }
    return std::nullopt;
}

std::optional<Json> TransferFormState::product(const QString &id) const
{
    if (const std::optional<CompactRecord> product = m_products.find(id))
        return product->json();
    return std::nullopt;
}

bool TransferFormState::serialTracked(const Json &product)
{
    // Only a JSON true counts; a text "true" or a number 1 leaves the product untracked.
    const Json &flag = json::at(product, "serial_tracking");
    return flag.is_boolean() && flag.get<bool>();
}

QString TransferFormState::productText(const Json &product)
{
    return productChoiceText(product);
}

int TransferFormState::wholeUnits(const QString &quantity)
{
    const std::optional<Decimal> read = exact_decimal::read(quantity);
    if (!read)
        throw AppError(quantity);
    // A serial unit can't be split, so 2.5 is refused here instead of being rounded.
    if (!read->isInteger())
        throw AppError(QStringLiteral("Serialized transfer quantities must be whole individual units."));
    // Beyond an int the serial picker refuses it anyway (at most 1000 units).
    return int(std::clamp<long long>(read->toInteger().value_or(1001), -1, 1001));
}

Json TransferFormState::body() const
{
    Json body = Json::object();
    // The id was made in the constructor, so two bodies built by the same form carry the same one
    // even when the rows changed in between.
    body["operation_id"] = json::toStd(m_operationId);
    body["source"] = json::toStd(source.value_or(QString()));
    body["destination"] = json::toStd(destination.value_or(QString()));
    Json out = Json::array();
    for (const Line &line : lines) {
        Json entry = Json::object();
        entry["product"] = json::toStd(line.product.value_or(QString()));
        entry["quantity"] = json::toStd(line.quantity);
        // A row without a product, or with an id that is not in the filtered list, is still
        // written, but without serials.
        const std::optional<Json> found = line.product ? product(*line.product) : std::nullopt;
        if (found && serialTracked(*found) && line.serials) {
            Json serials = Json::array();
            for (const QString &serial : *line.serials)
                serials.push_back(json::toStd(serial));
            entry["serials"] = std::move(serials);
        }
        out.push_back(std::move(entry));
    }
    body["lines"] = std::move(out);
    return body;
}
