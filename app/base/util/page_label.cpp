/*
 * Makes a readable title from a key: "reports/stock-levels" gives "Stock Levels".
 */
#include "base/util/page_label.h"

#include <QStringList>

QString label(const QString &key)
{
    if (key == QLatin1String("audit"))
        return QStringLiteral("Staff activity");
    // Without a slash, lastIndexOf() gives -1, so mid(0) keeps the whole key.
    const QString last = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    QStringList words
        = QString(last).replace(QLatin1Char('-'), QLatin1Char(' ')).split(QLatin1Char(' '));
    for (QString &word : words) {
        if (!word.isEmpty())
            word[0] = word[0].toUpper();
    }
    return words.join(QLatin1Char(' '));
}
