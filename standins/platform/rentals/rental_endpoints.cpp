/*
 * Serves the rental desk over HTTP: install() binds the paths to handlers, and a handler resolves
 * the scope of its request first, then reads records or passes the work to HireAgreements or
 * HireFleet. Record reads are limited to the business in that scope. Writes that carry a client
 * key go through desk_rules::writeOnce, under "id" for new records and "operation_id" for changes,
 * while the two PUT branches open a transaction of their own. install() also hooks into the
 * creation of sales, so a hire is settled without a route of this desk. Between requests the class
 * keeps only its desk context.
 */
#include "platform/rentals/rental_endpoints.h"

#include <QSet>

#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/rentals/desk_rules.h"
#include "platform/rentals/hire_time.h"

using desk_rules::textAt;

namespace {

const QString Base = QStringLiteral("/api/industry/rentals/");
// These names are the last path segment of a contract change. The route check in install() accepts
// only them, and contractAction() relies on that for its final branch.
const QSet<QString> ContractActions = {QStringLiteral("handover"), QStringLiteral("cancel"),
                                       QStringLiteral("return"),   QStringLiteral("substitute"),
                                       QStringLiteral("extend"),   QStringLiteral("reschedule")};
// transferWrite() tests only for "receive" and takes the other name as a return to the source, so
// a third name here would need a branch there.
const QSet<QString> TransferActions = {QStringLiteral("receive"), QStringLiteral("return-source")};

const QString ContractKind = QString::fromLatin1(HireAgreements::Contracts);
const QString AssetKind = QString::fromLatin1(HireAgreements::Assets);
const QString TransferKind = QString::fromLatin1(HireFleet::Transfers);

// Reads an on/off query value without regard to case: "TRUE" and "1" count as on, and other text,
// "yes" included, counts as off.
bool flagQuery(const HttpRequest &request, const char *key)
{
    const QString value = request.queryValue(QString::fromLatin1(key)).toLower();
    return value == QLatin1String("true") || value == QLatin1String("1");
}

QString lineText(const Json &line)
{
    // "daily_rate" is the price of one billing period, whatever its length. Four billed periods of
    // a drill at 200 with period "hour" print as "4 x 200 / hour".
    QString text = QStringLiteral("  %1 · %2 · %3 x %4 / %5")
                       .arg(json_value::stringAt(line, "tag"), json_value::stringAt(line, "description"))
                       .arg(line.value("billed_periods", 0LL))
                       .arg(json_value::stringAt(line, "daily_rate"), json_value::stringAt(line, "billing_period"));
    // A line still out has a null or missing "returned_at" and gets no return suffix.
    if (!line.value("returned_at", Json()).is_null())
        text += QStringLiteral(" · returned ") + json_value::stringAt(line, "returned_at");
    return text;
}

}  // namespace

RentalEndpoints::RentalEndpoints(DeskContext context) : m_desk(std::move(context)) {}

// Must run before requests are served. The registered lambdas hold a plain pointer to this object,
// so it has to stay in place for as long as the router or the collections can call them.
void RentalEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    // Turns a path relative to Base and a member function into a router entry. The check is
    // optional: without one, the path pattern and the method alone decide.
    const auto route = [&](const QList<QByteArray> &methods, const QString &path,
                           HttpReply (RentalEndpoints::*handler)(const HttpRequest &), RouteCheck check = {}) {
        router.add(methods, Base + path, [this, handler](const HttpRequest &request) { return (this->*handler)(request); },
                   std::move(check));
    };
    route({"GET"}, QStringLiteral("contracts/"), &RentalEndpoints::listContracts);
    route({"POST"}, QStringLiteral("contracts/"), &RentalEndpoints::reserve);
    // Shares its handler with the POST actions below; contractAction() tells the two apart by the
    // method.
    route({"GET"}, QStringLiteral("contracts/{id}/"), &RentalEndpoints::contractAction);
    route({"GET"}, QStringLiteral("contracts/{id}/amendments/"), &RentalEndpoints::amendments);
    route({"GET", "POST"}, QStringLiteral("contracts/{id}/deposits/"), &RentalEndpoints::deposits);
    route({"GET"}, QStringLiteral("contracts/{id}/document/"), &RentalEndpoints::contractDocument);
    // The pattern also fits POST contracts/<id>/deposits/, but "deposits" is not in
    // ContractActions, so the check leaves that request to its own route.
    route({"POST"}, QStringLiteral("contracts/{id}/{action}/"), &RentalEndpoints::contractAction,
          [](const QHash<QString, QString> &params) { return ContractActions.contains(params.value(QStringLiteral("action"))); });
    route({"GET"}, QStringLiteral("deposit-summary/"), &RentalEndpoints::depositSummary);
    route({"GET", "POST"}, QStringLiteral("assets/"), &RentalEndpoints::listAssets);
    route({"GET", "PUT"}, QStringLiteral("assets/{id}/"), &RentalEndpoints::asset);
    // The same handler as the single asset above: there GET reads and PUT changes rates, and the
    // POST from this route changes the state.
    route({"POST"}, QStringLiteral("assets/{id}/state/"), &RentalEndpoints::asset);
    route({"GET", "PUT"}, QStringLiteral("settings/"), &RentalEndpoints::settings);
    // Destinations and transfers share a handler, which looks at the end of the path to know which
    // list is wanted.
    route({"GET"}, QStringLiteral("fleet-destinations/"), &RentalEndpoints::listTransfers);
    route({"GET", "POST"}, QStringLiteral("fleet-transfers/"), &RentalEndpoints::listTransfers);
    route({"GET"}, QStringLiteral("fleet-transfers/{id}/document/"), &RentalEndpoints::transferDocument);
    route({"POST"}, QStringLiteral("fleet-transfers/{id}/{action}/"), &RentalEndpoints::transferWrite,
          [](const QHash<QString, QString> &params) { return TransferActions.contains(params.value(QStringLiteral("action"))); });

    // The step gets the new sale by mutable reference, so settleSale() can change it as well as
    // read it. The scope is that of the sale's own request.
    m_desk.collections.addCreateStep(QStringLiteral("sales"), [this](Json &sale, const RequestScope &scope) {
        agreements(scope).settleSale(sale);
    });
}

// Builds a new object for each call, with the desk's time read at that moment, so the operations
// made through one object share one instant. fleet() does the same for assets and transfers.
HireAgreements RentalEndpoints::agreements(const RequestScope &scope) const
{
    return HireAgreements(m_desk.records, scope, m_desk.now(), m_desk.branchRuns(scope.business));
}

HireFleet RentalEndpoints::fleet(const RequestScope &scope) const
{
    return HireFleet(m_desk.records, scope, m_desk.now(), m_desk.branchRuns(scope.business));
}

HttpReply RentalEndpoints::listContracts(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const bool activeOnly = flagQuery(request, "active");
    QList<Json> shown;
    // The filter runs before page(), so pages are cut from the contracts that pass it; filtering a
    // finished page would leave gaps. The loop owns the fetched list, which lets it move the
    // records out.
    for (Json &contract : desk_rules::newestFirst(m_desk.records.list(scope.business, ContractKind, {}, 0, -1))) {
        if (!activeOnly || HireAgreements::isActive(contract))
            shown.append(std::move(contract));
    }
    return m_desk.page(std::move(shown), request);
}

HttpReply RentalEndpoints::reserve(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    // The client chooses the new record's "id", and that same value is the key that makes a
    // repeated request harmless. A new reservation answers 201.
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                 [&] { return agreements(scope).reserve(body); }, 201);
}

// Handles both the plain read and the six changes. A GET leaves before the body is parsed, and
// contract() reports an unknown id as a null value, which becomes a 404 here.
HttpReply RentalEndpoints::contractAction(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    if (request.method() == "GET") {
        const Json contract = agreements(scope).contract(id);
        if (contract.is_null())
            throw HttpError::notFound();
        return HttpReply::json(200, contract);
    }
    const Json body = request.jsonObjectBody();
    const QString action = request.param(QStringLiteral("action"));
    // The lambda borrows id, action and body by reference, so it must run before this handler
    // returns. Its HireAgreements is built inside it, which means the time is read when the change
    // runs.
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        HireAgreements hires = agreements(scope);
        if (action == QLatin1String("handover"))
            return hires.handover(id, body);
        if (action == QLatin1String("cancel"))
            return hires.cancel(id, body);
        if (action == QLatin1String("return"))
            return hires.returnLine(id, body);
        if (action == QLatin1String("substitute"))
            return hires.substitute(id, body);
        if (action == QLatin1String("extend"))
            return hires.extend(id, body);
        // Only "reschedule" is left at this point, because the route check let no other name
        // through. An action added to ContractActions without a branch above would be carried out
        // as a reschedule.
        return hires.reschedule(id, body);
    });
}

HttpReply RentalEndpoints::amendments(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    // Looking up the contract first makes an unknown id a 404; the amendment list alone would be
    // empty both for a wrong id and for a contract never amended.
    if (agreements(scope).contract(id).is_null())
        throw HttpError::notFound();
    const QList<Json> entries = m_desk.records.list(scope.business, QString::fromLatin1(HireAgreements::Amendments),
                                               {{QStringLiteral("contract"), id}}, 0, -1);
    return m_desk.page(desk_rules::newestFirst(entries), request);
}

// Lists the security movements of one contract or records a new one. Both need the contract to
// exist, so that test comes before the method is looked at.
HttpReply RentalEndpoints::deposits(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    if (agreements(scope).contract(id).is_null())
        throw HttpError::notFound();
    if (request.method() == "GET") {
        return m_desk.page(desk_rules::newestFirst(m_desk.records.list(scope.business, QString::fromLatin1(HireAgreements::Deposits),
                                                           {{QStringLiteral("contract"), id}}, 0, -1)),
                    request);
    }
    const Json body = request.jsonObjectBody();
    // A movement is a new record with its own client "id", unlike the contract changes, which are
    // keyed by "operation_id".
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                 [&] { return agreements(scope).deposit(id, body); }, 201);
}

HttpReply RentalEndpoints::contractDocument(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json contract = agreements(scope).contract(request.param(QStringLiteral("id")));
    if (contract.is_null())
        throw HttpError::notFound();
    // The quote is read with an empty object as fallback, so a contract without that key still has
    // an object to take the amounts from.
    const Json &quote = contract.value("quote", Json::object());
    QStringList lines = {
        QStringLiteral("Hire agreement ") + json_value::stringAt(contract, "reference"),
        QString(),
        QStringLiteral("Customer: ") + json_value::stringAt(contract, "customer_name"),
        QStringLiteral("Branch: ") + json_value::stringAt(contract, "branch_name"),
        QStringLiteral("Status: ") + json_value::stringAt(contract, "status"),
        QStringLiteral("From %1 to %2").arg(json_value::stringAt(contract, "starts_at"),
                                            json_value::stringAt(contract, "due_at")),
        QString(),
        QStringLiteral("Assets:"),
    };
    for (const Json &line : contract.value("lines", Json::array()))
        lines << lineText(line);
    // The five amounts go in through one arg() call, which replaces the markers together; text
    // inside one value is therefore not read as a marker for the next.
    lines << QString()
          << QStringLiteral("Hire %1 · Late %2 · Damage %3 · Tax %4 · Total %5")
                 .arg(json_value::stringAt(quote, "hire"), json_value::stringAt(quote, "late"),
                      json_value::stringAt(quote, "damage"), json_value::stringAt(quote, "tax"),
                      json_value::stringAt(quote, "total"))
          << QStringLiteral("Security required %1 · Security held %2")
                 .arg(json_value::stringAt(contract, "required_deposit"),
                      json_value::stringAt(contract, "deposit_balance"))
          << QStringLiteral("Notes: ") + json_value::stringAt(contract, "notes");
    return desk_rules::pdfReply(simple_pdf::document(lines, simple_pdf::A4), json_value::stringAt(contract, "reference"));
}

// Picks the contracts that still hold security and answers with JSON, or with a PDF that adds a
// total when "download" is exactly "pdf".
HttpReply RentalEndpoints::depositSummary(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    QList<Json> holding;
    for (Json &contract : m_desk.records.list(scope.business, ContractKind, {}, 0, -1)) {
        // A missing or unreadable balance counts as zero, and zero is left out, so one odd record
        // does not stop the summary.
        if (SaleAmount::from(contract.value("deposit_balance", Json("0"))).value_or(SaleAmount()).sign() > 0)
            holding.append(std::move(contract));
    }
    if (request.queryValue(QStringLiteral("download")) != QLatin1String("pdf")) {
        Json results = Json::array();
        for (const Json &contract : holding) {
            Json entry = Json::object();
            // Copies a fixed set of fields and writes null for a missing one, so the entries have
            // the same keys whatever the contract holds.
            for (const char *key : {"id", "reference", "customer_name", "branch_name", "status", "deposit_balance"})
                entry[key] = contract.value(key, Json());
            results.push_back(std::move(entry));
        }
        return HttpReply::json(200, results);
    }
    QStringList lines = {QStringLiteral("Rental security balances"), QString()};
    SaleAmount total;
    for (const Json &contract : holding) {
        const SaleAmount held = SaleAmount::from(contract.value("deposit_balance", Json("0"))).value_or(SaleAmount());
        // The total adds the parsed amounts rather than their printed text. Balances of 2000 and
        // 3000 give a last line of 5000 with two decimals.
        total += held;
        lines << QStringLiteral("%1 · %2 · %3 · %4 · KES %5")
                     .arg(json_value::stringAt(contract, "reference"), json_value::stringAt(contract, "customer_name"),
                          json_value::stringAt(contract, "branch_name"), json_value::stringAt(contract, "status"),
                          held.fixed2());
    }
    lines << QString() << QStringLiteral("Total security held: KES ") + total.fixed2();
    return desk_rules::pdfReply(simple_pdf::document(lines, simple_pdf::A4), QStringLiteral("Rental_security_balances"));
}

// POST registers an asset and GET lists them. The list keeps the order in which the records come,
// unlike contracts and transfers, which are put newest first.
HttpReply RentalEndpoints::listAssets(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    if (request.method() == "POST") {
        const Json body = request.jsonObjectBody();
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id", [&] {
            return fleet(scope).registerAsset(body);
        }, 201);
    }
    QList<RecordFilter> filters;
    // The test is for the presence of the item, not for a value: "?branch=" filters on an empty
    // branch, while leaving the item out lists the assets of all branches.
    if (request.hasQueryItem(QStringLiteral("branch")))
        filters.append({QStringLiteral("branch"), request.queryValue(QStringLiteral("branch"))});
    return m_desk.page(m_desk.records.list(scope.business, AssetKind, filters, 0, -1), request);
}

HttpReply RentalEndpoints::asset(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString id = request.param(QStringLiteral("id"));
    // Built before the method is known, so a state change uses the time at which the request was
    // taken up.
    HireFleet assets = fleet(scope);
    if (request.method() == "GET") {
        const std::optional<Json> found = m_desk.records.find(scope.business, AssetKind, id);
        if (!found)
            throw HttpError::notFound();
        return HttpReply::json(200, *found);
    }
    const Json body = request.jsonObjectBody();
    if (request.method() == "PUT") {
        // Future rates carry the asset's revision rather than a client key: a resend after a
        // lost answer is refused as stale, which the desk shows, and nothing is applied twice.
        SqliteTransaction transaction(m_desk.db);
        const Json updated = assets.updateRates(id, body);
        // Reached only when updateRates() returns; a refusal thrown from it leaves the function
        // before the commit.
        transaction.commit();
        return HttpReply::json(200, updated);
    }
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id",
                                 [&] { return assets.changeState(id, body); });
}

HttpReply RentalEndpoints::settings(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    if (request.method() == "GET") {
        // Settings that were never saved are answered with 200 and an empty object, not with a
        // 404, so a client can open the form on a new business.
        return HttpReply::json(200, m_desk.records.find(scope.business, QString::fromLatin1(HireAgreements::Settings),
                                                   QString::fromLatin1(HireAgreements::SettingsId))
                                        .value_or(Json::object()));
    }
    const Json body = request.jsonObjectBody();
    // This PUT carries no client key, so it does not pass through writeOnce and needs its own
    // transaction around the change.
    SqliteTransaction transaction(m_desk.db);
    const Json saved = fleet(scope).configureChargeService(body);
    transaction.commit();
    return HttpReply::json(200, saved);
}

HttpReply RentalEndpoints::listTransfers(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    HireFleet assets = fleet(scope);
    // This test has to come first: the destinations route shares the handler and would otherwise
    // get the list of transfers.
    if (request.path().endsWith(QLatin1String("/fleet-destinations/")))
        return m_desk.page(assets.destinations(), request);
    if (request.method() == "POST") {
        const Json body = request.jsonObjectBody();
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                     [&] { return assets.dispatch(body); }, 201);
    }
    const bool activeOnly = flagQuery(request, "active");
    QList<Json> shown;
    for (Json &transfer : desk_rules::newestFirst(m_desk.records.list(scope.business, TransferKind, {}, 0, -1))) {
        // A transfer is active only while its status is "dispatched", that is, until it is
        // received or returned to its source.
        if (!activeOnly || json_value::stringAt(transfer, "status") == QLatin1String("dispatched"))
            shown.append(std::move(transfer));
    }
    return m_desk.page(std::move(shown), request);
}

HttpReply RentalEndpoints::transferWrite(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    const QString id = request.param(QStringLiteral("id"));
    const bool receive = request.param(QStringLiteral("action")) == QLatin1String("receive");
    // Receiving and returning to the source are one operation, complete(), told apart by the flag.
    // The key is "operation_id" because the transfer already exists.
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        return fleet(scope).complete(id, body, receive);
    });
}

HttpReply RentalEndpoints::transferDocument(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const std::optional<Json> transfer = m_desk.records.find(scope.business, TransferKind, request.param(QStringLiteral("id")));
    if (!transfer)
        throw HttpError::notFound();
    QStringList lines = {
        QStringLiteral("Fleet transfer ") + json_value::stringAt(*transfer, "reference"),
        QString(),
        QStringLiteral("Asset: %1 · %2").arg(json_value::stringAt(*transfer, "tag"),
                                             json_value::stringAt(*transfer, "description")),
        QStringLiteral("From %1 to %2").arg(json_value::stringAt(*transfer, "source_name"),
                                            json_value::stringAt(*transfer, "destination_name")),
        QStringLiteral("Status: ") + json_value::stringAt(*transfer, "status"),
        QStringLiteral("Dispatched %1 by %2").arg(json_value::stringAt(*transfer, "dispatched_at"),
                                                  json_value::stringAt(*transfer, "dispatched_by")),
        QStringLiteral("Dispatch note: ") + json_value::stringAt(*transfer, "dispatch_note"),
    };
    // A transfer still on its way has no "completed_at", so its note ends with the dispatch; the
    // confirmation lines appear once it is completed.
    if (!transfer->value("completed_at", Json()).is_null())
        lines << QStringLiteral("Confirmed %1 by %2").arg(json_value::stringAt(*transfer, "completed_at"),
                                                          json_value::stringAt(*transfer, "completed_by"))
              << QStringLiteral("Completion note: ") + json_value::stringAt(*transfer, "completion_note");
    return desk_rules::pdfReply(simple_pdf::document(lines, simple_pdf::A5), json_value::stringAt(*transfer, "reference"));
}
