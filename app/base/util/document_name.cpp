/*
 * Builds a file name in fixed steps: refused characters become "_", runs of dots shrink to one,
 * dots and spaces come off both ends, and the length is capped. The fallback is returned as given
 * when nothing is left.
 */
#include "base/util/document_name.h"

namespace {

constexpr qsizetype MaximumLength = 120;

bool refused(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format || forbidden.contains(c);
}

}  // namespace

QString safeDocumentName(const QString &name, const QString &fallback)
{
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name)
        safe += refused(c) ? QLatin1Char('_') : c;
    // ".." anywhere reads as a step up a folder to some tools; single dots stay.
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("."));
    // Runs after the replacements above: "../../etc" is "._._etc" by now and loses its first dot,
    // giving "_._etc".
    while (safe.startsWith(QLatin1Char('.')) || safe.startsWith(QLatin1Char(' ')))
        safe.remove(0, 1);
    while (safe.endsWith(QLatin1Char('.')) || safe.endsWith(QLatin1Char(' ')))
        safe.chop(1);
    if (safe.size() > MaximumLength)
        safe.truncate(MaximumLength);
    return safe.isEmpty() ? fallback : safe;
}
