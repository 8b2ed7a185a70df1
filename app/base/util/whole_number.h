#pragma once

#include <QString>

// Reads a typed whole number strictly: an optional sign and digits, blanks around it ignored
// ("+5" is 5, "-3" is -3). A fraction, an exponent, grouping or a value beyond 64 bits is
// refused with an AppError naming the field, so nothing is sent with a number the user did not
// mean.
namespace whole_number {

long long parse(const QString &text, const QString &label);

}  // namespace whole_number
