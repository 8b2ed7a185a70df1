/*
 * Answers two requests of a document import: one turns an uploaded document into text and rows to
 * look over, the other writes the reviewed rows to the records. The two share no state, so the
 * commit works purely from the rows in its own body and checks them afresh. It settles the mode,
 * branch and supplier before the first row, then creates or updates a product for each row and,
 * outside the products mode, receives the quantity through a StockLedger. A received invoice ends
 * with a purchase record built from the lines and total gathered on the way.
 */
#include "platform/document_import/document_import_endpoints.h"

#include <QRegularExpression>
#include <QUuid>

#include "common/http_error.h"
#include "platform/records/stock_ledger.h"
#include "platform/rentals/desk_rules.h"

using desk_rules::s;
using desk_rules::textAt;

namespace {

const QString Base = QStringLiteral("/api/document-import/");
// Opening and receive move stock and so need a branch and quantities; receive also needs a
// supplier and an invoice number. A new mode would be treated as moving stock, since commit tests
// for "products" by name.
const QStringList Modes = {QStringLiteral("products"), QStringLiteral("opening"), QStringLiteral("receive")};

// The refusal of one row, named by its place (1 for the first row).
[[noreturn]] void refuseRow(qsizetype index, const QString &text)
{
    desk_rules::refuse("rows", QStringLiteral("Row %1: %2").arg(index + 1).arg(text));
}

// Reads a field as a number of zero or more. An empty result means a blank field that was not
// required; other bad input ends in refuseRow, which does not return. The message uses the field's
// name with spaces, so unit_cost reads "unit cost is required."
std::optional<SaleAmount> number(const Json &row, const char *field, qsizetype index, bool required)
{
    const QString text = textAt(row, field).trimmed();
    if (text.isEmpty()) {
        if (required)
            refuseRow(index, QStringLiteral("%1 is required.").arg(QString::fromLatin1(field).replace(u'_', u' ')));
        return std::nullopt;
    }
    const std::optional<SaleAmount> value = SaleAmount::from(Json(s(text)));
    if (!value || value->sign() < 0)
        refuseRow(index, QStringLiteral("%1 is not a valid number.").arg(QString::fromLatin1(field).replace(u'_', u' ')));
    return value;
}

// A recognised supplier invoice for a photo or PDF: two products the sample shop sells and one
// it does not.
Json sampleInvoice(const RecordStore &records, const QString &business)
{
    Json rows = Json::array();
    QStringList lines{QStringLiteral("name,sku,quantity,unit_cost")};
    // Looks through the first 40 products for two unarchived goods. A shop with fewer gives a
    // shorter sample, down to the new item alone.
    for (const Json &product : records.list(business, QStringLiteral("products"), {}, 0, 40)) {
        if (json_value::stringAt(product, "item_kind") != QLatin1String("goods") || product.value("archived", false) == true)
            continue;
        const QString name = json_value::stringAt(product, "name");
        const QString sku = json_value::stringAt(product, "sku");
        rows.push_back(Json{{"name", s(name)}, {"sku", s(sku)}, {"quantity", "12"}, {"unit_cost", "50.00"}});
        lines << QStringLiteral("%1,%2,12,50.00").arg(name, sku);
        if (rows.size() == 2)
            break;
    }
    // This row has no sku and is added whatever was found above, so the sample contains a line to
    // be created as a new product.
    rows.push_back(Json{{"name", "Recognised new item"}, {"sku", ""}, {"quantity", "6"}, {"unit_cost", "20.00"}});
    lines << QStringLiteral("Recognised new item,,6,20.00");
    return Json{{"text", s(lines.join(u'\n'))}, {"rows", rows},
                {"warning", "Sample recognition: check every line against the paper invoice."}};
}

}  // namespace

// The handlers capture this, so the object must outlive the router's use of them.
void DocumentImportEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    router.add({"POST"}, Base + QStringLiteral("extract/"), [this](const HttpRequest &request) { return extract(request); });
    router.add({"POST"}, Base + QStringLiteral("commit/"), [this](const HttpRequest &request) { return commit(request); });
}

HttpReply DocumentImportEndpoints::extract(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    // Consent has to be the JSON value true; the text "true" or a missing field is refused.
    if (body.value("consent", Json()) != Json(true))
        desk_rules::refuse("consent", QStringLiteral("Confirm that the document may be sent for recognition."));
    const QByteArray bytes = QByteArray::fromBase64(json_value::stringAt(body, "content").toLatin1());
    if (bytes.isEmpty())
        desk_rules::refuse("content", QStringLiteral("Choose a document first."));
    // The limit applies to the decoded bytes, not to the longer base64 text: 8 x 1024 x 1024 =
    // 8,388,608 bytes pass, and one more is refused.
    if (bytes.size() > MaximumDocumentBytes)
        desk_rules::refuse("content", QStringLiteral("Documents are limited to 8 MB."));
    const QString filename = json_value::stringAt(body, "filename");
    // Judged by the end of the file name, in any case: ITEMS.CSV counts as a table, items.csv.pdf
    // does not.
    static const QRegularExpression table(QStringLiteral("\\.(csv|tsv|txt)$"), QRegularExpression::CaseInsensitiveOption);
    // A table's text goes back unparsed with an empty rows list, because its rows are to be parsed
    // after the text has been edited.
    if (table.match(filename).hasMatch()) {
        return HttpReply::json(200, Json{{"text", s(QString::fromUtf8(bytes))}, {"rows", Json::array()},
                                         {"warning", "Table text read. Parse the edited table to review its rows."}});
    }
    return HttpReply::json(200, sampleInvoice(m_desk.records, scope.business));
}

HttpReply DocumentImportEndpoints::commit(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    // The checks and writes run inside the function passed to writeOnce, which is keyed on the
    // body's "id". It captures the locals of commit by reference.
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id", [&] {
        desk_rules::requireAdministrator(scope);
        if (body.value("reviewed", Json()) != Json(true))
            desk_rules::refuse("reviewed", QStringLiteral("Review every row before posting."));
        const QString mode = json_value::stringAt(body, "mode");
        if (!Modes.contains(mode))
            desk_rules::refuse("mode", QStringLiteral("Choose products, opening or receive."));
        const Json rows = body.value("rows", Json());
        if (!rows.is_array() || rows.empty())
            desk_rules::refuse("rows", QStringLiteral("Add at least one row."));
        if (rows.size() > 200)
            desk_rules::refuse("rows", QStringLiteral("Import up to 200 rows at a time."));
        StockLedger ledger(m_desk.records, scope.business);
        // Decides whether a branch and quantities are required and whether a row goes on to the
        // ledger.
        const bool moves = mode != QLatin1String("products");
        Json branch;
        if (moves)
            branch = ledger.branch(textAt(body, "branch"), "branch");
        // Stays null except in receive mode, where the purchase record at the end takes its id and
        // name.
        Json supplier;
        if (mode == QLatin1String("receive")) {
            supplier = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("suppliers"), body, "supplier");
            if (textAt(body, "invoice").trimmed().isEmpty())
                desk_rules::refuse("invoice", QStringLiteral("Enter the supplier invoice number."));
        }

        qint64 created = 0;
        qint64 updated = 0;
        qint64 stocked = 0;
        Json lines = Json::array();
        SaleAmount total;
        for (qsizetype index = 0; index < qsizetype(rows.size()); ++index) {
            const Json &row = rows.at(std::size_t(index));
            if (!row.is_object())
                refuseRow(index, QStringLiteral("not a row."));
            // In products mode a quantity may be left out, but one that is given must still be a
            // valid number.
            const std::optional<SaleAmount> quantity = number(row, "quantity", index, moves);
            const std::optional<SaleAmount> cost = number(row, "unit_cost", index, false);
            const std::optional<SaleAmount> price = number(row, "selling_price", index, false);
            // Called for its refusal alone; the value is stored further down as the text that was
            // typed.
            number(row, "minimum_price", index, false);
            const QString productId = textAt(row, "product");
            Json product;
            // An existing product is matched by its id only. A row without one creates a new
            // product, even if its name or sku is already in use.
            if (!productId.isEmpty()) {
                const std::optional<Json> found = m_desk.records.find(scope.business, QStringLiteral("products"), productId);
                if (!found)
                    refuseRow(index, QStringLiteral("the matched product no longer exists."));
                product = *found;
                ++updated;
            } else {
                const QString name = textAt(row, "name").trimmed();
                if (name.isEmpty())
                    refuseRow(index, QStringLiteral("a new product needs a name."));
                product = Json::object();
                product["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
                product["name"] = s(name);
                product["display_name"] = s(name);
                product["category"] = "Imported";
                product["item_kind"] = "goods";
                product["tax_rate"] = "16.00";
                product["tax_inclusive"] = false;
                product["bargainable"] = false;
                product["sale_units"] = Json::array();
                product["serial_tracking"] = false;
                product["reorder_level"] = "0";
                product["archived"] = false;
                // Starts at 0 because the shared step below adds one, so a new product is stored
                // with revision 1.
                product["revision"] = 0;
                ++created;
            }
            // A blank cell leaves an existing product's value as it is, while a new product gets
            // an empty text so that the field exists.
            for (const char *field : {"sku", "barcode", "unit", "minimum_price"}) {
                const QString text = textAt(row, field).trimmed();
                if (!text.isEmpty() || productId.isEmpty())
                    product[field] = s(text);
            }
            if (price)
                product["selling_price"] = s(price->fixed2());
            else if (productId.isEmpty())
                product["selling_price"] = "0.00";
            // The cost updates both price fields in all three modes, even for an opening row whose
            // stock is then skipped.
            if (cost) {
                product["buying_price"] = s(cost->fixed2());
                product["cost_price"] = s(cost->fixed2());
            }
            const QString id = json_value::stringAt(product, "id");
            product["revision"] = product.value("revision", 0LL) + 1;
            if (productId.isEmpty())
                m_desk.records.insert(scope.business, QStringLiteral("products"), id, product);
            else
                m_desk.records.replace(scope.business, QStringLiteral("products"), id, product);

            // Past this point quantity holds a value, as the dereferences below need.
            if (!moves || !quantity)
                continue;
            // A row without a cost is received at zero and adds nothing to the invoice total.
            const SaleAmount unitCost = cost.value_or(SaleAmount());
            // Opening stock only where the branch holds none of the product yet.
            if (mode == QLatin1String("opening")) {
                // A missing row, a zero or an unreadable quantity lets the opening stock in; any
                // other quantity skips it. The product changes above stay, and the row is missing
                // from stocked.
                const std::optional<Json> existing = ledger.row(id, json_value::stringAt(branch, "id"));
                if (existing && SaleAmount::from(existing->value("quantity", Json("0"))).value_or(SaleAmount()) != SaleAmount())
                    continue;
            }
            ledger.receive(product, branch, *quantity, unitCost);
            ++stocked;
            lines.push_back(Json{{"product", s(id)}, {"product_name", product.value("name", Json())},
                                 {"quantity", s(quantity->text())}, {"unit_cost", s(unitCost.text())}});
            // Each line is rounded to the cent before it is added: 12 x 50.00 and 6 x 20.00 give
            // 600.00 + 120.00 = 720.00.
            total += (*quantity * unitCost).cents();
        }

        // Created and updated together equal count, as each row is one or the other; stocked can
        // be lower.
        Json reply{{"id", body.value("id", Json())}, {"mode", s(mode)}, {"count", qint64(rows.size())},
                   {"created", created}, {"updated", updated}, {"stocked", stocked}};
        if (mode == QLatin1String("receive")) {
            // The reference is taken from the first eight characters of the id, so an id starting
            // 3f9a1c2b gives PO-3F9A1C2B.
            const QString purchaseId = QUuid::createUuid().toString(QUuid::WithoutBraces);
            Json purchase{{"id", s(purchaseId)},
                          {"reference", s(QStringLiteral("PO-") + purchaseId.left(8).toUpper())},
                          {"branch", branch.value("id", Json())},
                          {"branch_name", branch.value("name", Json())},
                          {"supplier", supplier.value("id", Json())},
                          {"supplier_name", supplier.value("name", Json())},
                          {"invoice", s(textAt(body, "invoice").trimmed())},
                          {"status", "received"},
                          {"total", s(total.fixed2())},
                          {"lines", lines},
                          {"revision", 1}};
            m_desk.records.insert(scope.business, QStringLiteral("purchases"), purchaseId, purchase);
            reply["purchase"] = s(purchaseId);
        }
        return reply;
    }, 201);
}
