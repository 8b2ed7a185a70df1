/*
 * Turns scanned text into a product code with one of two label readers, chosen by the first
 * character: an opening brace goes to the JSON reader, anything else to the address reader. Each
 * returns no value for text that is not its kind of label, and the trimmed text then stands as the
 * code.
 */
#include "base/checkout/scan_code.h"

#include <QUrl>

#include "base/util/json.h"

namespace {

constexpr const char *kCodeKeys[] = {"barcode", "sku", "product"};

// Form decoding of one query value: "+" is a space (QUrlQuery leaves it a plus), then the
// percent escapes.
QString formDecoded(QByteArray value)
{
    // Plus signs are replaced before the escapes are decoded, so an escaped plus survives:
    // "a%2Bb+c" becomes "a+b c".
    value.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value));
}

std::optional<QString> jsonLabelCode(const QString &trimmed)
{
    const Json label = json::parseOrDiscarded(trimmed.toUtf8());
    if (!label.is_object() || json::at(label, "type") != Json("tavoly_product"))
        return std::nullopt;
    for (const char *key : kCodeKeys) {
        const Json &value = json::at(label, key);
        if (!value.is_null())
            return json::text(value).trimmed();
    }
    // A label whose keys are all missing or null gives an empty code, not nullopt, so the caller
    // does not fall back to the raw JSON.
    return QString();
}

std::optional<QString> addressLabelCode(const QString &trimmed)
{
    const QUrl url(trimmed, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http") && scheme != QLatin1String("tavoly")))
        return std::nullopt;
    // Split while still encoded, so an escaped & or = inside a value cannot cut it.
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    // Key order beats query order: "?sku=A1&barcode=99" gives 99.
    for (const char *key : kCodeKeys) {
        for (const QByteArray &pair : query.split('&')) {
            const qsizetype equals = pair.indexOf('=');
            const QByteArray name = equals < 0 ? pair : pair.left(equals);
            if (formDecoded(name) != QLatin1String(key))
                continue;
            const QString value = formDecoded(equals < 0 ? QByteArray() : pair.mid(equals + 1)).trimmed();
            if (!value.isEmpty())
                return value;
        }
    }
    return std::nullopt;
}

}  // namespace

QString productScanCode(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'{'))
        return jsonLabelCode(trimmed).value_or(trimmed);
    return addressLabelCode(trimmed).value_or(trimmed);
}
