#include "base/util/form_query.h"

#include <QUrl>

QString formEncoded(const QString &value)
{
    QByteArray encoded = QUrl::toPercentEncoding(value, " ");
    encoded.replace(' ', '+');
    return QString::fromLatin1(encoded);
}
