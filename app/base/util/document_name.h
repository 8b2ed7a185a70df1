#pragma once

#include <QString>

// A document name made from a record's reference that is safe as a file name on every desktop:
// characters other than letters, digits, ".", "-" and "_" become "_", leading dots are dropped
// and the length is bounded, so a reference such as "../x" or "A/B:C" cannot name another
// folder or an invalid file.
namespace document_name {

QString safe(const QString &prefix, const QString &reference);

}  // namespace document_name
