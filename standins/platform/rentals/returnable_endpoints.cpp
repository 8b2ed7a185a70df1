/*
 * Connects the returnables paths to the custody rules. A handler first resolves the caller's
 * scope; writes then run a fresh custody object inside desk_rules::writeOnce, while lists and the
 * statement read the record store directly. Creations and security movements use the body's "id"
 * as their client key and answer 201, whereas actions on an existing loan or pool use
 * "operation_id". install() must run before any of these paths can be served.
 */
#include "platform/rentals/returnable_endpoints.h"

#include <QSet>

#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/rentals/desk_rules.h"

namespace {

const QString Base = QStringLiteral("/api/industry/returnables/");
// Must match the branches of loanWrite(): an action added here without a branch there would be run
// as a cancellation.
const QSet<QString> LoanActions = {QStringLiteral("issue"), QStringLiteral("return"), QStringLiteral("cancel"),
                                   QStringLiteral("deposits")};
const QString LoanKind = QString::fromLatin1(ReturnableCustody::Loans);
const QString PoolKind = QString::fromLatin1(ReturnableCustody::Pools);

}  // namespace

ReturnableEndpoints::ReturnableEndpoints(DeskContext context) : m_desk(std::move(context)) {}

// The registered handlers capture this object's address, so it must stay in place and alive for as
// long as the router may call them.
void ReturnableEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    const auto route = [&](const QList<QByteArray> &methods, const QString &path,
                           HttpReply (ReturnableEndpoints::*handler)(const HttpRequest &), RouteCheck check = {}) {
        router.add(methods, Base + path,
                   [this, handler](const HttpRequest &request) { return (this->*handler)(request); }, std::move(check));
    };
    route({"GET", "POST"}, QStringLiteral("loans/"), &ReturnableEndpoints::loans);
    route({"GET"}, QStringLiteral("loans/{id}/statement/"), &ReturnableEndpoints::statement);
    // The check limits {action} to the known names, so a POST to loans/<id>/statement/ or to a
    // misspelt action does not match this route.
    route({"POST"}, QStringLiteral("loans/{id}/{action}/"), &ReturnableEndpoints::loanWrite,
          [](const QHash<QString, QString> &params) { return LoanActions.contains(params.value(QStringLiteral("action"))); });
    route({"GET", "POST"}, QStringLiteral("pools/"), &ReturnableEndpoints::pools);
    route({"POST"}, QStringLiteral("pools/{id}/action/"), &ReturnableEndpoints::poolAction);
}

// Built anew for each write, so the clock reading, the acting user and the branch rules belong to
// that request.
ReturnableCustody ReturnableEndpoints::custody(const RequestScope &scope) const
{
    return ReturnableCustody(m_desk.records, scope, m_desk.now(), m_desk.branchRuns(scope.business));
}

HttpReply ReturnableEndpoints::loans(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    if (request.method() == "POST") {
        const Json body = request.jsonObjectBody();
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                     [&] { return custody(scope).reserve(body); }, 201);
    }
    const QString search = desk_rules::formQueryValue(request, QStringLiteral("q")).trimmed();
    QList<Json> shown;
    // Loans are filtered before paging, so pages are cut from the matches alone. Each loan is
    // moved out of the temporary list only after it has been tested.
    for (Json &loan : desk_rules::newestFirst(m_desk.records.list(scope.business, LoanKind, {}, 0, -1))) {
        if (ReturnableCustody::matches(loan, search))
            shown.append(std::move(loan));
    }
    return m_desk.page(std::move(shown), request);
}

HttpReply ReturnableEndpoints::loanWrite(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    const QString id = request.param(QStringLiteral("id"));
    const QString action = request.param(QStringLiteral("action"));
    // Split from the other actions because a security movement is a new entry with its own "id"
    // and answers 201, while the rest change the loan under an "operation_id".
    if (action == QLatin1String("deposits")) {
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                     [&] { return custody(scope).deposit(id, body); }, 201);
    }
    // The lambda's return type is deduced, so each branch must return the same type, here the Json
    // of the changed loan.
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id", [&] {
        ReturnableCustody loans = custody(scope);
        if (action == QLatin1String("issue"))
            return loans.issue(id, body);
        if (action == QLatin1String("return"))
            return loans.receiveBack(id, body);
        // Reached only by "cancel", since the route check admits no other remaining name.
        return loans.cancel(id, body);
    });
}

HttpReply ReturnableEndpoints::statement(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const std::optional<Json> loan = m_desk.records.find(scope.business, LoanKind, request.param(QStringLiteral("id")));
    if (!loan)
        throw HttpError::notFound();
    // Reads through the optional, so it may be called only after the not-found check above.
    const auto text = [&](const char *key) { return json_value::text(loan->value(key, Json())); };
    // Lines with several values pass them to one arg() call, which fills the places in a single
    // pass; a customer's or container's name containing "%2" is printed as it stands.
    const QStringList lines = {
        QStringLiteral("Container custody statement ") + text("reference"),
        QString(),
        QStringLiteral("Customer: ") + text("customer_name"),
        QStringLiteral("Containers: %1 at %2").arg(text("name"), text("branch_name")),
        QStringLiteral("Status: ") + text("status"),
        QStringLiteral("Agreed %1 · Issued %2 · Returned %3 · Outstanding %4")
            .arg(text("quantity"), text("issued_quantity"), text("returned_quantity"), text("outstanding")),
        QStringLiteral("Security per container KES %1 · Required KES %2").arg(text("deposit_per_unit"), text("required")),
        QStringLiteral("Security held KES %1 · Released for refund KES %2").arg(text("held"), text("refundable")),
        QString(),
        QStringLiteral("Security is refundable custody money, not revenue."),
    };
    return desk_rules::pdfReply(simple_pdf::document(lines, simple_pdf::A5), text("reference"));
}

HttpReply ReturnableEndpoints::pools(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    if (request.method() == "POST") {
        const Json body = request.jsonObjectBody();
        return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "id",
                                     [&] { return custody(scope).createPool(body); }, 201);
    }
    // Inactive pools are listed too, so that they can be found and activated again.
    return m_desk.page(m_desk.records.list(scope.business, PoolKind, {}, 0, -1), request);
}

// The path names only the pool; the change to make is the body's "action", which adjustPool()
// checks itself, unlike the loan actions checked by the route.
HttpReply ReturnableEndpoints::poolAction(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json body = request.jsonObjectBody();
    const QString id = request.param(QStringLiteral("id"));
    return desk_rules::writeOnce(m_desk.db, m_desk.collections, scope, request, body, "operation_id",
                                 [&] { return custody(scope).adjustPool(id, body); });
}
