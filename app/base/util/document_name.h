#pragma once

#include <QString>

// A file name made from text the platform sent (a reference, a serial) that is safe to propose
// in a save dialog or to write: no folder separators, no "." or ".." of its own, no control
// characters or characters that file systems refuse, not too long. What stays readable stays.
QString safeDocumentName(const QString &name, const QString &fallback = QStringLiteral("TAVOLY_document"));
