#pragma once

#include <QString>

// A document or file name made from record texts (references, ids) that is safe on every file
// system and for every print spooler: letters, digits, "-", "_" and "." are kept, anything else
// (slashes, colons, spaces, quotes, control characters) becomes "_", and a name that would be
// empty or only dots becomes "document". "TAVOLY_" + "HIRE/2024:7" gives "TAVOLY_HIRE_2024_7".
QString safeDocumentName(const QString &name);
