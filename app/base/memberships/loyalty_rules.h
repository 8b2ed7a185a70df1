#pragma once

#include <QList>
#include <QString>

#include "base/util/json.h"

// The loyalty rewards desk without widgets: addresses, what each role may do, the texts shown
// (values exactly as the platform sent them) and the request bodies, keys in order.
namespace loyalty_rules {

inline constexpr const char *TillHint =
    "At direct checkout select the customer, enter whole reward points, and pay the remainder normally. "
    "Online only. Rewards cannot be cashed out. Redeemed reward cost is deducted in the operating profit report.";

QString accountsPath();
QString programPath();
QString controlsPath(const QString &accountId);
QString statementPath(const QString &accountId);

bool managesRewards(const QString &role);  // rates and account controls: administrators

// "Earning on · Spend 100.00 to earn 1 point · 1 point redeems for 1.00."
QString programLine(const Json &program);
// "320 points · Active"
QString accountLine(const Json &account);
QString controlsExplanation(const Json &account);

Json enrollBody(const Json &values, const QString &id);
Json settingsBody(const Json &values, const QString &operationId, const Json &program);
// The adjustment travels as a JSON integer ("+5" is 5); AppError when it is not a whole number.
Json controlsBody(const Json &values, const QString &operationId, const Json &account);

}  // namespace loyalty_rules
