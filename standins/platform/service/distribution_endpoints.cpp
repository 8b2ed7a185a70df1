/*
 * Takes delivery orders from creation through status changes to a printed note. create() copies
 * what it needs from the sale, its branch, the staff member and the products into the order, so
 * list() and document() read the order alone. act() moves an order along the table in actions(),
 * which also decides which action paths the router accepts. Both writers work inside once() and
 * refuse the collected field errors before they store anything.
 */
#include "distribution_endpoints.h"

#include <QHash>

using namespace service_rules;

namespace {

const QString Orders = QString::fromLatin1(DistributionEndpoints::Kind);

// One row of the transition table: the statuses an action may start from, the status it leads to,
// and whether act() asks for a manager first.
struct Action {
    QStringList from;
    QString to;  // empty: the status stays (a reassignment)
    bool managers;
};

// The key is the {action} part of the path. No row starts from "cancelled", so that status is
// final here, while a returned order can be dispatched or reassigned again. A failed order has one
// way on, "receive-return", and a delivered one can come back the same way.
const QHash<QString, Action> &actions()
{
    const QString ready = QStringLiteral("ready");
    const QString dispatched = QStringLiteral("dispatched");
    static const QHash<QString, Action> known = {
        {QStringLiteral("dispatch"), {{ready, QStringLiteral("returned")}, dispatched, true}},
        {QStringLiteral("reassign"), {{ready, QStringLiteral("returned")}, QString(), true}},
        {QStringLiteral("deliver"), {{dispatched}, QStringLiteral("delivered"), false}},
        {QStringLiteral("fail"), {{dispatched}, QStringLiteral("failed"), false}},
        {QStringLiteral("receive-return"),
         {{dispatched, QStringLiteral("failed"), QStringLiteral("delivered")},
          QStringLiteral("returned"),
          true}},
        {QStringLiteral("cancel"), {{ready}, QStringLiteral("cancelled"), true}},
    };
    return known;
}

// Tells whether an order still ties up its sale for create(). Failed and delivered orders count as
// live, so a new order for the same sale is refused until the goods of the old one are received
// back.
bool live(const Json &order)
{
    const QString status = json_value::stringAt(order, "status");
    return status != QLatin1String("cancelled") && status != QLatin1String("returned");
}

}  // namespace

// The handlers capture this, so the object and the context it refers to must live as long as the
// router can call them.
void DistributionEndpoints::install(HttpRouter &router)
{
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/distribution/orders/"),
               [this](const HttpRequest &request) {
                   return request.method() == "GET" ? list(request) : create(request);
               });
    // The last argument limits {action} to names in the table, so act() can look a name up without
    // handling an unknown one. A new action needs a row in actions() but no new route.
    router.add(
        {"POST"}, QStringLiteral("/api/industry/distribution/orders/{id}/{action}/"),
        [this](const HttpRequest &request) { return act(request); },
        [](const QHash<QString, QString> &params) {
            return actions().contains(params.value(QStringLiteral("action")));
        });
    router.add({"GET"}, QStringLiteral("/api/industry/distribution/orders/{id}/document/"),
               [this](const HttpRequest &request) { return document(request); });
    router.add({"GET"}, QStringLiteral("/api/industry/distribution/staff-options/"),
               [this](const HttpRequest &request) {
                   const RequestScope scope = m_context.scope(request);
                   return m_context.page(
                       m_context.staffOptions(scope.business, request.queryValue(QStringLiteral("branch"))),
                       request);
               });
}

HttpReply DistributionEndpoints::list(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const QString search = request.queryValue(QStringLiteral("q")).trimmed();
    QList<Json> found;
    for (Json &order : m_context.all(scope.business, Orders)) {
        if (search.isEmpty())
            found.append(std::move(order));
        else {
            for (const char *field : {"recipient", "reference", "sale_receipt"}) {
                if (json_value::stringAt(order, field).contains(search, Qt::CaseInsensitive)) {
                    found.append(std::move(order));
                    // The append has moved the order away, so the loop must stop before the next
                    // field would read it again. It also keeps an order that matches in two fields
                    // from being listed twice.
                    break;
                }
            }
        }
    }
    return m_context.page(std::move(found), request);
}

HttpReply DistributionEndpoints::create(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    // Checked outside the callback, so the role is required on each request, whether or not once()
    // goes on to run the callback.
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "id",
        [&] {
            Json errors = Json::object();
            const QString id = requiredText(body, "id", errors);
            const std::optional<Json> sale =
                m_context.referenced(scope.business, QStringLiteral("sales"), body, "sale", errors);
            const QString recipient = requiredText(body, "recipient", errors, 160);
            const QString address = requiredText(body, "address", errors, 500);
            const QString contact = optionalText(body, "contact");
            // The checks below dereference the sale, so a missing one has to be refused first.
            // After this point errors are gathered again, and one answer can name a wrong branch,
            // a wrong staff member and a taken id together.
            refuseIfAny(errors);
            const QString branchId = reference(*sale, "branch");
            if (!m_context.branchAllows(scope.business, branchId, QStringLiteral("distribution")))
                addError(errors, "sale", QStringLiteral("Delivery is not enabled at this sale's branch."));
            for (const Json &order : m_context.all(scope.business, Orders)) {
                // The whole order list is scanned because the sale's own record is not marked when
                // an order is made for it.
                if (reference(order, "sale") == reference(*sale, "id") && live(order))
                    addError(errors, "sale", QStringLiteral("This sale already has a delivery order."));
            }
            const std::optional<Json> staff =
                m_context.find(scope.business, QStringLiteral("staff"), reference(body, "assigned_to"));
            if (!staff || reference(*staff, "branch") != branchId)
                addError(errors, "assigned_to",
                         QStringLiteral("Choose delivery staff of the sale's branch."));
            if (m_context.find(scope.business, Orders, id))
                addError(errors, "id", QStringLiteral("A record with this id already exists."));
            Json lines = Json::array();
            for (const Json &line : sale->value("lines", Json::array())) {
                const std::optional<Json> product =
                    m_context.find(scope.business, QStringLiteral("products"), reference(line, "product"));
                // Services and lines whose product can no longer be found are left out without an
                // error. A sale of 2 kettles and an installation service yields one carried line
                // with quantity 2, and the order is refused just when no line is left.
                if (!product || json_value::stringAt(*product, "item_kind") == QLatin1String("service"))
                    continue;
                Json carried = Json::object();
                // Description and unit come from the product, the quantity from the sale line. All
                // three are copied, so a later change to the product does not alter an order
                // already made.
                carried["description"] = product->value("display_name", product->value("name", Json("")));
                carried["quantity"] = line.value("quantity", Json(""));
                carried["unit"] = product->value("unit", Json("pcs"));
                lines.push_back(std::move(carried));
            }
            if (lines.empty())
                addError(errors, "sale", QStringLiteral("This sale holds no goods to deliver."));
            // The staff record is dereferenced below, and a reference number is asked for once
            // nothing can be refused here any more.
            refuseIfAny(errors);

            const Json branch = m_context.record(scope.business, QStringLiteral("branches"), branchId);
            Json order = Json::object();
            order["id"] = s(id);
            order["reference"] = s(m_context.nextReference(scope.business, Orders, QStringLiteral("DN")));
            order["sale"] = sale->at("id");
            // Falls back to the sale's id, so that search and the dispatch note have something to
            // show for a sale without a receipt.
            order["sale_receipt"] = sale->value("receipt", sale->at("id"));
            order["branch"] = branch.at("id");
            order["branch_name"] = branch.value("name", Json(""));
            order["assigned_to"] = staff->at("id");
            order["staff_name"] = staff->value("name", Json(""));
            order["recipient"] = s(recipient);
            order["contact"] = s(contact);
            order["address"] = s(address);
            order["status"] = "ready";
            order["lines"] = std::move(lines);
            // Starts empty, as creation itself is not logged; act() appends one entry for each
            // action, oldest first.
            order["events"] = Json::array();
            order["created_at"] = s(m_context.clock().nowText());
            return m_context.insert(scope.business, Orders, std::move(order));
        },
        201);
}

// Checks the role, the revision and the status in that order, then changes a local record that a
// single save() stores. A refusal on the way therefore leaves the stored order as it was.
HttpReply DistributionEndpoints::act(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    const QString name = request.param(QStringLiteral("action"));
    // On a const QHash, operator[] returns a copy, and the const reference keeps that copy alive
    // to the end of the method, which the callback below relies on.
    const Action &action = actions()[name];
    if (action.managers)
        m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            Json order = m_context.record(scope.business, Orders, request.param(QStringLiteral("id")));
            checkRevision(body, order);
            Json errors = Json::object();
            // Called for its check alone: a missing operation id becomes a field error, and the
            // returned text is not needed.
            requiredText(body, "operation_id", errors);
            const QString reason = optionalText(body, "reason");
            const QString status = json_value::stringAt(order, "status");
            // For example, "deliver" starts from "dispatched" alone, so a ready order is refused.
            // The dash in a name such as "receive-return" is shown as a space in the message.
            if (!action.from.contains(status))
                addError(errors, "non_field_errors",
                         QStringLiteral("A %1 delivery cannot be given \"%2\".")
                             .arg(words(status), QString(name).replace(u'-', u' ')));
            // Stays empty for actions other than "reassign", so an "assigned_to" sent along with
            // them is ignored and the assignment below is skipped.
            std::optional<Json> staff;
            if (name == QLatin1String("reassign")) {
                staff =
                    m_context.find(scope.business, QStringLiteral("staff"), reference(body, "assigned_to"));
                if (!staff || reference(*staff, "branch") != reference(order, "branch"))
                    addError(errors, "assigned_to", QStringLiteral("Choose delivery staff of this branch."));
            }
            refuseIfAny(errors);

            // "reassign" has an empty target: a returned order stays returned under its new staff
            // member and still has to be dispatched.
            if (!action.to.isEmpty())
                order["status"] = s(action.to);
            if (staff) {
                order["assigned_to"] = staff->at("id");
                order["staff_name"] = staff->value("name", Json(""));
            }
            Json event = Json::object();
            event["action"] = s(name);
            event["note"] = s(reason);
            event["actor"] = s(m_context.actorName(scope));
            event["at"] = s(m_context.clock().nowText());
            // Read with an empty default, so an order stored without an event list starts one
            // here.
            Json events = order.value("events", Json::array());
            events.push_back(std::move(event));
            order["events"] = std::move(events);
            return m_context.save(scope.business, Orders, std::move(order));
        },
        200);
}

HttpReply DistributionEndpoints::document(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json order = m_context.record(scope.business, Orders, request.param(QStringLiteral("id")));
    // The receipt was copied from the sale with whatever JSON type it had there, so it goes
    // through text() and not stringAt(), as does the quantity of each line below.
    QStringList lines = {
        QStringLiteral("Recipient: ") + json_value::stringAt(order, "recipient"),
        QStringLiteral("Contact: ") + json_value::stringAt(order, "contact"),
        QStringLiteral("Address: ") + json_value::stringAt(order, "address"),
        QStringLiteral("Original receipt: ") + json_value::text(order.value("sale_receipt", Json())),
        QStringLiteral("Delivery staff: ") + json_value::stringAt(order, "staff_name"),
        QStringLiteral("Status: ") + words(json_value::stringAt(order, "status")),
    };
    for (const Json &line : order.value("lines", Json::array()))
        lines.append(QStringLiteral("%1 · %2 %3")
                         .arg(json_value::stringAt(line, "description"),
                              json_value::text(line.value("quantity", Json())),
                              json_value::stringAt(line, "unit")));
    return pdf(QStringLiteral("Dispatch note ") + json_value::stringAt(order, "reference"), lines);
}
