#include "base/util/form_query.h"

#include <QUrl>

QString formQueryComponent(const QString &value)
{
    // Spaces are kept out of the encoding and written as "+" afterwards; a "+" typed by the user
    // is encoded, so the two never mix.
    return QString::fromLatin1(QUrl::toPercentEncoding(value, QByteArray(" "))).replace(QLatin1Char(' '), QLatin1Char('+'));
}
