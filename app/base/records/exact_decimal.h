#pragma once

#include <QString>
#include <QStringView>

#include <optional>

#include "base/util/decimal.h"

// Typed numbers of the back-office forms. A typed number is trimmed and read exactly: an optional
// sign, digits, an optional fraction after ".", an optional exponent after "e" or "E" ("12.50",
// "-3", "1e3"). Nothing is ever read through a double.
namespace exact_decimal {

// The number the text holds, or nothing when it holds none (the empty text holds none).
std::optional<Decimal> read(QStringView typed);

// The number written plainly: no exponent, no trailing zeros after the point, no point when
// whole ("12.50" gives "12.5", "1e3" gives "1000").
QString plain(const Decimal &value);

}  // namespace exact_decimal
