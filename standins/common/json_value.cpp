/*
 * Converts between JSON values, their serialised bytes and Qt strings.
 */
#include "common/json_value.h"

namespace json_value {

QByteArray toBytes(const Json &value)
{
    const std::string dumped = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(dumped.data(), static_cast<qsizetype>(dumped.size()));
}

QString toText(const Json &value)
{
    return QString::fromUtf8(toBytes(value));
}

Json fromText(const QString &text)
{
    return Json(text.toStdString());
}

QString text(const Json &value)
{
    // A string comes back without quotes, whereas toText would keep them; the number 5 gives "5"
    // and an array its JSON text.
    if (value.is_string()) {
        const auto &s = value.get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    }
    if (value.is_null())
        return QString();
    return toText(value);
}

QString stringAt(const Json &object, const char *key)
{
    if (!object.is_object())
        return QString();
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return QString();
    return text(*found);
}

// Key order is ignored at every depth, but array order still counts: [1,2] and [2,1] differ.
bool sameContent(const Json &a, const Json &b)
{
    // nlohmann::json keeps objects in sorted maps, so converting drops the order.
    return nlohmann::json::parse(a.dump()) == nlohmann::json::parse(b.dump());
}

}  // namespace json_value
