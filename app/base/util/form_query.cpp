#include "base/util/form_query.h"

#include <QUrl>

namespace form_query {

QString component(const QString &value)
{
    // Blanks are encoded as %20 first and then written as "+"; a typed "+" is already %2B.
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(value));
    encoded.replace(QStringLiteral("%20"), QStringLiteral("+"));
    return encoded;
}

}  // namespace form_query
