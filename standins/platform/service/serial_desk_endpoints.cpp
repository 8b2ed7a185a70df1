/*
 * Handlers for managing serial-numbered stock, restricted to callers who pass the manager check.
 * Reads build their reply directly, while each write hands its work to ServiceContext::once() as a
 * callback keyed by "operation_id". Inside such a callback the order is fixed: load the record,
 * collect field errors, refuse if there are any, and only then save. A product enters the scheme
 * through initialize(), which creates one unit per piece in stock; unitState() and assign() then
 * move those units between states. All data lives in the record store, so the handlers share no
 * state beyond the context.
 */
#include "serial_desk_endpoints.h"

#include <QHash>
#include <QSet>
#include <QUuid>

#include "platform/sale_amount.h"
#include "platform/serial_unit_list.h"

using namespace service_rules;

namespace {

// The record kind of the units, taken from SerialUnitList so that both read and write the same
// collection.
const QString Units = QString::fromLatin1(SerialUnitList::Kind);

// One permitted move of a unit: the states it may start from and the state it ends in. The target
// is a bare pointer, which works because the table below fills it with string literals.
struct UnitAction {
    QStringList from;
    const char *to;
};

// Finds a move by the action word the client sends. The table is a local static, built on the
// first call and only read afterwards.
const QHash<QString, UnitAction> &unitActions()
{
    // A state missing from the start lists cannot be left by these actions: "sold" and
    // "written_off" appear in none of them, so such units stay as they are.
    static const QHash<QString, UnitAction> actions = {
        {QStringLiteral("quarantine"), {{QStringLiteral("available")}, "quarantined"}},
        {QStringLiteral("release"), {{QStringLiteral("quarantined")}, "available"}},
        {QStringLiteral("write_off"),
         {{QStringLiteral("available"), QStringLiteral("quarantined")}, "written_off"}},
    };
    return actions;
}

}  // namespace

void SerialDeskEndpoints::install(HttpRouter &router)
{
    // Adapts a member function to the router's handler form. The router reference is used only
    // while install() runs, but each stored handler keeps "this", so the endpoints object must
    // outlive the use of its routes.
    const auto route = [this, &router](const QList<QByteArray> &methods, const char *pattern,
                                       HttpReply (SerialDeskEndpoints::*handler)(const HttpRequest &) const) {
        router.add(methods, QString::fromLatin1(pattern),
                   [this, handler](const HttpRequest &request) { return (this->*handler)(request); });
    };
    route({"GET"}, "/api/industry/serials/units/{id}/history/", &SerialDeskEndpoints::history);
    route({"POST"}, "/api/industry/serials/units/{id}/state/", &SerialDeskEndpoints::unitState);
    route({"GET"}, "/api/industry/serials/exceptions/", &SerialDeskEndpoints::exceptions);
    route({"POST"}, "/api/industry/serials/exceptions/{id}/assign/", &SerialDeskEndpoints::assign);
    // Both methods share one path, so the handler chooses by method: GET shows the counts that a
    // later POST has to match.
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/serials/items/{product}/initialize/"),
               [this](const HttpRequest &request) {
                   return request.method() == "GET" ? balances(request) : initialize(request);
               });
}

HttpReply SerialDeskEndpoints::history(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    m_context.requireManager(scope);
    const Json unit = m_context.record(scope.business, Units, request.param(QStringLiteral("id")));
    QStringList lines = {
        json_value::stringAt(unit, "product_name"),
        QStringLiteral("Branch: ") + json_value::stringAt(unit, "branch_name"),
        QStringLiteral("Status: ") + words(json_value::stringAt(unit, "status")),
    };
    // A unit without a history yields no lines here. The three texts go through a single arg()
    // call, which fills the places in one pass, so a note that itself contains "%1" is printed as
    // written.
    for (const Json &entry : unit.value("history", Json::array()))
        lines.append(QStringLiteral("%1 · %2 · %3")
                         .arg(json_value::stringAt(entry, "to"), json_value::stringAt(entry, "note"),
                              json_value::stringAt(entry, "actor")));
    return pdf(QStringLiteral("Serial ") + json_value::stringAt(unit, "serial"), lines);
}

HttpReply SerialDeskEndpoints::unitState(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            // The unit is loaded inside the callback, so the status judged below is that of the
            // same record that gets changed and saved.
            Json unit = m_context.record(scope.business, Units, request.param(QStringLiteral("id")));
            checkRevision(body, unit);
            Json errors = Json::object();
            requiredText(body, "operation_id", errors);
            const QString reason = requiredText(body, "reason", errors, 240);
            const QString action = json_value::stringAt(body, "action");
            const auto found = unitActions().constFind(action);
            // An unknown action and an action that does not fit the status are separate errors.
            // For example, "release" on an available unit finds its entry, but that entry starts
            // only from "quarantined", so it is refused.
            if (found == unitActions().constEnd())
                addError(errors, "action", QStringLiteral("\"%1\" is not a valid choice.").arg(action));
            else if (!found->from.contains(json_value::stringAt(unit, "status")))
                addError(errors, "action",
                         QStringLiteral("A %1 unit cannot be given \"%2\".")
                             .arg(words(json_value::stringAt(unit, "status")), words(action)));
            // Must come before "found" is used below: for an unknown action it is the end
            // iterator, and this throw is what keeps it from being dereferenced.
            refuseIfAny(errors);

            unit["status"] = found->to;
            // The new entry goes at the end, so the history stays in the order of the changes; a
            // unit that has none starts with an empty list.
            Json history = unit.value("history", Json::array());
            Json entry = Json::object();
            entry["to"] = found->to;
            entry["note"] = s(reason);
            entry["actor"] = s(m_context.actorName(scope));
            entry["at"] = s(m_context.clock().nowText());
            history.push_back(std::move(entry));
            unit["history"] = std::move(history);
            return m_context.save(scope.business, Units, std::move(unit));
        },
        200);
}

HttpReply SerialDeskEndpoints::exceptions(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    m_context.requireManager(scope);
    // Filtering happens before paging, so the pages are cut from the open exceptions alone.
    QList<Json> open;
    for (Json &exception : m_context.all(scope.business, QString::fromLatin1(ExceptionKind))) {
        if (json_value::stringAt(exception, "status") == QLatin1String("open"))
            open.append(std::move(exception));
    }
    return m_context.page(std::move(open), request);
}

// Settles an exception by tying concrete units to it. Nothing is saved until every chosen unit has
// passed, so a refusal leaves both the units and the exception as they were.
HttpReply SerialDeskEndpoints::assign(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    const QString kind = QString::fromLatin1(ExceptionKind);
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            Json exception = m_context.record(scope.business, kind, request.param(QStringLiteral("id")));
            if (json_value::stringAt(exception, "status") != QLatin1String("open"))
                throw refusal("non_field_errors", QStringLiteral("This exception was already resolved."));
            Json errors = Json::object();
            requiredText(body, "operation_id", errors);
            const QString reason = requiredText(body, "reason", errors, 240);
            // Thrown at once instead of being collected, since no choice of serials could satisfy
            // a quantity such as 1.5.
            const std::optional<SaleAmount> quantity = SaleAmount::from(exception.value("quantity", Json()));
            if (!quantity || !quantity->isWhole())
                throw refusal("non_field_errors",
                              QStringLiteral("This legacy sale needs manual review because it contains a "
                                             "fractional serial unit."));
            const Json &serials = body.value("serials", Json());
            QList<Json> units;
            QSet<QString> seen;
            // The count is compared as an exact amount: with a quantity of 2, a list of three ids
            // is refused with "Choose exactly 2 units."
            if (!serials.is_array() || SaleAmount(qint64(serials.size())) != *quantity)
                addError(errors, "serials", QStringLiteral("Choose exactly %1 units.").arg(quantity->text()));
            // Something other than a list has already been reported above, so the loop then runs
            // over an empty one. The other ids are still checked after a wrong count, so the
            // client gets all the errors together.
            for (const Json &id : serials.is_array() ? serials : Json::array()) {
                const QString unitId = json_value::text(id);
                const std::optional<Json> unit = m_context.find(scope.business, Units, unitId);
                // The first copy of an id is accepted and put into "seen"; a second copy fails
                // here. Without that test one unit could fill two places of the count.
                if (!unit || seen.contains(unitId)
                    || json_value::stringAt(*unit, "status") != QLatin1String("available")
                    || reference(*unit, "product") != reference(exception, "product")
                    || reference(*unit, "branch") != reference(exception, "branch")) {
                    addError(errors, "serials",
                             QStringLiteral("Unit \"%1\" is not an available unit of this item here.")
                                 .arg(unitId));
                    continue;
                }
                seen.insert(unitId);
                units.append(*unit);
            }
            refuseIfAny(errors);

            for (Json &unit : units) {
                unit["status"] = "sold";
                // The unit keeps the receipt of the exception, which links the piece to its sale.
                unit["sale_receipt"] = exception.value("receipt", Json());
                m_context.save(scope.business, Units, std::move(unit));
            }
            // Leaving "open" takes the exception out of the listing and makes a later assignment
            // fail at the status check above.
            exception["status"] = "resolved";
            exception["serials"] = serials;
            exception["reason"] = s(reason);
            return m_context.save(scope.business, kind, std::move(exception));
        },
        200);
}

// The shared precondition of balances() and initialize(). It throws instead of collecting errors,
// so callers can use the product it returns without a further check.
Json SerialDeskEndpoints::trackableProduct(const QString &business, const QString &id) const
{
    const Json product = m_context.record(business, QStringLiteral("products"), id);
    if (json_value::stringAt(product, "item_kind") == QLatin1String("service")
        || product.value("archived", false))
        throw refusal("product", QStringLiteral("Only goods of the catalogue can track serials."));
    if (product.value("serial_tracking", false))
        throw refusal("product", QStringLiteral("This product already tracks serials."));
    return product;
}

// Gathers the product's stock rows, one balance per row. Quantities are given as text, the form in
// which initialize() compares them.
Json SerialDeskEndpoints::balancesOf(const QString &business, const QString &product) const
{
    Json balances = Json::array();
    for (const Json &row : m_context.records().list(business, QStringLiteral("stock"),
                                                    {{QStringLiteral("product"), product}}, 0, -1)) {
        const std::optional<SaleAmount> quantity = SaleAmount::from(row.value("quantity", Json()));
        // Rows that are empty, negative or unreadable are left out. Their branch then counts as
        // unstocked, and initialize() refuses serials for it.
        if (!quantity || quantity->sign() <= 0)
            continue;
        Json balance = Json::object();
        balance["branch"] = row.value("branch", Json());
        balance["branch_name"] = row.value("branch_name", Json(""));
        balance["quantity"] = s(quantity->text());
        balances.push_back(std::move(balance));
    }
    return balances;
}

HttpReply SerialDeskEndpoints::balances(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    m_context.requireManager(scope);
    // The same check as for the POST, so a product that already tracks serials is refused here
    // instead of showing balances that could not be used.
    const Json product = trackableProduct(scope.business, request.param(QStringLiteral("product")));
    Json reply = Json::object();
    reply["product"] = product.at("id");
    reply["balances"] = balancesOf(scope.business, reference(product, "id"));
    return HttpReply::json(200, reply);
}

// Switches a product to serial tracking in two phases: first the whole list is checked against
// known serials and stock, then the units are written and the product is flagged. With no stock
// and an empty list both checks pass, and the product is flagged with zero units created.
HttpReply SerialDeskEndpoints::initialize(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            Json product = trackableProduct(scope.business, request.param(QStringLiteral("product")));
            const QString productId = reference(product, "id");
            Json errors = Json::object();
            requiredText(body, "operation_id", errors);
            const Json &units = body.value("units", Json());
            // Stops here because the loops below need a list to walk through.
            if (!units.is_array())
                throw refusal("units", QStringLiteral("Expected a list of units."));

            // Serials are compared across the whole business, whatever the product or status, and
            // without regard to case: "ab12" clashes with a stored "AB12", even on a sold unit.
            QSet<QString> known;
            for (const Json &unit : m_context.all(scope.business, Units))
                known.insert(json_value::stringAt(unit, "serial").toCaseFolded());
            QHash<QString, qint64> perBranch;
            QSet<QString> entered;
            for (const Json &unit : units) {
                const QString serial = json_value::stringAt(unit, "serial").trimmed();
                const QString folded = serial.toCaseFolded();
                // Each entry is counted, including those refused below, so the comparison with
                // stock reflects what was sent.
                ++perBranch[reference(unit, "branch")];
                if (serial.isEmpty())
                    addError(errors, "units", QStringLiteral("Every unit needs a serial."));
                else if (entered.contains(folded))
                    addError(errors, "units", QStringLiteral("Serial %1 is entered twice.").arg(serial));
                else if (known.contains(folded))
                    addError(errors, "units", QStringLiteral("Serial %1 already exists.").arg(serial));
                entered.insert(folded);
            }
            const Json balances = balancesOf(scope.business, productId);
            QSet<QString> stocked;
            for (const Json &balance : balances) {
                const QString branch = reference(balance, "branch");
                stocked.insert(branch);
                const QString held = json_value::stringAt(balance, "quantity");
                // value() gives 0 for a branch that was not sent, without adding it to the hash. A
                // stock of 3 with 2 serials entered is refused, and so is a stocked branch left
                // out altogether.
                if (QString::number(perBranch.value(branch)) != held)
                    addError(errors, "units",
                             QStringLiteral("%1: %2 serials entered for %3 units in stock.")
                                 .arg(json_value::stringAt(balance, "branch_name"))
                                 .arg(perBranch.value(branch))
                                 .arg(held));
            }
            // The opposite direction: the loop above starts from the stock and would miss serials
            // sent for a branch that holds none.
            for (auto it = perBranch.constBegin(); it != perBranch.constEnd(); ++it) {
                if (!stocked.contains(it.key()))
                    addError(errors, "units",
                             QStringLiteral("A branch without stock of this product cannot take serials."));
            }
            refuseIfAny(errors);

            for (const Json &entry : units) {
                // Trimmed again because the body still holds the text as sent, while the checks
                // above ran on the trimmed form.
                const QString serial = json_value::stringAt(entry, "serial").trimmed();
                const QString branchId = reference(entry, "branch");
                const Json branch = m_context.record(scope.business, QStringLiteral("branches"), branchId);
                Json unit = Json::object();
                unit["id"] = s(QUuid::createUuid().toString(QUuid::WithoutBraces));
                unit["serial"] = s(serial);
                unit["product"] = product.at("id");
                // "name" steps in only when "display_name" is absent, and the empty text only when
                // both are.
                unit["product_name"] = product.value("display_name", product.value("name", Json("")));
                unit["branch"] = branch.at("id");
                unit["branch_name"] = branch.value("name", Json(""));
                unit["status"] = "available";
                m_context.insert(scope.business, Units, std::move(unit));
            }
            // Once this flag is stored, trackableProduct() refuses the product, so a second
            // request with a new operation id cannot add the stock again.
            product["serial_tracking"] = true;
            m_context.save(scope.business, QStringLiteral("products"), product);
            Json reply = Json::object();
            reply["product"] = product.at("id");
            reply["created"] = units.size();
            return reply;
        },
        200);
}
