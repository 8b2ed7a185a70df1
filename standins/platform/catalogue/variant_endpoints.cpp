/*
 * Creates a family of product variations from one request, together with their stock rows. The
 * request passes the administrator check, then makeFamily runs under writeOnce, which ties the
 * work to the operation_id. makeFamily reads the shared fields first, then checks the rows in one
 * loop and stores them in a second, so the second loop can rely on what the first accepted.
 * Refusals leave by exception at the first problem found.
 */
#include "platform/catalogue/variant_endpoints.h"

#include <QSet>
#include <QStringList>
#include <QUuid>

#include "common/http_error.h"
#include "platform/catalogue/stock_quantity.h"
#include "platform/rentals/desk_rules.h"

using desk_rules::s;

namespace {

constexpr int MostRows = 50;

// Rows are numbered from 1 in the text. Callers use values such as the quantity straight after
// this call without another test, which is sound only because it never returns.
[[noreturn]] void refuseRow(int row, const QString &text)
{
    desk_rules::refuse("variants", QStringLiteral("Row %1: %2").arg(row).arg(text));
}

// A price or level of the shared product: a number of zero or more, stored as its plain text.
QString amountAt(const Json &product, const char *field)
{
    // The text comes from the parsed amount and not from the request, so "1e3" is kept as plain
    // digits.
    const std::optional<SaleAmount> amount = stock_quantity::read(product.value(field, Json()));
    if (!amount || amount->sign() < 0)
        desk_rules::refuse(field, QStringLiteral("Enter a number of zero or more."));
    return amount->text();
}

// The filter names only the one field, so an archived product's code or barcode still counts as
// taken.
bool usedBy(const RecordStore &records, const QString &business, const char *field, const QString &value)
{
    return records.count(business, QStringLiteral("products"), {{QString::fromLatin1(field), value}}) > 0;
}

}  // namespace

VariantEndpoints::VariantEndpoints(DeskContext context) : m_desk(std::move(context)) {}

void VariantEndpoints::install()
{
    m_desk.server.router().add({"POST"}, QStringLiteral("/api/products/variants/"),
                               [this](const HttpRequest &request) { return create(request); });
}

HttpReply VariantEndpoints::create(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    // makeFamily is handed over instead of called, so writeOnce decides whether it runs. The
    // lambda holds references to scope and body, which live until create returns.
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id",
                                 [&] { return makeFamily(scope, body); }, 201);
}

Json VariantEndpoints::makeFamily(const RequestScope &scope, const Json &body)
{
    const Json shared = body.value("product", Json());
    if (!shared.is_object())
        desk_rules::refuse("product", QString::fromLatin1(error_texts::required));
    const QString name = desk_rules::trimmedAt(shared, "name");
    const QString style = desk_rules::trimmedAt(shared, "style_code");
    if (name.isEmpty())
        desk_rules::refuse("name", QString::fromLatin1(error_texts::blank));
    if (style.isEmpty())
        desk_rules::refuse("style_code", QString::fromLatin1(error_texts::blank));
    const QString selling = amountAt(shared, "selling_price");
    const QString minimum = amountAt(shared, "minimum_price");
    const QString buying = amountAt(shared, "buying_price");
    const QString reorder = amountAt(shared, "reorder_level");
    const QString taxRate = amountAt(shared, "tax_rate");
    // Both texts came out of amountAt, so parsing them again is expected to succeed and the
    // results are used untested. Equal prices are allowed.
    if (*SaleAmount::from(Json(s(minimum))) > *SaleAmount::from(Json(s(selling))))
        desk_rules::refuse("minimum_price", QStringLiteral("The lowest allowed price cannot exceed the selling price."));
    const bool taxInclusive = desk_rules::flag(shared, "tax_inclusive");
    const bool bargainable = desk_rules::flag(shared, "bargainable");

    // Stays empty when the request names no branch, which is accepted as long as no row brings
    // opening stock.
    std::optional<Json> branch;
    if (!body.value("branch", Json()).is_null())
        branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), body, "branch");
    const Json rows = body.value("variants", Json());
    if (!rows.is_array() || rows.empty() || rows.size() > std::size_t(MostRows))
        desk_rules::refuse("variants", QStringLiteral("Send from 1 to %1 variations.").arg(MostRows));

    // Every row is checked before anything is stored.
    QSet<QString> skus;
    // These sets catch a code repeated within the request, which the store cannot show because no
    // row has been inserted yet.
    QSet<QString> barcodes;
    int number = 0;
    for (const Json &row : rows) {
        ++number;
        if (!row.is_object())
            refuseRow(number, QStringLiteral("expected an object."));
        const QString sku = desk_rules::trimmedAt(row, "sku");
        const QString barcode = desk_rules::trimmedAt(row, "barcode");
        if (sku.isEmpty())
            refuseRow(number, QStringLiteral("a product code is required."));
        // One of the two is enough; without either, the variation would have the same name as the
        // shared product.
        if (desk_rules::trimmedAt(row, "size").isEmpty() && desk_rules::trimmedAt(row, "colour").isEmpty())
            refuseRow(number, QStringLiteral("give a size or a colour."));
        if (skus.contains(sku) || usedBy(m_desk.records, scope.business, "sku", sku))
            refuseRow(number, QStringLiteral("product code %1 is already used.").arg(sku));
        // An empty barcode is neither compared nor remembered, so several rows may leave it out.
        if (!barcode.isEmpty() && (barcodes.contains(barcode) || usedBy(m_desk.records, scope.business, "barcode", barcode)))
            refuseRow(number, QStringLiteral("barcode %1 is already used.").arg(barcode));
        skus.insert(sku);
        if (!barcode.isEmpty())
            barcodes.insert(barcode);
        const std::optional<SaleAmount> quantity = stock_quantity::read(row.value("quantity", Json()));
        if (!quantity || quantity->sign() < 0)
            refuseRow(number, QStringLiteral("the opening quantity must be a number of zero or more."));
        // A quantity of 0 needs no branch. The refusal goes under "branch" and not under the row,
        // since that is the field to fill in.
        if (quantity->sign() > 0 && !branch)
            desk_rules::refuse("branch", QStringLiteral("Choose a branch for opening stock."));
    }

    // Read once, as the same branches serve each row in the loop below.
    const QList<Json> branches = m_desk.records.list(scope.business, QStringLiteral("branches"), {}, 0, -1);
    Json products = Json::array();
    Json stock = Json::array();
    for (const Json &row : rows) {
        // The name "Polo" with size "M" and colour "Red" becomes "Polo M Red"; an empty part is
        // left out, so no double space appears.
        QStringList parts{name};
        for (const char *key : {"size", "colour"}) {
            const QString part = desk_rules::trimmedAt(row, key);
            if (!part.isEmpty())
                parts.append(part);
        }
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const QString barcode = desk_rules::trimmedAt(row, "barcode");
        Json product = Json::object();
        product["id"] = s(id);
        product["name"] = s(parts.join(QLatin1Char(' ')));
        product["display_name"] = product["name"];
        product["sku"] = s(desk_rules::trimmedAt(row, "sku"));
        // No barcode is stored as null, not as empty text.
        product["barcode"] = barcode.isEmpty() ? Json() : Json(s(barcode));
        product["category"] = "Variations";
        product["item_kind"] = "goods";
        product["unit"] = "piece";
        product["selling_price"] = s(selling);
        // The buying price goes into both cost_price and buying_price here, and into average_cost
        // on the stock rows; a change to one needs a look at the others.
        product["cost_price"] = s(buying);
        product["minimum_price"] = s(minimum);
        product["bargainable"] = bargainable;
        product["tax_rate"] = s(taxRate);
        product["tax_inclusive"] = taxInclusive;
        product["sale_units"] = Json::array();
        product["serial_tracking"] = false;
        product["commission_staff_enabled"] = false;
        product["archived"] = false;
        product["buying_price"] = s(buying);
        product["reorder_level"] = s(reorder);
        product["batch_tracking"] = false;
        product["style_code"] = s(style);
        product["size"] = s(desk_rules::trimmedAt(row, "size"));
        product["colour"] = s(desk_rules::trimmedAt(row, "colour"));
        product["revision"] = 1;
        // Products are stored one by one, so a failure in a later row depends on the surrounding
        // transaction to undo the earlier ones.
        m_desk.records.insert(scope.business, QStringLiteral("products"), id, product);
        products.push_back(product);

        // Used without a test because the checking loop has already refused rows whose quantity
        // cannot be read.
        const SaleAmount opening = *stock_quantity::read(row.value("quantity", Json()));
        for (const Json &place : branches) {
            const QString branchId = json_value::stringAt(place, "id");
            // With no branch chosen this is false throughout and the rows start at zero. With an
            // opening quantity of 5 and three branches, the chosen one gets "5.000" and the other
            // two "0.000".
            const bool here = branch && json_value::stringAt(*branch, "id") == branchId;
            const QString stockId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json record = Json::object();
            record["id"] = s(stockId);
            record["product"] = s(id);
            record["product_name"] = product["name"];
            record["branch"] = s(branchId);
            record["branch_name"] = place.value("name", Json());
            record["quantity"] = s(stock_quantity::stored(here ? opening : SaleAmount()));
            record["reorder_level"] = s(reorder);
            record["average_cost"] = s(buying);
            record["revision"] = 1;
            m_desk.records.insert(scope.business, QStringLiteral("stock"), stockId, record);
            stock.push_back(record);
        }
    }
    // The records are returned as stored, with their new ids, beside the operation_id that was
    // sent.
    return Json{{"operation_id", body.value("operation_id", Json())}, {"products", products}, {"stock", stock}};
}
