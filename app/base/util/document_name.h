#pragma once

#include <QString>

// A document's file name made from record values (references, ids) that the user did not type
// and that may hold anything: every character other than letters, digits, "-", "_", "." and
// the blank becomes "_", and leading dots and blanks are dropped, so a reference such as
// "../A/B" can neither leave the chosen folder nor fail on Windows. The empty result is
// "document".
QString safeDocumentName(const QString &name);
