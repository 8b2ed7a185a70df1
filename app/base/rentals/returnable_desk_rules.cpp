/*
 * Translates pool and loan rows into what the desk needs: request addresses, card lines, the
 * actions on offer and a document name. The functions keep no state between calls; each result
 * depends only on the row, role or text passed in. ReturnableDesk and the form builders take their
 * addresses from here, so paths for one loan or pool are put together in one place.
 */
#include "base/rentals/returnable_desk_rules.h"

#include "base/util/document_name.h"
#include "base/util/form_query.h"
#include "base/net/http_address.h"

namespace {

const QString Dot = QStringLiteral(" · ");

}  // namespace

namespace returnable_desk {

QString custodyAddress(const QString &search)
{
    return QStringLiteral("/api/industry/returnables/loans/?q=") + form_query::encode(search.trimmed());
}

QString poolsAddress()
{
    return QStringLiteral("/api/industry/returnables/pools/");
}

QString loanAddress(const Json &loan, const QString &action)
{
    // The action becomes the last path segment. Besides the custody actions, callers pass
    // "deposits" and "statement".
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("returnables"), QStringLiteral("loans"),
                          json::textAt(loan, "id"), action});
}

QString poolActionAddress(const Json &pool)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("returnables"), QStringLiteral("pools"),
                          json::textAt(pool, "id"), QStringLiteral("action")});
}

bool managesPools(const QString &role)
{
    // An exact comparison: any other text, including an empty one, counts as managing.
    return role != QLatin1String("employee");
}

QStringList poolCard(const Json &pool)
{
    // "Open" uses the same test as the reservation form, so a pool shown as "Inactive" is also one
    // that returnable_actions::reserve leaves out.
    return {
        json::textAt(pool, "name") + Dot + json::textAt(pool, "branch_name"),
        QStringLiteral("Available ") + json::textAt(pool, "available") + QStringLiteral(" · Quarantine ")
            + json::textAt(pool, "quarantine") + QStringLiteral(" · Future security ")
            + json::textAt(pool, "deposit_per_unit") + QStringLiteral(" each · ")
            + (json::at(pool, "active") == Json(true) ? QStringLiteral("Open") : QStringLiteral("Inactive")),
    };
}

QStringList custodyCard(const Json &loan)
{
    return {
        json::textAt(loan, "customer_name") + Dot + json::textAt(loan, "name"),
        json::textAt(loan, "branch_name") + Dot + json::textAt(loan, "reference") + Dot + json::textAt(loan, "status"),
        QStringLiteral("Agreed ") + json::textAt(loan, "quantity") + QStringLiteral(" · Returned ")
            + json::textAt(loan, "returned_quantity") + QStringLiteral(" · Outstanding ")
            + json::textAt(loan, "outstanding") + QStringLiteral(" · Security held ") + json::textAt(loan, "held"),
    };
}

QList<LoanAction> loanActions(const Json &loan, const QString &role)
{
    const QString status = json::textAt(loan, "status");
    const bool staff = role != QLatin1String("employee");
    // For a role other than "employee", a reserved loan gives Statement, ReceiveSecurity, Issue,
    // Cancel, and an issued one gives Statement, ReceiveSecurity, RefundSecurity, ReceiveBack. An
    // employee gets the same lists without Cancel and RefundSecurity.
    const bool reserved = status == QLatin1String("reserved");
    const bool issued = status == QLatin1String("issued");
    // The statement is offered in every status. The order of the appends below is the order of the
    // buttons, so moving a block moves its button.
    QList<LoanAction> actions = {LoanAction::Statement};
    if (reserved || issued)
        actions << LoanAction::ReceiveSecurity;
    // Tests for "not reserved" instead of "issued", so a refund stays on offer once a loan has
    // left the issued state. With any such later status, these roles see Statement and
    // RefundSecurity, and an employee sees Statement alone.
    if (staff && !reserved)
        actions << LoanAction::RefundSecurity;
    if (reserved)
        actions << LoanAction::Issue;
    if (issued)
        actions << LoanAction::ReceiveBack;
    if (staff && reserved)
        actions << LoanAction::Cancel;
    return actions;
}

QString loanActionLabel(LoanAction action)
{
    // Without a default branch, a compiler that checks switches can point out a newly added action
    // that has no label. The empty text at the end serves only values outside the enum.
    switch (action) {
    case LoanAction::Statement:
        return QStringLiteral("Custody / security PDF");
    case LoanAction::ReceiveSecurity:
        return QStringLiteral("Receive security");
    case LoanAction::RefundSecurity:
        return QStringLiteral("Refund released security");
    case LoanAction::Issue:
        return QStringLiteral("Issue containers");
    case LoanAction::ReceiveBack:
        return QStringLiteral("Receive containers");
    case LoanAction::Cancel:
        return QStringLiteral("Cancel reservation");
    }
    return QString();
}

bool isFilled(LoanAction action)
{
    return action == LoanAction::Issue || action == LoanAction::ReceiveBack;
}

QString statementName(const Json &loan)
{
    return safeDocumentName(QStringLiteral("TAVOLY_") + json::textAt(loan, "reference"));
}

}  // namespace returnable_desk
