#pragma once

#include <QString>
#include <QStringList>

#include "base/util/json.h"

// The texts of the wines and spirits desk's tabs. Every figure is shown as the server sent it
// (a number or a decimal text alike), never reformatted; a missing list counts as empty.
namespace liquor_view {

// The tabs a role sees, in order; only "administrator" sees more than "Counts".
QStringList tabsFor(const QString &role);

// The summary's currency ("" when missing), a space, then the value, or "—" when missing.
QString metricValue(const Json &summary, const char *key);
QString metricNote(const QString &title);
// The currency, a space and the entry's total.
QString topProductTotal(const Json &summary, const Json &entry);
// The page keys the overview's buttons open; "Tables & kitchen" last while bar_mode is true.
QStringList connectedPages(const Json &policy);

QString drinkLine(const Json &drink);
QString packLine(const Json &pack);
QString lossLine(const Json &loss);
QString reorderLine(const Json &entry);
QString mpesaLine(const Json &summary);
QString shiftLine(const Json &shift);

// The weekday schedule written out: {0: [17:00, 20:30], 1: [17:00, 20:30]}; texts unquoted.
QString scheduleText(const Json &hours);
// The five lines of the branch policy tab.
QStringList policyLines(const Json &policy);

QString countTitle(const Json &count);
QString countLineTitle(const Json &line);
// "Counted: …" and, once the server shows it, the expected balance, difference and cost.
QString countLineDetail(const Json &line);

// A list in the reply, or an empty list.
const Json &listAt(const Json &object, const char *key);
// The list itself, or an empty list when it is not one.
const Json &rows(const Json &list);

}  // namespace liquor_view
