/*
 * Encodes query fields byte by byte from their UTF-8 form; join() passes names and values through
 * encode(), so a bare "=" or "&" in its result is a separator it wrote itself.
 */
#include "base/util/form_query.h"

#include <QStringList>

namespace form_query {

QString encode(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Plain char may be signed: a byte such as 0xC3 would be negative and index outside hex
        // below.
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                          || byte == '-' || byte == '_' || byte == '.' || byte == '!' || byte == '~' || byte == '*'
                          || byte == '\'' || byte == '(' || byte == ')';
        if (kept) {
            out += QLatin1Char(char(byte));
        } else if (byte == ' ') {
            out += QLatin1Char('+');
        } else {
            out += QLatin1Char('%');
            // High half first, then low: "é" is the bytes C3 A9 and becomes "%C3%A9".
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 15]);
        }
    }
    return out;
}

QString join(const QList<std::pair<QString, QString>> &items)
{
    QStringList parts;
    parts.reserve(items.size());
    for (const auto &[name, value] : items)
        parts.append(encode(name) + QLatin1Char('=') + encode(value));
    return parts.join(QLatin1Char('&'));
}

}  // namespace form_query
