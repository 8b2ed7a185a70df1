/*
 * Turns received bytes into one of the body's variant alternatives and converts that alternative
 * to JSON or bytes on request. decode() picks the alternative; json(), bytes() and confirms()
 * branch on whichever one the body holds.
 */
#include "base/net/http_reply.h"

#include <utility>

Json HttpReply::json() const &
{
    if (const Json *value = std::get_if<Json>(&body))
        return *value;
    if (const QString *text = std::get_if<QString>(&body))
        return json::fromQString(*text);
    if (const QByteArray *raw = std::get_if<QByteArray>(&body))
        return json::fromQString(QString::fromUtf8(*raw));
    return Json();
}

Json HttpReply::json() &&
{
    if (Json *value = std::get_if<Json>(&body))
        return std::move(*value);
    return std::as_const(*this).json();
}

QByteArray HttpReply::bytes() const
{
    if (const QByteArray *raw = std::get_if<QByteArray>(&body))
        return *raw;
    if (const QString *text = std::get_if<QString>(&body))
        return text->toUtf8();
    if (const Json *value = std::get_if<Json>(&body))
        return json::toBytes(*value);
    return {};
}

HttpReplyBody HttpReply::decode(const QByteArray &bytes, HttpReplyType type)
{
    // Tested before emptiness, so an empty reply asked for as bytes stays a QByteArray and
    // hasBody() is true for it.
    if (type == HttpReplyType::Bytes)
        return bytes;
    if (bytes.isEmpty())
        return std::monostate();
    if (std::optional<Json> parsed = json::parseIfJson(bytes))
        return std::move(*parsed);
    return QString::fromUtf8(bytes);
}

bool HttpReply::confirms(const Json &sentId) const
{
    const Json *decoded = std::get_if<Json>(&body);
    if (!decoded || !decoded->is_object())
        return false;
    // Null or "" names no record, so any JSON object confirms. With sentId 7, {"id": 7} confirms
    // and {"id": 8} does not.
    const bool named = sentId.is_number() || (sentId.is_string() && !sentId.get_ref<const std::string &>().empty());
    return !named || json::at(*decoded, "id") == sentId;
}
