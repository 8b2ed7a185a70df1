#pragma once

#include <QString>
#include <QStringList>

#include "base/util/json.h"

// The texts of the memberships desk's cards, each value written as the platform sent it (dates
// and times unformatted).
namespace membership_cards {

QString termTitle(const Json &enrollment);
// The two lines under a term's title.
QStringList termLines(const Json &enrollment);
// The closing line while the member is checked in, or the empty text.
QString termNote(const Json &enrollment);

QString offerTitle(const Json &offer);
QString offerLine(const Json &offer);

QString visitTitle(const Json &entry);
QString visitLine(const Json &entry);
// "Corrected: " and the reason once the entry was corrected, else the empty text.
QString visitCorrection(const Json &entry);

}  // namespace membership_cards
