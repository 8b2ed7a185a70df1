#include "platform/hospitality/dining_endpoints.h"

#include <QDate>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/hospitality/desk_request.h"
#include "platform/sale_amount.h"

using namespace desk_request;

namespace {

const QString Module = QStringLiteral("hospitality");
constexpr int MaxChoices = 10;
constexpr int MaxOptions = 20;

std::string s(const QString &text)
{
    return text.toStdString();
}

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

Json line(const Json &product, const SaleAmount &quantity, const QString &description, const QString &price,
          const QString &instructions)
{
    Json out = Json::object();
    out["product"] = product.value("id", Json());
    out["description"] = s(description);
    out["quantity"] = s(quantityText(quantity));
    out["remaining_quantity"] = s(quantityText(quantity));
    out["unit_price"] = s(price);
    out["tax_rate"] = product.value("tax_rate", Json("0.00"));
    out["tax_inclusive"] = product.value("tax_inclusive", Json(false)) == Json(true);
    out["instructions"] = s(instructions);
    return out;
}

}  // namespace

DiningEndpoints::DiningEndpoints(SqliteDatabase &db, RecordStore &records, CollectionService &collections,
                                 const ServerClock &clock, CollectionService::ScopeResolver resolver)
    : m_db(db), m_records(records), m_collections(collections), m_clock(clock), m_resolve(std::move(resolver)),
      m_workspace(db, records)
{
}

void DiningEndpoints::install(HttpRouter &router)
{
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
}

QStringList DiningEndpoints::allowedStates(const QString &status, const QString &role)
{
    QStringList states;
    if (status == QLatin1String("kitchen"))
        states = {QStringLiteral("preparing"), QStringLiteral("cancelled")};
    else if (status == QLatin1String("preparing"))
        states = {QStringLiteral("ready")};
    else if (status == QLatin1String("ready"))
        states = {QStringLiteral("served")};
    if (role == QLatin1String("employee"))
        states.removeAll(QStringLiteral("cancelled"));
    return states;
}

void DiningEndpoints::store(const QString &business, const char *kind, const Json &record)
{
    const QString id = json_value::stringAt(record, "id");
    if (m_records.find(business, QString::fromLatin1(kind), id))
        m_records.replace(business, QString::fromLatin1(kind), id, record);
    else
        m_records.insert(business, QString::fromLatin1(kind), id, record);
}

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
    const RequestScope scope = m_resolve(request);
    const QString wanted = request.queryValue(QStringLiteral("status"));
    QList<Json> orders;
    for (Json &order : m_records.list(scope.business, QString::fromLatin1(Orders), {}, 0, -1)) {
        const QString status = json_value::stringAt(order, "status");
        if (wanted.isEmpty() ? isOpen(status) : status == wanted)
            orders.append(shown(std::move(order), role(scope)));
    }
    return m_collections.pageOf(request, std::move(orders));
}

HttpReply DiningEndpoints::getOrder(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    return HttpReply::json(200, shown(found(m_records, scope.business, QString::fromLatin1(Orders),
                                            request.param(QStringLiteral("id"))),
                                      role(scope)));
}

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
        const Json product = requireRecord(m_records, business, QStringLiteral("products"), reference(entry, "product"),
                                           "product", lineErrors);
        const std::optional<SaleAmount> quantity = amount(entry, "quantity", lineErrors, false);
        const std::optional<SaleAmount> price = amount(entry, "unit_price", lineErrors, true);
        const QString instructions = optionalText(entry, "instructions", lineErrors, 240);
        if (!product.is_null() && product.value("archived", Json()) == Json(true))
            addError(lineErrors, "product", QStringLiteral("This menu item is archived."));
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
        for (const Json &group : m_records.list(business, QString::fromLatin1(Groups), {}, 0, -1)) {
            if (reference(group, "product") != reference(product, "id") || group.value("active", Json(true)) == Json(false))
                continue;
            int ticked = 0;
            for (const Json &option : group.value("options", Json::array())) {
                const QString optionId = json_value::stringAt(option, "id");
                known.append(optionId);
                if (!chosen.contains(optionId))
                    continue;
                ++ticked;
                labels.append(json_value::stringAt(option, "label"));
                const QString extraId = reference(option, "extra_product");
                if (extraId.isEmpty())
                    continue;
                const std::optional<Json> extra = m_records.find(business, QStringLiteral("products"), extraId);
                const std::optional<SaleAmount> each = SaleAmount::from(option.value("quantity", Json("1")));
                if (extra && each)
                    extras.push_back(line(*extra, *quantity * *each,
                                          nameOf(*extra) + QStringLiteral(" (extra for ") + nameOf(product)
                                              + QLatin1Char(')'),
                                          json_value::stringAt(*extra, "selling_price"), QString()));
            }
            const qint64 minimum = group.value("minimum", 0LL);
            const qint64 maximum = group.value("maximum", 1LL);
            if (ticked < minimum || ticked > maximum)
                addError(errors, "lines", prefix + QStringLiteral("choose %1 to %2 of \"%3\".")
                                                       .arg(minimum).arg(maximum)
                                                       .arg(json_value::stringAt(group, "name")));
        }
        for (const QString &option : chosen) {
            if (!known.contains(option))
                addError(errors, "lines", prefix + QStringLiteral("choice \"%1\" is not offered for %2.")
                                                       .arg(option, nameOf(product)));
        }
        QString description = nameOf(product);
        if (!labels.isEmpty())
            description += QStringLiteral(" (") + labels.join(QStringLiteral(", ")) + QLatin1Char(')');
        lines.push_back(line(product, *quantity, description, price->text(), instructions));
        for (Json &extra : extras)
            lines.push_back(std::move(extra));
    }
    return lines;
}

HttpReply DiningEndpoints::createOrder(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const Json body = request.jsonObjectBody();
    const QString key = json_value::stringAt(body, "id");
    SqliteTransaction transaction(m_db);
    const HttpReply reply = m_collections.idempotent(scope, request, body, key, [&] {
        Json errors = Json::object();
        if (key.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        else if (m_records.find(scope.business, QString::fromLatin1(Orders), key))
            addError(errors, "id", QStringLiteral("An order with this id already exists."));
        const Json branch = requireRecord(m_records, scope.business, QStringLiteral("branches"),
                                          reference(body, "branch"), "branch", errors);
        const QString branchId = reference(branch, "id");
        if (!branch.is_null() && !branchRuns(m_workspace, scope.business, branchId, Module))
            addError(errors, "branch", QStringLiteral("Dining orders are not switched on in this branch."));
        const QString mode = json_value::stringAt(body, "mode");
        if (mode != QLatin1String("dine_in") && mode != QLatin1String("takeaway"))
            addError(errors, "mode", QStringLiteral("Choose dine in or takeaway."));
        Json table;
        if (mode == QLatin1String("dine_in")) {
            table = requireRecord(m_records, scope.business, QString::fromLatin1(Tables), reference(body, "table"),
                                  "table", errors);
            if (!table.is_null() && (reference(table, "branch") != branchId || table.value("active", Json()) != Json(true)))
                addError(errors, "table", QStringLiteral("Choose an open table of this branch."));
        }
        const Json waiter = requireRecord(m_records, scope.business, QString::fromLatin1(Waiters),
                                          reference(body, "waiter"), "waiter", errors);
        if (!waiter.is_null() && reference(waiter, "branch") != branchId)
            addError(errors, "waiter", QStringLiteral("This waiter does not work in this branch."));
        Json customer;
        if (!reference(body, "customer").isEmpty())
            customer = requireRecord(m_records, scope.business, QStringLiteral("customers"),
                                     reference(body, "customer"), "customer", errors);
        const QString notes = optionalText(body, "notes", errors, 1000);
        Json lines = orderLines(scope.business, body, errors);
        refuseIfAny(errors);

        Json order = Json::object();
        order["id"] = s(key);
        order["reference"] = s(nextReference(m_records, scope.business, QString::fromLatin1(Orders), QStringLiteral("DO-")));
        order["status"] = "kitchen";
        order["allowed_states"] = Json::array();
        order["mode"] = s(mode);
        order["branch"] = s(branchId);
        order["branch_name"] = branch.value("name", Json(""));
        order["table"] = table.is_null() ? Json() : table.value("id", Json());
        order["table_name"] = table.is_null() ? Json("Takeaway") : table.value("name", Json(""));
        order["waiter"] = waiter.value("id", Json());
        order["waiter_name"] = waiter.value("name", Json(""));
        order["customer"] = customer.is_null() ? Json() : customer.value("id", Json());
        order["customer_name"] = customer.is_null() ? Json("Walk-in") : customer.value("name", Json(""));
        order["notes"] = s(notes);
        order["lines"] = std::move(lines);
        order["bills"] = Json::array();
        order["created_at"] = s(m_clock.nowText());
        order["revision"] = 1;
        store(scope.business, Orders, order);
        return HttpReply::json(201, shown(order, role(scope)));
    });
    transaction.commit();
    return reply;
}

Json DiningEndpoints::orderForChange(const QString &business, const HttpRequest &request) const
{
    Json order = found(m_records, business, QString::fromLatin1(Orders), request.param(QStringLiteral("id")));
    if (!branchRuns(m_workspace, business, reference(order, "branch"), Module))
        throw HttpError::detail(403, QStringLiteral("Dining orders are not switched on in this order's branch."));
    return order;
}

HttpReply DiningEndpoints::changeStatus(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_db);
    Json order = orderForChange(scope.business, request);
    checkRevision(order, body);
    const QString from = json_value::stringAt(order, "status");
    const QString to = json_value::stringAt(body, "status");
    if (!allowedStates(from, role(scope)).contains(to))
        throw refusal("status", QStringLiteral("This order cannot be moved from %1 to %2.").arg(from, to));
    Json errors = Json::object();
    const QString reason = optionalText(body, "reason", errors, 500);
    if (to == QLatin1String("cancelled") && reason.isEmpty())
        addError(errors, "reason", QStringLiteral("Give a reason for cancelling."));
    refuseIfAny(errors);
    order["status"] = s(to);
    if (to == QLatin1String("cancelled")) {
        for (Json &entry : order["lines"])
            entry["remaining_quantity"] = "0";
        order["closed_reason"] = s(reason);
    }
    order = nextRevision(std::move(order));
    store(scope.business, Orders, order);
    transaction.commit();
    return HttpReply::json(200, shown(order, role(scope)));
}

HttpReply DiningEndpoints::moveTable(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    requireManager(scope, QStringLiteral("move orders between tables"));
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_db);
    Json order = orderForChange(scope.business, request);
    checkRevision(order, body);
    if (json_value::stringAt(order, "mode") != QLatin1String("dine_in") || !isOpen(json_value::stringAt(order, "status")))
        throw refusal("table", QStringLiteral("Only open dine-in orders can move to another table."));
    Json errors = Json::object();
    const Json table = requireRecord(m_records, scope.business, QString::fromLatin1(Tables), reference(body, "table"),
                                     "table", errors);
    optionalText(body, "reason", errors, 500);
    refuseIfAny(errors);
    if (reference(table, "branch") != reference(order, "branch") || table.value("active", Json()) != Json(true)
        || reference(table, "id") == reference(order, "table"))
        throw refusal("table", QStringLiteral("Choose another open table of this order's branch."));
    order["table"] = table.value("id", Json());
    order["table_name"] = table.value("name", Json(""));
    order = nextRevision(std::move(order));
    store(scope.business, Orders, order);
    transaction.commit();
    return HttpReply::json(200, shown(order, role(scope)));
}

HttpReply DiningEndpoints::reassign(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    requireManager(scope, QStringLiteral("reassign orders"));
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_db);
    Json order = orderForChange(scope.business, request);
    checkRevision(order, body);
    if (!isOpen(json_value::stringAt(order, "status")))
        throw refusal("waiter", QStringLiteral("A closed order keeps its waiter."));
    Json errors = Json::object();
    const Json waiter = requireRecord(m_records, scope.business, QString::fromLatin1(Waiters), reference(body, "waiter"),
                                      "waiter", errors);
    optionalText(body, "reason", errors, 500);
    refuseIfAny(errors);
    if (reference(waiter, "branch") != reference(order, "branch"))
        throw refusal("waiter", QStringLiteral("This waiter does not work in this order's branch."));
    order["waiter"] = waiter.value("id", Json());
    order["waiter_name"] = waiter.value("name", Json(""));
    order = nextRevision(std::move(order));
    store(scope.business, Orders, order);
    transaction.commit();
    return HttpReply::json(200, shown(order, role(scope)));
}

HttpReply DiningEndpoints::closeRemainder(const HttpRequest &request, bool releaseOnly)
{
    const RequestScope scope = m_resolve(request);
    requireManager(scope, releaseOnly ? QStringLiteral("release kitchen reservations")
                                      : QStringLiteral("write off prepared food"));
    const Json body = request.jsonObjectBody();
    const QString key = json_value::stringAt(body, "operation_id");
    SqliteTransaction transaction(m_db);
    const HttpReply reply = m_collections.idempotent(scope, request, body, key, [&] {
        Json order = orderForChange(scope.business, request);
        checkRevision(order, body);
        Json errors = Json::object();
        if (key.isEmpty())
            addError(errors, "operation_id", QString::fromLatin1(error_texts::required));
        const QString reason = requiredText(body, "reason", errors, 200);
        refuseIfAny(errors);
        const QString status = json_value::stringAt(order, "status");
        const QStringList allowed = releaseOnly
            ? QStringList{QStringLiteral("kitchen"), QStringLiteral("preparing"), QStringLiteral("ready")}
            : QStringList{QStringLiteral("preparing"), QStringLiteral("ready"), QStringLiteral("served")};
        if (!allowed.contains(status))
            throw refusal("status", QStringLiteral("An order in %1 cannot have its remainder %2.")
                                        .arg(status, releaseOnly ? QStringLiteral("released")
                                                                 : QStringLiteral("written off")));
        for (Json &entry : order["lines"])
            entry["remaining_quantity"] = "0";
        order["status"] = order.value("bills", Json::array()).empty() ? "cancelled" : "billed";
        order["closed_reason"] = s(reason);
        order = nextRevision(std::move(order));
        store(scope.business, Orders, order);
        return HttpReply::json(200, shown(order, role(scope)));
    });
    transaction.commit();
    return reply;
}

HttpReply DiningEndpoints::ticket(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const Json order = found(m_records, scope.business, QString::fromLatin1(Orders), request.param(QStringLiteral("id")));
    QStringList lines = {json_value::stringAt(order, "table_name") + QStringLiteral(" · ")
                             + json_value::stringAt(order, "waiter_name"),
                         QString()};
    for (const Json &entry : order.value("lines", Json::array())) {
        QString text = json_value::text(entry.value("quantity", Json())) + QStringLiteral(" x ")
                       + json_value::stringAt(entry, "description");
        if (!json_value::stringAt(entry, "instructions").isEmpty())
            text += QStringLiteral(" - ") + json_value::stringAt(entry, "instructions");
        lines.append(text);
    }
    if (!json_value::stringAt(order, "notes").isEmpty())
        lines << QString() << QStringLiteral("Notes: ") + json_value::stringAt(order, "notes");
    return HttpReply(200, simple_pdf::a4(QStringLiteral("Kitchen ticket ") + json_value::stringAt(order, "reference"), lines),
                     "application/pdf");
}

// --- tables, choice groups, waiters -------------------------------------------------------------

Json DiningEndpoints::shownTable(Json table, const QString &business) const
{
    qint64 open = 0;
    for (const Json &order : m_records.list(business, QString::fromLatin1(Orders), {}, 0, -1)) {
        if (reference(order, "table") == reference(table, "id") && isOpen(json_value::stringAt(order, "status")))
            ++open;
    }
    table["open_orders"] = open;
    return table;
}

HttpReply DiningEndpoints::listTables(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    QList<Json> tables;
    for (Json &table : m_records.list(scope.business, QString::fromLatin1(Tables), {}, 0, -1))
        tables.append(shownTable(std::move(table), scope.business));
    return m_collections.pageOf(request, std::move(tables));
}

HttpReply DiningEndpoints::createTable(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    requireRole(scope, {QStringLiteral("administrator")}, QStringLiteral("add tables"));
    const Json body = request.jsonObjectBody();
    const QString key = json_value::stringAt(body, "id");
    SqliteTransaction transaction(m_db);
    const HttpReply reply = m_collections.idempotent(scope, request, body, key, [&] {
        Json errors = Json::object();
        if (key.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        else if (m_records.find(scope.business, QString::fromLatin1(Tables), key))
            addError(errors, "id", QStringLiteral("A table with this id already exists."));
        const Json branch = requireRecord(m_records, scope.business, QStringLiteral("branches"),
                                          reference(body, "branch"), "branch", errors);
        const QString name = requiredText(body, "name", errors, 60);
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
        table["open_orders"] = 0;
        table["revision"] = 1;
        store(scope.business, Tables, table);
        return HttpReply::json(201, table);
    });
    transaction.commit();
    return reply;
}

HttpReply DiningEndpoints::updateTable(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    requireRole(scope, {QStringLiteral("administrator")}, QStringLiteral("change tables"));
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_db);
    Json table = found(m_records, scope.business, QString::fromLatin1(Tables), reference(body, "id"));
    if (body.contains("revision"))
        checkRevision(table, body);
    if (body.contains("active")) {
        if (!body.at("active").is_boolean())
            throw refusal("active", QStringLiteral("Must be a valid boolean."));
        table["active"] = body.at("active");
    }
    Json errors = Json::object();
    if (body.contains("name"))
        table["name"] = s(requiredText(body, "name", errors, 60));
    if (body.contains("seats"))
        table["seats"] = body.at("seats").is_null() ? Json() : Json(wholeNumber(body, "seats", errors, 1, 100).value_or(0));
    refuseIfAny(errors);
    table = nextRevision(std::move(table));
    store(scope.business, Tables, table);
    transaction.commit();
    return HttpReply::json(200, shownTable(table, scope.business));
}

HttpReply DiningEndpoints::listGroups(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    const bool all = request.queryValue(QStringLiteral("all")) == QLatin1String("true");
    QList<Json> groups;
    for (Json &group : m_records.list(scope.business, QString::fromLatin1(Groups), {}, 0, -1)) {
        if (all || group.value("active", Json(true)) != Json(false))
            groups.append(std::move(group));
    }
    return m_collections.pageOf(request, std::move(groups));
}

Json DiningEndpoints::checkedGroup(const QString &business, const Json &body, Json &errors) const
{
    const Json product = requireRecord(m_records, business, QStringLiteral("products"), reference(body, "product"),
                                       "product", errors);
    const QString name = requiredText(body, "name", errors, 60);
    const std::optional<qint64> minimum = wholeNumber(body, "minimum", errors, 0, MaxChoices);
    const std::optional<qint64> maximum = wholeNumber(body, "maximum", errors, 1, MaxChoices);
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
            if (!option.is_object() || json_value::stringAt(option, "id").isEmpty()) {
                addError(errors, "options", prefix + QStringLiteral("needs an id."));
                continue;
            }
            const QString label = json_value::stringAt(option, "label").trimmed();
            if (label.isEmpty() || label.size() > 60)
                addError(errors, "options", prefix + QStringLiteral("give a label of at most 60 characters."));
            Json kept = option;
            const QString extraId = reference(option, "extra_product");
            if (extraId.isEmpty()) {
                kept["extra_product"] = nullptr;
                kept["extra_product_name"] = nullptr;
            } else {
                const std::optional<Json> extra = m_records.find(business, QStringLiteral("products"), extraId);
                if (!extra || extraId == reference(product, "id")
                    || extra->value("serial_tracking", Json()) == Json(true))
                    addError(errors, "options", prefix + QStringLiteral("choose an existing extra product other than "
                                                                        "the menu item."));
                else
                    kept["extra_product_name"] = s(nameOf(*extra));
                const std::optional<SaleAmount> quantity = SaleAmount::from(option.value("quantity", Json()));
                if (!quantity || quantity->sign() <= 0)
                    addError(errors, "options", prefix + QStringLiteral("enter an extra quantity above zero."));
            }
            options.push_back(std::move(kept));
        }
    }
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

HttpReply DiningEndpoints::saveGroup(const HttpRequest &request, bool existing)
{
    const RequestScope scope = m_resolve(request);
    requireRole(scope, {QStringLiteral("administrator")}, QStringLiteral("change menu choices"));
    const Json body = request.jsonObjectBody();
    const QString key = json_value::stringAt(body, "id");
    SqliteTransaction transaction(m_db);
    const HttpReply reply = m_collections.idempotent(scope, request, body, existing ? QString() : key, [&] {
        Json errors = Json::object();
        std::optional<Json> stored = m_records.find(scope.business, QString::fromLatin1(Groups), key);
        if (key.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        else if (!existing && stored)
            addError(errors, "id", QStringLiteral("A choice group with this id already exists."));
        else if (existing && !stored)
            throw HttpError::notFound();
        if (existing)
            checkRevision(*stored, body);
        Json group = checkedGroup(scope.business, body, errors);
        if (existing && reference(*stored, "product") != reference(group, "product"))
            addError(errors, "product", QStringLiteral("A choice group keeps its menu item."));
        refuseIfAny(errors);
        group["revision"] = existing ? stored->value("revision", 0LL) + 1 : 1;
        store(scope.business, Groups, group);
        return HttpReply::json(existing ? 200 : 201, group);
    });
    transaction.commit();
    return reply;
}

HttpReply DiningEndpoints::listWaiters(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    QList<RecordFilter> filters;
    if (request.hasQueryItem(QStringLiteral("branch")))
        filters.append({QStringLiteral("branch"), request.queryValue(QStringLiteral("branch"))});
    return m_collections.pageOf(request, m_records.list(scope.business, QString::fromLatin1(Waiters), filters, 0, -1));
}

HttpReply DiningEndpoints::report(const HttpRequest &request)
{
    const RequestScope scope = m_resolve(request);
    requireManager(scope, QStringLiteral("download the dining report"));
    const QString today = m_clock.now().toString(QStringLiteral("yyyy-MM-dd"));
    QStringList lines;
    int count = 0;
    for (const Json &order : m_records.list(scope.business, QString::fromLatin1(Orders), {}, 0, -1)) {
        if (!json_value::stringAt(order, "created_at").startsWith(today))
            continue;
        ++count;
        lines.append(json_value::stringAt(order, "reference") + QStringLiteral(" · ")
                     + json_value::stringAt(order, "table_name") + QStringLiteral(" · ")
                     + json_value::stringAt(order, "status"));
    }
    lines.prepend(QStringLiteral("%1 orders").arg(count));
    return HttpReply(200, simple_pdf::a4(QStringLiteral("Dining report ") + today, lines), "application/pdf");
}
