#pragma once

#include <QString>
#include <QStringList>

#include "base/util/json.h"

// The change history of a hire agreement as the desk reads it: each amendment with the fees,
// security, due time and lines before and after it.
namespace rental_history {

inline const QString InvalidAddress = QStringLiteral("Invalid history address.");

// The lines an amendment changed: each before line with an after line of the same "line" whose
// asset or billed periods differ, as "before tag → after tag · Billed periods b → a · Rate r /
// period label". Throws AppError for an unknown period key of an after line.
QStringList historyLines(const Json &amendment);

// The text of one entry card, line by line: the first is the bold heading
// ("kind · local time"), then who and why, the fees and security, the due times (not for a
// substitution), the changed lines and the original condition when recorded.
QStringList entryCard(const Json &amendment);

}  // namespace rental_history
