/*
 * Serves the dining desk over HTTP: orders with their kitchen ticket and day report, tables,
 * choice groups and waiters. Each request is first resolved to a scope, which gives the business
 * whose records are read and the role that limits what may be done. Orders move from kitchen
 * through preparing and ready to served, and end as billed or cancelled. Edits run in a
 * transaction or through the shared once-only helpers, and a refusal is thrown before anything is
 * stored. Installing the routes also hooks order billing into the creation of sales.
 */
#include "platform/hospitality/dining_endpoints.h"

#include <QDate>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/hospitality/desk_request.h"
#include "platform/hospitality/dining_billing.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

using namespace desk_request;
using desk_rules::textAt;

namespace {

QString role(const RequestScope &scope)
{
    return json_value::stringAt(scope.actor, "role");
}

const QString Module = QStringLiteral("hospitality");
// Bounds the minimum and maximum of a choice group; MaxOptions bounds the length of its list of
// options.
constexpr int MaxChoices = 10;
constexpr int MaxOptions = 20;

std::string s(const QString &text)
{
    return text.toStdString();
}

// Defined by the two closing states, so any other status, even an empty one, counts as open.
bool isOpen(const QString &status)
{
    return status != QLatin1String("billed") && status != QLatin1String("cancelled");
}

QString nameOf(const Json &record)
{
    const QString display = json_value::stringAt(record, "display_name");
    return display.isEmpty() ? json_value::stringAt(record, "name") : display;
}

// The platform's text of a quantity: exact, without trailing zeros.
QString quantityText(const SaleAmount &amount)
{
    return amount.text();
}

// Builds one order line. Tax rate and tax mode are copied from the product as it is now, while the
// price is handed in, because a menu item's price comes from the request and an extra's from its
// product record.
Json line(const Json &product, const SaleAmount &quantity, const QString &description, const QString &price,
          const QString &instructions)
{
    Json out = Json::object();
    out["product"] = product.value("id", Json());
    out["description"] = s(description);
    out["quantity"] = s(quantityText(quantity));
    // Starts equal to the ordered quantity. Billing, cancelling and closing lower only this field,
    // so "quantity" keeps what was ordered.
    out["remaining_quantity"] = s(quantityText(quantity));
    out["unit_price"] = s(price);
    out["tax_rate"] = product.value("tax_rate", Json("0.00"));
    // The comparison turns anything but a true boolean, such as null or text, into false.
    out["tax_inclusive"] = product.value("tax_inclusive", Json(false)) == Json(true);
    out["instructions"] = s(instructions);
    return out;
}

}  // namespace

DiningEndpoints::DiningEndpoints(DeskContext desk) : m_desk(std::move(desk))
{
}

// Asks whether the branch has the hospitality module switched on. createOrder and orderForChange
// depend on it; reading orders does not.
bool DiningEndpoints::runsDesk(const QString &business, const QString &branch) const
{
    return m_desk.branchRuns(business)(branch, Module);
}

// Registers the routes and the sale step. The handlers keep a pointer to this object, so it must
// outlive the router and the collections that hold them.
void DiningEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    const auto route = [&](const QList<QByteArray> &methods, const char *path,
                           std::function<HttpReply(const HttpRequest &)> handler) {
        router.add(methods, QStringLiteral("/api/industry/dining/") + QString::fromLatin1(path), std::move(handler));
    };
    route({"GET"}, "orders/", [this](const HttpRequest &r) { return listOrders(r); });
    route({"POST"}, "orders/", [this](const HttpRequest &r) { return createOrder(r); });
    route({"GET"}, "orders/{id}/", [this](const HttpRequest &r) { return getOrder(r); });
    route({"POST"}, "orders/{id}/", [this](const HttpRequest &r) { return changeStatus(r); });
    route({"POST"}, "orders/{id}/move-table/", [this](const HttpRequest &r) { return moveTable(r); });
    route({"POST"}, "orders/{id}/reassign/", [this](const HttpRequest &r) { return reassign(r); });
    // Discard and release-unused share one handler; the flag decides from which statuses the rest
    // of the order may be closed and how a refusal is worded.
    route({"POST"}, "orders/{id}/discard/", [this](const HttpRequest &r) { return closeRemainder(r, false); });
    route({"POST"}, "orders/{id}/release-unused/", [this](const HttpRequest &r) { return closeRemainder(r, true); });
    route({"GET"}, "orders/{id}/ticket/", [this](const HttpRequest &r) { return ticket(r); });
    route({"GET"}, "tables/", [this](const HttpRequest &r) { return listTables(r); });
    route({"POST"}, "tables/", [this](const HttpRequest &r) { return createTable(r); });
    route({"PUT"}, "tables/", [this](const HttpRequest &r) { return updateTable(r); });
    route({"GET"}, "modifier-groups/", [this](const HttpRequest &r) { return listGroups(r); });
    route({"POST"}, "modifier-groups/", [this](const HttpRequest &r) { return saveGroup(r, false); });
    route({"PUT"}, "modifier-groups/", [this](const HttpRequest &r) { return saveGroup(r, true); });
    route({"GET"}, "waiters/", [this](const HttpRequest &r) { return listWaiters(r); });
    route({"GET"}, "report/", [this](const HttpRequest &r) { return report(r); });

    // Runs when a sale is created. refuseIfAny throws on a sale the order cannot cover, so apply,
    // which does not check quantities itself, is reached only with one that fits.
    m_desk.collections.addCreateStep(QStringLiteral("sales"), [this](Json &sale, const RequestScope &scope) {
        desk_request::refuseIfAny(dining_billing::refusal(sale, m_desk.records, scope.business));
        dining_billing::apply(sale, m_desk.records, scope.business);
    });
}

// The single source of the status moves: shown offers them to the client and changeStatus enforces
// them. "billed" is not among them, since it follows from payment or from closing the remainder.
QStringList DiningEndpoints::allowedStates(const QString &status, const QString &role)
{
    QStringList states;
    if (status == QLatin1String("kitchen"))
        states = {QStringLiteral("preparing"), QStringLiteral("cancelled")};
    else if (status == QLatin1String("preparing"))
        states = {QStringLiteral("ready")};
    else if (status == QLatin1String("ready"))
        states = {QStringLiteral("served")};
    // Employees cannot cancel: from "kitchen" they are left with "preparing" alone.
    if (role == QLatin1String("employee"))
        states.removeAll(QStringLiteral("cancelled"));
    return states;
}

// Works on its own copy of the order, because the list depends on who is reading. Callers that
// change an order store it first and pass it here afterwards, so one user's list does not end up
// in the record.
Json DiningEndpoints::shown(Json order, const QString &role) const
{
    Json states = Json::array();
    for (const QString &state : allowedStates(json_value::stringAt(order, "status"), role))
        states.push_back(s(state));
    order["allowed_states"] = std::move(states);
    return order;
}

// --- orders -------------------------------------------------------------------------------------

HttpReply DiningEndpoints::listOrders(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString wanted = request.queryValue(QStringLiteral("status"));
    QList<Json> orders;
    for (Json &order : m_desk.records.list(scope.business, QString::fromLatin1(Orders), {}, 0, -1)) {
        const QString status = json_value::stringAt(order, "status");
        // Without a status in the query only open orders are listed; closed ones have to be asked
        // for by name, for example status=billed. The status was copied out above, so moving the
        // order away here does not affect the test.
        if (wanted.isEmpty() ? isOpen(status) : status == wanted)
            orders.append(shown(std::move(order), role(scope)));
    }
    return m_desk.page(std::move(orders), request);
}

HttpReply DiningEndpoints::getOrder(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    return HttpReply::json(200, shown(found(m_desk.records, scope.business, QString::fromLatin1(Orders),
                                            request.param(QStringLiteral("id"))),
                                      role(scope)));
}

// Turns the sent lines into order lines, with a separate line for each extra product a choice
// brings along. Problems are added to errors and the faulty line may be left out or kept, so the
// result is usable only after the caller has refused on errors.
Json DiningEndpoints::orderLines(const QString &business, const Json &body, Json &errors) const
{
    const Json &given = body.value("lines", Json());
    if (!given.is_array() || given.empty()) {
        addError(errors, "lines", QStringLiteral("Add at least one menu item."));
        return Json::array();
    }
    Json lines = Json::array();
    int number = 0;
    for (const Json &entry : given) {
        ++number;
        const QString prefix = QStringLiteral("Line %1: ").arg(number);
        if (!entry.is_object()) {
            addError(errors, "lines", prefix + QStringLiteral("could not be read."));
            continue;
        }
        Json lineErrors = Json::object();
        const Json product = desk_rules::requireRecord(m_desk.records, business, QStringLiteral("products"), entry, "product");
        // A portion count must be above zero, while a unit price of zero is accepted.
        const std::optional<SaleAmount> portions = quantity(entry, "quantity", lineErrors, false);
        const std::optional<SaleAmount> price = quantity(entry, "unit_price", lineErrors, true);
        const QString instructions = optionalText(entry, "instructions", lineErrors, 240);
        if (!product.is_null() && product.value("archived", Json()) == Json(true))
            addError(lineErrors, "product", QStringLiteral("This menu item is archived."));
        // Leaving the line here is what makes it valid to dereference portions and price further
        // down: both are empty only when an error was noted.
        if (!lineErrors.empty()) {
            for (const auto &[field, texts] : lineErrors.items()) {
                for (const Json &text : texts)
                    addError(errors, "lines", prefix + QString::fromStdString(field) + QStringLiteral(": ")
                                                  + json_value::text(text));
            }
            continue;
        }

        // The ticked choices, checked against the groups offered for this menu item.
        QStringList chosen;
        for (const Json &option : entry.value("modifiers", Json::array()))
            chosen.append(json_value::text(option));
        QStringList labels;
        Json extras = Json::array();
        QStringList known;
        // Goes through the active groups of this menu item. The options of a switched-off group
        // never reach known, so ticking one is refused below as not offered.
        for (const Json &group : m_desk.records.list(business, QString::fromLatin1(Groups), {}, 0, -1)) {
            if (textAt(group, "product") != textAt(product, "id") || group.value("active", Json(true)) == Json(false))
                continue;
            // Counts the group's options that were chosen, not the choices sent, so the same
            // option id sent twice counts once.
            int ticked = 0;
            for (const Json &option : group.value("options", Json::array())) {
                const QString optionId = json_value::stringAt(option, "id");
                known.append(optionId);
                if (!chosen.contains(optionId))
                    continue;
                ++ticked;
                labels.append(json_value::stringAt(option, "label"));
                const QString extraId = textAt(option, "extra_product");
                if (extraId.isEmpty())
                    continue;
                const std::optional<Json> extra = m_desk.records.find(business, QStringLiteral("products"), extraId);
                // The extra quantity is per portion: 2 portions with an extra quantity of 3 give
                // an extra line of 6. An option without a quantity counts as 1.
                const std::optional<SaleAmount> each = SaleAmount::from(option.value("quantity", Json("1")));
                if (extra && each)
                    extras.push_back(line(*extra, *portions * *each,
                                          nameOf(*extra) + QStringLiteral(" (extra for ") + nameOf(product)
                                              + QLatin1Char(')'),
                                          json_value::stringAt(*extra, "selling_price"), QString()));
            }
            // Checked even when the line sends no choices at all, so a group with a minimum of 1
            // refuses a line that leaves it out. A group that states no limits allows none or one.
            const qint64 minimum = group.value("minimum", 0LL);
            const qint64 maximum = group.value("maximum", 1LL);
            if (ticked < minimum || ticked > maximum)
                addError(errors, "lines", prefix + QStringLiteral("choose %1 to %2 of \"%3\".")
                                                       .arg(minimum).arg(maximum)
                                                       .arg(json_value::stringAt(group, "name")));
        }
        // Catches ids that matched no option above, such as one belonging to another menu item's
        // group.
        for (const QString &option : chosen) {
            if (!known.contains(option))
                addError(errors, "lines", prefix + QStringLiteral("choice \"%1\" is not offered for %2.")
                                                       .arg(option, nameOf(product)));
        }
        // The choices are written into the description, as in "Soup (Large, No salt)", which is
        // also how they reach the kitchen ticket.
        QString description = nameOf(product);
        if (!labels.isEmpty())
            description += QStringLiteral(" (") + labels.join(QStringLiteral(", ")) + QLatin1Char(')');
        // The menu item goes in first and its extras directly after it. Each extra is a full line
        // with its own product, so it is billed and settled like any other.
        lines.push_back(line(product, *portions, description, price->text(), instructions));
        for (Json &extra : extras)
            lines.push_back(std::move(extra));
    }
    return lines;
}

// Takes a new order into the kitchen. createOnce has already dealt with a missing or used id and
// with a repeated request, so the function given to it only checks the fields and builds the
// record.
HttpReply DiningEndpoints::createOrder(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    return createOnce(m_desk, scope, request, QString::fromLatin1(Orders), [&](const Json &body) {
        const QString key = textAt(body, "id");
        Json errors = Json::object();
        const Json branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), body, "branch");
        const QString branchId = textAt(branch, "id");
        if (!branch.is_null() && !runsDesk(scope.business, branchId))
            addError(errors, "branch", QStringLiteral("Dining orders are not switched on in this branch."));
        const QString mode = json_value::stringAt(body, "mode");
        if (mode != QLatin1String("dine_in") && mode != QLatin1String("takeaway"))
            addError(errors, "mode", QStringLiteral("Choose dine in or takeaway."));
        // Stays null for takeaway, where a table sent along is not looked at; the record then gets
        // a null table and the name "Takeaway".
        Json table;
        if (mode == QLatin1String("dine_in")) {
            table = desk_rules::requireRecord(m_desk.records, scope.business, QString::fromLatin1(Tables), body, "table");
            if (!table.is_null() && (textAt(table, "branch") != branchId || table.value("active", Json()) != Json(true)))
                addError(errors, "table", QStringLiteral("Choose an open table of this branch."));
        }
        const Json waiter = desk_rules::requireRecord(m_desk.records, scope.business, QString::fromLatin1(Waiters), body, "waiter");
        if (!waiter.is_null() && textAt(waiter, "branch") != branchId)
            addError(errors, "waiter", QStringLiteral("This waiter does not work in this branch."));
        Json customer;
        // A customer is looked up only when one is named; otherwise the order is kept under
        // "Walk-in" with a null customer.
        if (!textAt(body, "customer").isEmpty())
            customer = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("customers"), body, "customer");
        const QString notes = optionalText(body, "notes", errors, 1000);
        Json lines = orderLines(scope.business, body, errors);
        // All problems collected so far are answered together. It must stand before the record is
        // built, since the lines may be incomplete until then and a reference should be drawn only
        // for an order that goes through.
        refuseIfAny(errors);

        Json order = Json::object();
        order["id"] = s(key);
        order["reference"] = s(desk_rules::nextReference(m_desk.records, scope.business, QString::fromLatin1(Orders), QStringLiteral("DO-")));
        order["status"] = "kitchen";
        // Stored empty because the moves depend on the reader's role; shown fills the list in on
        // the way out.
        order["allowed_states"] = Json::array();
        order["mode"] = s(mode);
        order["branch"] = s(branchId);
        // Names are stored beside the ids, so lists, tickets and the report need no further
        // lookups. A change of table or waiter therefore has to replace both, as moveTable and
        // reassign do.
        order["branch_name"] = branch.value("name", Json(""));
        order["table"] = table.is_null() ? Json() : table.value("id", Json());
        order["table_name"] = table.is_null() ? Json("Takeaway") : table.value("name", Json(""));
        order["waiter"] = waiter.value("id", Json());
        order["waiter_name"] = waiter.value("name", Json(""));
        order["customer"] = customer.is_null() ? Json() : customer.value("id", Json());
        order["customer_name"] = customer.is_null() ? Json("Walk-in") : customer.value("name", Json(""));
        order["notes"] = s(notes);
        order["lines"] = std::move(lines);
        // Filled by dining_billing::apply, one entry per sale. Whether it is empty decides how
        // closeRemainder ends the order.
        order["bills"] = Json::array();
        order["created_at"] = s(m_desk.server.clock().nowText());
        order["revision"] = 1;
        return order;
    });
}

// Loads the order a request names, for changing it: 404 when the business has none with that id,
// 403 when its branch no longer runs the desk. Such an order can still be read, as getOrder does
// not come through here.
Json DiningEndpoints::orderForChange(const QString &business, const HttpRequest &request) const
{
    Json order = found(m_desk.records, business, QString::fromLatin1(Orders), request.param(QStringLiteral("id")));
    if (!runsDesk(business, textAt(order, "branch")))
        throw HttpError::detail(403, QStringLiteral("Dining orders are not switched on in this order's branch."));
    return order;
}

// The common frame of status, table and waiter changes. The function passed in edits the order in
// place and refuses by throwing, in which case neither the store nor the commit is reached.
HttpReply DiningEndpoints::changeOrder(const HttpRequest &request,
                                       const std::function<void(Json &order, const Json &body, const RequestScope &scope)> &change)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    // Opened before the order is read, so that the revision check and the store work on the same
    // state of the record.
    SqliteTransaction transaction(m_desk.db);
    Json order = orderForChange(scope.business, request);
    desk_rules::checkRevision(body, order);
    Json errors = Json::object();
    // Called only for its checks on type and length; the value is dropped, and changeStatus reads
    // the reason again from the body.
    optionalText(body, "reason", errors, 500);
    refuseIfAny(errors);
    change(order, body, scope);
    desk_rules::store(m_desk.records, scope.business, QString::fromLatin1(Orders), order);
    transaction.commit();
    // Shown only after storing, which keeps the reader's allowed states out of the saved order.
    return HttpReply::json(200, shown(order, role(scope)));
}

HttpReply DiningEndpoints::changeStatus(const HttpRequest &request)
{
    return changeOrder(request, [](Json &order, const Json &body, const RequestScope &scope) {
        const QString from = json_value::stringAt(order, "status");
        const QString to = json_value::stringAt(body, "status");
        // Covers a missing or unknown status too: it is in no list, so it is refused. Sending the
        // current status again is refused for the same reason.
        if (!allowedStates(from, role(scope)).contains(to))
            desk_rules::refuse("status", QStringLiteral("This order cannot be moved from %1 to %2.").arg(from, to));
        const QString reason = desk_rules::trimmedAt(body, "reason");
        // Only cancelling needs a reason; for the other moves it may be left out and is not
        // stored.
        if (to == QLatin1String("cancelled") && reason.isEmpty())
            desk_rules::refuse("reason", QStringLiteral("Give a reason for cancelling."));
        order["status"] = s(to);
        if (to == QLatin1String("cancelled")) {
            // A cancelled order must hold nothing unpaid. The ordered quantities stay as they were
            // for the ticket.
            for (Json &entry : order["lines"])
                entry["remaining_quantity"] = "0";
            order["closed_reason"] = s(reason);
        }
    });
}

// Seats an open dine-in order at another table. The role is checked before changeOrder starts, so
// an employee is turned away before the order is even looked up.
HttpReply DiningEndpoints::moveTable(const HttpRequest &request)
{
    desk_rules::requireNotEmployee(m_desk.resolve(request));
    return changeOrder(request, [this](Json &order, const Json &body, const RequestScope &scope) {
        if (json_value::stringAt(order, "mode") != QLatin1String("dine_in") || !isOpen(json_value::stringAt(order, "status")))
            desk_rules::refuse("table", QStringLiteral("Only open dine-in orders can move to another table."));
        const Json table = desk_rules::requireRecord(m_desk.records, scope.business, QString::fromLatin1(Tables), body, "table");
        // The current table is refused as well, so a successful move really changes the table. The
        // branch is compared with the order's own, not with anything in the request.
        if (textAt(table, "branch") != textAt(order, "branch") || table.value("active", Json()) != Json(true)
            || textAt(table, "id") == textAt(order, "table"))
            desk_rules::refuse("table", QStringLiteral("Choose another open table of this order's branch."));
        order["table"] = table.value("id", Json());
        order["table_name"] = table.value("name", Json(""));
    });
}

// Hands an order to another waiter of the same branch. Unlike moveTable it also takes takeaway
// orders, and naming the present waiter is not refused.
HttpReply DiningEndpoints::reassign(const HttpRequest &request)
{
    desk_rules::requireNotEmployee(m_desk.resolve(request));
    return changeOrder(request, [this](Json &order, const Json &body, const RequestScope &scope) {
        if (!isOpen(json_value::stringAt(order, "status")))
            desk_rules::refuse("waiter", QStringLiteral("A closed order keeps its waiter."));
        const Json waiter = desk_rules::requireRecord(m_desk.records, scope.business, QString::fromLatin1(Waiters), body, "waiter");
        if (textAt(waiter, "branch") != textAt(order, "branch"))
            desk_rules::refuse("waiter", QStringLiteral("This waiter does not work in this order's branch."));
        order["waiter"] = waiter.value("id", Json());
        order["waiter_name"] = waiter.value("name", Json(""));
    });
}

// Closes what is still unpaid on an order, either as written off or as released. Unlike the other
// order changes it goes through changeOnce, so the body needs an "operation_id" and a repeated
// request does not close the order twice.
HttpReply DiningEndpoints::closeRemainder(const HttpRequest &request, bool releaseOnly)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    // Called for its refusals only, 404 or 403. The order it returns is dropped, because
    // changeOnce loads the record itself.
    orderForChange(scope.business, request);
    return changeOnce(m_desk, scope, request, QString::fromLatin1(Orders), request.param(QStringLiteral("id")),
                      [&](Json &order, const Json &body) {
        Json errors = Json::object();
        const QString reason = requiredText(body, "reason", errors, 200);
        refuseIfAny(errors);
        const QString status = json_value::stringAt(order, "status");
        // Releasing is possible until the order is served, writing off only once preparation has
        // begun. In "preparing" and "ready" both are open to the user.
        const QStringList allowed = releaseOnly
            ? QStringList{QStringLiteral("kitchen"), QStringLiteral("preparing"), QStringLiteral("ready")}
            : QStringList{QStringLiteral("preparing"), QStringLiteral("ready"), QStringLiteral("served")};
        if (!allowed.contains(status))
            desk_rules::refuse("status", QStringLiteral("An order in %1 cannot have its remainder %2.")
                                        .arg(status, releaseOnly ? QStringLiteral("released")
                                                                 : QStringLiteral("written off")));
        for (Json &entry : order["lines"])
            entry["remaining_quantity"] = "0";
        // With 3 ordered and 2 already paid, closing the last one ends the order as "billed"; with
        // no payment at all it ends as "cancelled". This is also the way to cancel an order past
        // "kitchen", which allowedStates does not offer.
        order["status"] = order.value("bills", Json::array()).empty() ? "cancelled" : "billed";
        order["closed_reason"] = s(reason);
    });
}

// Prints the kitchen ticket as a PDF. It changes nothing and looks at neither role nor status, so
// a closed order can be printed again.
HttpReply DiningEndpoints::ticket(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json order = found(m_desk.records, scope.business, QString::fromLatin1(Orders), request.param(QStringLiteral("id")));
    QStringList lines = {json_value::stringAt(order, "table_name") + QStringLiteral(" · ")
                             + json_value::stringAt(order, "waiter_name"),
                         QString()};
    // Prints the ordered quantity rather than the remaining one, so a ticket printed after a part
    // payment still lists the whole order.
    for (const Json &entry : order.value("lines", Json::array())) {
        QString text = json_value::text(entry.value("quantity", Json())) + QStringLiteral(" x ")
                       + json_value::stringAt(entry, "description");
        if (!json_value::stringAt(entry, "instructions").isEmpty())
            text += QStringLiteral(" - ") + json_value::stringAt(entry, "instructions");
        lines.append(text);
    }
    if (!json_value::stringAt(order, "notes").isEmpty())
        lines << QString() << QStringLiteral("Notes: ") + json_value::stringAt(order, "notes");
    // Added last but placed first, above the table and waiter line.
    lines.prepend(QStringLiteral("Kitchen ticket ") + json_value::stringAt(order, "reference"));
    return desk_rules::pdfReply(simple_pdf::document(lines), json_value::stringAt(order, "reference") + QStringLiteral("_Kitchen"));
}

// --- tables, choice groups, waiters -------------------------------------------------------------

Json DiningEndpoints::shownTable(Json table, const QString &business) const
{
    // Counted afresh on each reading, replacing whatever number the record holds. It passes over
    // all orders of the business, and listTables does so once per table, so the cost grows with
    // both.
    qint64 open = 0;
    for (const Json &order : m_desk.records.list(business, QString::fromLatin1(Orders), {}, 0, -1)) {
        if (textAt(order, "table") == textAt(table, "id") && isOpen(json_value::stringAt(order, "status")))
            ++open;
    }
    table["open_orders"] = open;
    return table;
}

HttpReply DiningEndpoints::listTables(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    QList<Json> tables;
    // Switched-off tables are listed too, with their "active" flag, so that they can be switched
    // on again.
    for (Json &table : m_desk.records.list(scope.business, QString::fromLatin1(Tables), {}, 0, -1))
        tables.append(shownTable(std::move(table), scope.business));
    return m_desk.page(std::move(tables), request);
}

// Adds a table to a branch; administrators only. The id comes from the client and is checked by
// createOnce.
HttpReply DiningEndpoints::createTable(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    return createOnce(m_desk, scope, request, QString::fromLatin1(Tables), [&](const Json &body) {
        const QString key = textAt(body, "id");
        Json errors = Json::object();
        const Json branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), body, "branch");
        const QString name = requiredText(body, "name", errors, 60);
        // Seats may be left out or null, and the table then stores null. A number that is sent has
        // to lie between 1 and 100.
        std::optional<qint64> seats;
        if (!body.value("seats", Json()).is_null())
            seats = wholeNumber(body, "seats", errors, 1, 100);
        refuseIfAny(errors);
        Json table = Json::object();
        table["id"] = s(key);
        table["name"] = s(name);
        table["branch"] = branch.value("id", Json());
        table["branch_name"] = branch.value("name", Json(""));
        table["seats"] = seats ? Json(*seats) : Json();
        table["active"] = true;
        // Only a starting value; shownTable puts the real count in its place when tables are read.
        table["open_orders"] = 0;
        table["revision"] = 1;
        return table;
    });
}

// Changes only the fields that are sent, on the table named by the id in the body. Fields left out
// keep their stored values, and the branch cannot be changed here.
HttpReply DiningEndpoints::updateTable(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_desk.db);
    Json table = found(m_desk.records, scope.business, QString::fromLatin1(Tables), textAt(body, "id"));
    if (body.contains("revision"))
        desk_rules::checkRevision(body, table);
    if (body.contains("active")) {
        if (!body.at("active").is_boolean())
            desk_rules::refuse("active", QStringLiteral("Must be a valid boolean."));
        table["active"] = body.at("active");
    }
    // The table in memory may briefly take a blank name or, through value_or, 0 seats. Both come
    // with a noted error, so refuseIfAny throws before the store and they are not saved.
    Json errors = Json::object();
    if (body.contains("name"))
        table["name"] = s(requiredText(body, "name", errors, 60));
    // An explicit null clears the number of seats, whereas leaving the field out keeps it.
    if (body.contains("seats"))
        table["seats"] = body.at("seats").is_null() ? Json() : Json(wholeNumber(body, "seats", errors, 1, 100).value_or(0));
    refuseIfAny(errors);
    desk_rules::store(m_desk.records, scope.business, QString::fromLatin1(Tables), table);
    transaction.commit();
    return HttpReply::json(200, shownTable(table, scope.business));
}

HttpReply DiningEndpoints::listGroups(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    // Switched-off groups are included only on all=true; a group without the flag counts as
    // active, as it does in orderLines.
    const bool all = request.queryValue(QStringLiteral("all")) == QLatin1String("true");
    QList<Json> groups;
    for (Json &group : m_desk.records.list(scope.business, QString::fromLatin1(Groups), {}, 0, -1)) {
        if (all || group.value("active", Json(true)) != Json(false))
            groups.append(std::move(group));
    }
    return m_desk.page(std::move(groups), request);
}

// Checks a sent choice group and builds the record for both creating and changing. It returns a
// group even when errors were noted, with stand-by values for unreadable numbers, so both callers
// refuse on errors before storing it.
Json DiningEndpoints::checkedGroup(const QString &business, const Json &body, Json &errors) const
{
    const Json product = desk_rules::requireRecord(m_desk.records, business, QStringLiteral("products"), body, "product");
    const QString name = requiredText(body, "name", errors, 60);
    const std::optional<qint64> minimum = wholeNumber(body, "minimum", errors, 0, MaxChoices);
    const std::optional<qint64> maximum = wholeNumber(body, "maximum", errors, 1, MaxChoices);
    // Compared only when both numbers could be read; otherwise the error already noted is enough.
    // A minimum of 0 makes the group optional, while the maximum starts at 1.
    if (minimum && maximum && *minimum > *maximum)
        addError(errors, "maximum", QStringLiteral("The maximum must be at least the minimum."));
    if (!body.value("active", Json()).is_boolean())
        addError(errors, "active", QStringLiteral("Must be a valid boolean."));
    const Json &given = body.value("options", Json());
    Json options = Json::array();
    if (!given.is_array() || given.empty() || given.size() > MaxOptions) {
        addError(errors, "options", QStringLiteral("Give from 1 to %1 choices.").arg(MaxOptions));
    } else {
        int number = 0;
        for (const Json &option : given) {
            ++number;
            const QString prefix = QStringLiteral("Choice %1: ").arg(number);
            // The id is what an order line sends to tick a choice, so an option without one could
            // not be matched in orderLines.
            if (!option.is_object() || json_value::stringAt(option, "id").isEmpty()) {
                addError(errors, "options", prefix + QStringLiteral("needs an id."));
                continue;
            }
            const QString label = json_value::stringAt(option, "label").trimmed();
            if (label.isEmpty() || label.size() > 60)
                addError(errors, "options", prefix + QStringLiteral("give a label of at most 60 characters."));
            // Starts from the option as sent, so its id, label and quantity carry over; only the
            // extra product's fields are set here.
            Json kept = option;
            const QString extraId = textAt(option, "extra_product");
            if (extraId.isEmpty()) {
                // Both fields are set to null together, so a name sent by the client does not stay
                // behind without a product.
                kept["extra_product"] = nullptr;
                kept["extra_product_name"] = nullptr;
            } else {
                const std::optional<Json> extra = m_desk.records.find(business, QStringLiteral("products"), extraId);
                // An extra becomes an order line of its own, so it must be an existing product,
                // different from the menu item and without serial tracking.
                if (!extra || extraId == textAt(product, "id")
                    || extra->value("serial_tracking", Json()) == Json(true))
                    addError(errors, "options", prefix + QStringLiteral("choose an existing extra product other than "
                                                                        "the menu item."));
                else
                    kept["extra_product_name"] = s(nameOf(*extra));
                // Asked for only when there is an extra product, as orderLines multiplies it by
                // the portions. A choice that is just a label needs no quantity.
                const std::optional<SaleAmount> quantity = SaleAmount::from(option.value("quantity", Json()));
                if (!quantity || quantity->sign() <= 0)
                    addError(errors, "options", prefix + QStringLiteral("enter an extra quantity above zero."));
            }
            options.push_back(std::move(kept));
        }
    }
    // Built field by field, so anything else in the body is left behind. The revision is missing
    // on purpose for the callers to set: 1 for a new group, the stored one for a change.
    Json group = Json::object();
    group["id"] = body.value("id", Json());
    group["product"] = product.value("id", Json());
    group["product_name"] = s(nameOf(product));
    group["name"] = s(name);
    group["minimum"] = minimum.value_or(0);
    group["maximum"] = maximum.value_or(1);
    group["active"] = body.value("active", Json(true));
    group["options"] = std::move(options);
    return group;
}

// Creates or replaces a choice group; administrators only. A new group goes through createOnce,
// while a change is a full replacement in its own transaction, so all fields have to be sent
// again.
HttpReply DiningEndpoints::saveGroup(const HttpRequest &request, bool existing)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    if (!existing) {
        return createOnce(m_desk, scope, request, QString::fromLatin1(Groups), [&](const Json &body) {
            Json errors = Json::object();
            Json group = checkedGroup(scope.business, body, errors);
            refuseIfAny(errors);
            group["revision"] = 1;
            return group;
        });
    }
    // An existing group is changed through the collection address, named by the id in the body,
    // from its current revision; it keeps its menu item.
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_desk.db);
    const Json stored = found(m_desk.records, scope.business, QString::fromLatin1(Groups), textAt(body, "id"));
    desk_rules::checkRevision(body, stored);
    Json errors = Json::object();
    Json group = checkedGroup(scope.business, body, errors);
    // Compared with the stored record after the lookup, and reported together with the other field
    // errors.
    if (textAt(stored, "product") != textAt(group, "product"))
        addError(errors, "product", QStringLiteral("A choice group keeps its menu item."));
    refuseIfAny(errors);
    // Taken from the stored record, not from the body, because checkedGroup leaves it out and the
    // store needs the group to continue from its present revision.
    group["revision"] = stored.value("revision", 0LL);
    desk_rules::store(m_desk.records, scope.business, QString::fromLatin1(Groups), group);
    transaction.commit();
    return HttpReply::json(200, group);
}

HttpReply DiningEndpoints::listWaiters(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    QList<RecordFilter> filters;
    // Tests whether the parameter is present, not whether it has a value, so an empty branch still
    // filters. Without the parameter the waiters of all branches are listed.
    if (request.hasQueryItem(QStringLiteral("branch")))
        filters.append({QStringLiteral("branch"), request.queryValue(QStringLiteral("branch"))});
    return m_desk.page(m_desk.records.list(scope.business, QString::fromLatin1(Waiters), filters, 0, -1), request);
}

// Lists the orders taken today as a PDF, for anyone but employees. Orders of each status are
// included, so cancelled and billed ones count towards the total.
HttpReply DiningEndpoints::report(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    // Compared as text with the start of "created_at", which createOrder writes from the same
    // clock. The date form must therefore match the first ten characters of that text.
    const QString today = m_desk.server.clock().now().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList lines;
    int count = 0;
    for (const Json &order : m_desk.records.list(scope.business, QString::fromLatin1(Orders), {}, 0, -1)) {
        if (!json_value::stringAt(order, "created_at").startsWith(today))
            continue;
        ++count;
        lines.append(json_value::stringAt(order, "reference") + QStringLiteral(" · ")
                     + json_value::stringAt(order, "table_name") + QStringLiteral(" · ")
                     + json_value::stringAt(order, "status"));
    }
    // The headings go in front in reverse order: the count first, then the title, which ends up on
    // top.
    lines.prepend(QStringLiteral("%1 orders").arg(count));
    lines.prepend(QStringLiteral("Dining report ") + today);
    return desk_rules::pdfReply(simple_pdf::document(lines), QStringLiteral("TAVOLY_Dining_Today"));
}
