#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "base/util/json.h"

// What the returnable containers desk shows and offers: its list addresses, the cards of pools
// and custody loans, and which actions a loan's status and the user's role allow.
namespace returnable_desk {

inline const QString Title = QStringLiteral("Returnable containers & security");
inline const QString TillTitle = QStringLiteral("Containers and refundable deposits");
inline const QString EmptyList = QStringLiteral("No container records in this view.");
// The containers desk words this refusal without a full stop.
inline const QString InvalidPage = QStringLiteral("Invalid pagination address");

// "/api/industry/returnables/loans/?q=" + the search trimmed and form-encoded ("gas cylinder"
// goes as "gas+cylinder"); an empty search still sends "?q=".
QString custodyAddress(const QString &search);
QString poolsAddress();
QString loanAddress(const Json &loan, const QString &action);
QString poolActionAddress(const Json &pool);

// Registering and adjusting pools is for roles other than "employee".
bool managesPools(const QString &role);

// "<name> · <branch_name>" (bold) and "Available … · Quarantine … · Future security … each ·
// Open|Inactive".
QStringList poolCard(const Json &pool);
// "<customer_name> · <name>" (bold), "<branch_name> · <reference> · <status>" and
// "Agreed … · Returned … · Outstanding … · Security held …".
QStringList custodyCard(const Json &loan);

enum class LoanAction { Statement, ReceiveSecurity, RefundSecurity, Issue, ReceiveBack, Cancel };
// In the order the card shows them.
QList<LoanAction> loanActions(const Json &loan, const QString &role);
QString loanActionLabel(LoanAction action);
// The filled buttons of the card.
bool isFilled(LoanAction action);

// "TAVOLY_" + the loan's reference, made safe for a file name.
QString statementName(const Json &loan);

}  // namespace returnable_desk
