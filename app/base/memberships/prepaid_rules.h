#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "base/util/json.h"

// The prepaid balances desk without widgets: addresses, the buttons an account card offers by
// role, the texts shown (amounts exactly as the platform sent them) and the request bodies.
// Amounts and limits travel as the text typed; the platform checks them.
namespace prepaid_rules {

inline constexpr const char *TillHint =
    "Select the customer in Checkout and choose Customer prepaid balance as the payment method. The server "
    "checks funds, account status and daily allowance before posting the sale.";

enum class AccountAction { Statement, TopUp, Withdraw, Controls };

QString accountsPath();
QString movementPath(const QString &accountId);
QString settingsPath(const QString &accountId);
QString statementPath(const QString &accountId);

bool opensAccounts(const QString &role);  // administrators
QList<AccountAction> forAccount(const Json &account, const QString &role);
QString label(AccountAction action);

// "Prepaid balance 1500.00 · Daily limit 0.00 (0 = unlimited) · Active"
QString accountLine(const Json &account);
QString movementExplanation(const Json &account);
// The payment methods of a movement, [{"id", "name"}]; "cash" first.
Json methodOptions();

Json openBody(const Json &values, const QString &id);
// kind: "topup" or "withdrawal"; shift: the page's open shift, null without one.
Json movementBody(const Json &values, const QString &id, const QString &kind, const std::optional<QString> &shift);
Json settingsBody(const Json &values, const QString &operationId, const Json &account);

}  // namespace prepaid_rules
