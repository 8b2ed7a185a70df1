#pragma once

#include <QString>

#include <optional>

#include "base/util/json.h"

// The shell's rules for a record a desk hands to the till: the till takes it only when the user
// has an open shift and works in the record's branch; the copy it keeps names the user and the
// business it was handed over in; after billing the user goes back to the desk it came from.
namespace handOverGate {

// The refusal shown to the desk, or none when the hand-over is accepted. deskKey is the page key
// of the desk that hands the record over.
std::optional<QString> refusal(const Json &map, const std::optional<QString> &shift,
                               const std::optional<QString> &branch, const QString &deskKey);

// A copy of the map stamped with the signed-in user and the chosen business.
Json stamped(const Json &map, const QString &userId, const QString &businessId);

// Whether a held map still belongs to this user and business.
bool belongsTo(const Json &held, const QString &userId, const std::optional<QString> &businessId);

// The desk page a billed record of this kind returns to.
QString returnPage(const QString &kind);

}  // namespace handOverGate
