#include "base/util/json.h"

namespace json {

Json parse(const QByteArray &bytes)
{
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::parse_error &error) {
        throw JsonError(QStringLiteral("The reply could not be read (invalid JSON at byte %1).")
                            .arg(static_cast<qulonglong>(error.byte)));
    }
}

Json parseOrDiscarded(const QByteArray &bytes)
{
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

QByteArray toBytes(const Json &value)
{
    // Invalid UTF-8 inside strings is replaced rather than thrown on: a record we hold must
    // always be writable.
    const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(dumped.data(), static_cast<qsizetype>(dumped.size()));
}

QString toText(const Json &value)
{
    return QString::fromUtf8(toBytes(value));
}

Json fromQString(const QString &text)
{
    return Json(toStd(text));
}

QString toQString(const std::string &text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString &text)
{
    return text.toStdString();
}

QString text(const Json &value)
{
    if (value.is_null())
        return {};
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return toText(value);
}

const Json &at(const Json &object, const char *key)
{
    static const Json null;
    if (!object.is_object())
        return null;
    const auto it = object.find(key);
    return it == object.end() ? null : *it;
}

QString textAt(const Json &object, const char *key)
{
    return text(at(object, key));
}

bool isPresent(const Json &value)
{
    if (value.is_string())
        return !value.get_ref<const std::string &>().empty();
    if (value.is_boolean())
        return value.get<bool>();
    return value.is_number();
}

}  // namespace json
