/*
 * Creates and edits the records behind the back-office forms, filling in what each kind derives
 * from other records, such as branch names, a starting status or opening stock. The table in
 * formKinds() decides which kinds the two generic routes accept and how their numbers and audit
 * entries are treated. Both handlers do their work inside records_write::once, tidy the numbers,
 * hand the write to the shared collections and then add the audit entry. In create() the checks
 * come before the insert, and stock is received only afterwards because the ledger takes the saved
 * product.
 */
#pragma GCC diagnostic ignored "-Wrestrict"

#include "record_form_endpoints.h"

#include <QHash>

#include "audit_log.h"
#include "common/error_texts.h"
#include "records_write.h"
#include "platform/sale_amount.h"
#include "stock_ledger.h"

using records_write::s;

namespace {

// The kinds this class serves, each with the fields that hold numbers and the name of the thing
// in the audit log.
struct FormKind {
    // Only the fields named here are trimmed by normalised(); a new numeric form field has to be
    // added to get the same treatment.
    QStringList decimals;
    // A prefix for the audit action, which can differ from the kind: an approval is logged as
    // "price_approval_created".
    const char *auditName;
};

// Keyed by the kind as it stands in the URL. The table is built on the first call and shared after
// that; adding an entry opens both the POST and the PATCH route for that kind.
const QHash<QString, FormKind> &formKinds()
{
    static const QHash<QString, FormKind> kinds = {
        {QStringLiteral("products"),
         {{QStringLiteral("selling_price"), QStringLiteral("buying_price"), QStringLiteral("cost_price"),
           QStringLiteral("minimum_price"), QStringLiteral("tax_rate"), QStringLiteral("reorder_level")},
          "product"}},
        {QStringLiteral("branches"), {{}, "branch"}},
        {QStringLiteral("customers"), {{QStringLiteral("credit_limit")}, "customer"}},
        {QStringLiteral("suppliers"), {{}, "supplier"}},
        {QStringLiteral("expenses"), {{QStringLiteral("amount")}, "expense"}},
        {QStringLiteral("approvals"), {{QStringLiteral("price")}, "price_approval"}},
    };
    return kinds;
}

// Numbers typed into the forms arrive as text, maybe with blanks around them: a number is stored
// trimmed. Text that is no number stays as sent, for the collection's own check to refuse with
// the other bad fields of the body.
Json normalised(const Json &body, const QStringList &decimals)
{
    // Works on a copy, so the body handed to once() stays as it was sent. " 12.50 " becomes
    // "12.50", "abc " keeps its blank, and a value sent as a JSON number is passed over.
    Json out = body;
    for (const QString &field : decimals) {
        const std::string key = s(field);
        const auto found = out.find(key);
        if (found == out.end() || !found->is_string())
            continue;
        const QString text = json_value::text(*found).trimmed();
        if (SaleAmount::from(Json(s(text))))
            *found = s(text);
    }
    return out;
}

}  // namespace

void RecordFormEndpoints::install(HttpRouter &router)
{
    // Keeps the wide patterns from claiming paths of other handlers: "staff" is not in the table,
    // so /api/staff/ is not served here.
    const RouteCheck served = [](const QHash<QString, QString> &params) {
        return formKinds().contains(params.value(QStringLiteral("kind")));
    };
    router.add({"POST"}, QStringLiteral("/api/{kind}/"), [this](const HttpRequest &request) { return create(request); },
               served);
    router.add({"PATCH"}, QStringLiteral("/api/{kind}/{id}/"),
               [this](const HttpRequest &request) { return update(request); }, served);
}

HttpReply RecordFormEndpoints::create(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const QString kind = request.param(QStringLiteral("kind"));
    // value() returns a copy, and binding it to a const reference keeps that copy alive until the
    // method ends. The lambda below captures it by reference, so it has to run before then. A kind
    // outside the table would give an empty FormKind, which the route check rules out.
    const FormKind &form = formKinds().value(kind);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        Json record = normalised(body, form.decimals);
        const Json opening = record.value("opening_stock", Json());
        // Taken out for every kind, so it is never stored as a field of the record; only products
        // use it further down.
        record.erase("opening_stock");
        StockLedger ledger(m_context.records, scope.business);
        if (kind == QLatin1String("products")) {
            // The till and the receipts read the buying price under its older name.
            if (record.contains("buying_price") && !record.contains("cost_price"))
                record["cost_price"] = record["buying_price"];
        } else if (kind == QLatin1String("expenses")) {
            const Json branch = ledger.branch(records_write::text(record, "branch"), "branch");
            record["branch_name"] = branch.value("name", Json());
            // Set after the body has been copied, so a status sent by the form is overwritten and
            // a new expense always waits for approval.
            record["status"] = "draft";
            record["created_at"] = s(m_context.clock.nowText());
        } else if (kind == QLatin1String("approvals")) {
            // A missing price arrives here as null. The test comes before the insert because
            // normalised() lets text that is no number through.
            if (!SaleAmount::from(record.value("price", Json())))
                throw records_write::fieldRefusal("price", QString::fromLatin1(error_texts::validNumber));
            const Json product = ledger.product(records_write::text(record, "product"), "product");
            // Falls back to name only when display_name is absent; one that is present but empty
            // is used as it is.
            record["product_name"] = product.value("display_name", product.value("name", Json()));
            record["status"] = "pending";
            record["created_at"] = s(m_context.clock.nowText());
        } else if (kind == QLatin1String("customers") && !record.contains("balance")) {
            record["balance"] = "0.00";
        }

        Json openingBranch;
        // Doubles as the sign that there is stock to receive: it stays unset for other kinds and
        // for products whose opening_stock is missing or not an object.
        std::optional<SaleAmount> openingQuantity;
        if (kind == QLatin1String("products") && opening.is_object()) {
            Json errors = Json::object();
            openingBranch = ledger.branch(records_write::text(opening, "branch"), "opening_stock");
            openingQuantity = StockLedger::amount(opening, "quantity", errors, true);
            // Refused before the product is inserted, and under opening_stock, the field the form
            // sent, rather than the nested quantity.
            if (!errors.empty())
                throw records_write::fieldRefusal("opening_stock", QStringLiteral("Opening stock quantity must be greater than zero."));
        }
        const Json saved = m_context.collections.insertRecord(scope, kind, record);
        if (openingQuantity) {
            // The cost comes from the product as saved, so 10 units of a product with a
            // buying_price of "8.00" are received at 8.00 each. Without a buying price the cost is
            // read from "0".
            const SaleAmount cost = SaleAmount::from(saved.value("buying_price", Json("0"))).value_or(SaleAmount());
            ledger.receive(saved, openingBranch, *openingQuantity, cost);
            audit_log::add(m_context.records, scope.business, scope.actor, QStringLiteral("opening_stock_recorded"),
                           audit_log::details(), m_context.clock.nowText());
        }
        // A product created with opening stock leaves two entries, opening_stock_recorded and then
        // product_created.
        audit_log::add(m_context.records, scope.business, scope.actor,
                       QString::fromLatin1(form.auditName) + QStringLiteral("_created"), audit_log::details(),
                       m_context.clock.nowText());
        return HttpReply::json(201, saved);
    });
}

// Applies just the fields that were sent. Names and prices copied from another field are refreshed
// only when their source is among the changes.
HttpReply RecordFormEndpoints::update(const HttpRequest &request)
{
    const RequestScope scope = m_context.resolve(request);
    const QString kind = request.param(QStringLiteral("kind"));
    const QString id = request.param(QStringLiteral("id"));
    const FormKind &form = formKinds().value(kind);
    const Json body = request.jsonObjectBody();
    return records_write::once(m_context, scope, request, body, [&] {
        const Json current = records_write::existing(m_context, scope, kind, id);
        // Looks at the stored status, not at the one in the body, so sending "draft" along doesn't
        // unlock an approved expense.
        if (kind == QLatin1String("expenses") && json_value::stringAt(current, "status") != QLatin1String("draft"))
            throw records_write::conflict(QStringLiteral("Approved expenses are locked for audit."));
        Json changes = normalised(body, form.decimals);
        // branch_name is a copy, so it has to move together with branch or the expense would show
        // the old branch's name.
        if (kind == QLatin1String("expenses") && changes.contains("branch")) {
            const Json branch = StockLedger(m_context.records, scope.business).branch(records_write::text(changes, "branch"), "branch");
            changes["branch_name"] = branch.value("name", Json());
        }
        // Unlike in create(), a cost_price sent in the same body gives way to the buying price, so
        // the two fields are equal after each change of buying_price.
        if (kind == QLatin1String("products") && changes.contains("buying_price"))
            changes["cost_price"] = changes["buying_price"];
        const Json saved = m_context.collections.updateRecord(scope, kind, id, changes, true);
        audit_log::add(m_context.records, scope.business, scope.actor,
                       QString::fromLatin1(form.auditName) + QStringLiteral("_updated"), audit_log::details(),
                       m_context.clock.nowText());
        return HttpReply::json(200, saved);
    });
}
