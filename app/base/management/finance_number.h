#pragma once

#include <QString>

#include <optional>

#include "base/util/decimal.h"
#include "base/util/json.h"

// How the management pages read the figures the platform sends. A figure is a finite decimal
// number written as text ("1234.50", " 12 ", "1e3") or as a JSON number; anything else
// ("NaN", "inf", "1e999", a JSON number too large to hold, a list, a missing key) is
// unreadable, and each view says what an unreadable figure counts as: 0 in the charts and the
// checks, "0.00" in the profit report. Figures are summed and formatted exactly; only the
// painters receive reals.
namespace finance_number {

std::optional<Decimal> read(const Json &value);
// The figure, 0 when unreadable.
Decimal orZero(const Json &value);
// The figure as a real for drawing, 0 when unreadable; always finite.
double real(const Json &value);
// "#,##0.00" with comma grouping, halves away from zero; "0.00" when unreadable.
QString money(const Json &value);
// A real with a fixed count of decimals, plainly ("1.2", "-0.25"), as the charts label it;
// half away from zero, and never "nan" or "inf" (a non-finite value reads as 0).
QString fixed(double value, int places);
// The value as it may be handed to recordValue: a non-finite number, or text that reads only as
// a non-finite or out-of-range number ("NaN", "inf", "1e999"), becomes null (shown as "Not set")
// instead of "nan" or "inf"; any other text is left for recordValue to show as sent.
Json forDisplay(const Json &value);

}  // namespace finance_number
