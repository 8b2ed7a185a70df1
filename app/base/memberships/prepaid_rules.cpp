/*
 * Decides which actions an account card offers, words its texts and builds the paths and bodies of
 * prepaid requests. Everything is computed from the arguments, with no state kept between calls.
 * The body functions copy the form's values first and set ids, kind, shift and revision
 * afterwards, so these replace keys of the same name in the form.
 */
#include "base/memberships/prepaid_rules.h"

#include "base/net/http_address.h"

namespace prepaid_rules {

namespace {

QString path(const QStringList &segments)
{
    return http::apiPath(QStringList{QStringLiteral("industry"), QStringLiteral("prepaid")} + segments);
}

}  // namespace

QString accountsPath()
{
    return path({QStringLiteral("accounts")});
}

QString movementPath(const QString &accountId)
{
    return path({QStringLiteral("accounts"), accountId, QStringLiteral("movement")});
}

QString settingsPath(const QString &accountId)
{
    return path({QStringLiteral("accounts"), accountId, QStringLiteral("settings")});
}

QString statementPath(const QString &accountId)
{
    return path({QStringLiteral("accounts"), accountId, QStringLiteral("statement")});
}

bool opensAccounts(const QString &role)
{
    return role == QLatin1String("administrator");
}

// Top-up depends on the account alone, withdrawal and controls on the role alone. An employee on
// an active account gets Statement and TopUp; an administrator on a stopped one gets Statement,
// Withdraw and Controls.
QList<AccountAction> forAccount(const Json &account, const QString &role)
{
    QList<AccountAction> actions{AccountAction::Statement};
    if (json::at(account, "active") == Json(true))
        actions << AccountAction::TopUp;
    if (role != QLatin1String("employee"))
        actions << AccountAction::Withdraw;
    if (role == QLatin1String("administrator"))
        actions << AccountAction::Controls;
    return actions;
}

QString label(AccountAction action)
{
    // Without a default case, compilers can warn when a new action has no label; the empty string
    // below is reached only by a value outside the enum.
    switch (action) {
    case AccountAction::Statement:
        return QStringLiteral("Prepaid statement PDF");
    case AccountAction::TopUp:
        return QStringLiteral("Receive top-up");
    case AccountAction::Withdraw:
        return QStringLiteral("Withdraw unused funds");
    case AccountAction::Controls:
        return QStringLiteral("Spending controls");
    }
    return QString();
}

QString accountLine(const Json &account)
{
    // "Active" uses the same test as the top-up action in forAccount(), so a card reading
    // "Spending stopped" has no top-up button. Change both together.
    return QStringLiteral("Prepaid balance ") + json::textAt(account, "balance") + QStringLiteral(" · Daily limit ")
           + json::textAt(account, "daily_limit") + QStringLiteral(" (0 = unlimited) · ")
           + (json::at(account, "active") == Json(true) ? QStringLiteral("Active") : QStringLiteral("Spending stopped"));
}

QString movementExplanation(const Json &account)
{
    return json::textAt(account, "customer_name") + QStringLiteral(" · Available prepaid balance ")
           + json::textAt(account, "balance")
           + QStringLiteral(". Cash requires your open shift at the selected branch. Prepayments are not sales "
                            "revenue; withdrawals are not expenses. Noncash payments are manually recorded.");
}

Json methodOptions()
{
    return Json::array({Json{{"id", "cash"}, {"name", "Cash"}}, Json{{"id", "mpesa"}, {"name", "M-Pesa (manual)"}},
                        Json{{"id", "bank"}, {"name", "Bank (manual)"}}, Json{{"id", "card"}, {"name", "Card (manual)"}}});
}

Json openBody(const Json &values, const QString &id)
{
    Json body = values;
    body["id"] = json::fromQString(id);
    return body;
}

Json movementBody(const Json &values, const QString &id, const QString &kind, const std::optional<QString> &shift)
{
    Json body = values;
    body["id"] = json::fromQString(id);
    body["kind"] = json::fromQString(kind);
    // The key is present in both cases, as JSON null without a shift, so a missing shift is stated
    // and not left out.
    body["shift"] = shift ? json::fromQString(*shift) : Json();
    return body;
}

Json settingsBody(const Json &values, const QString &operationId, const Json &account)
{
    Json body = values;
    body["operation_id"] = json::fromQString(operationId);
    // Taken from the account passed in, not from the form's values, so it belongs to the state the
    // caller loaded.
    body["revision"] = json::at(account, "revision");
    return body;
}

}  // namespace prepaid_rules
