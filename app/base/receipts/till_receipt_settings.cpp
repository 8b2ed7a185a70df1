/*
 * Converts till settings to and from JSON. Each field is checked by itself when read, so one
 * unusable value costs only that field, and writing puts out all five keys even when no printer is
 * set.
 */
#include "base/receipts/till_receipt_settings.h"

namespace {

// The match is exact and only strings count: for the paper, both "A4" and the JSON number 58 give
// "80".
QString oneOf(const Json &map, const char *key, std::initializer_list<const char *> allowed,
              const char *fallback)
{
    const Json &value = json::at(map, key);
    if (value.is_string()) {
        const QString text = json::text(value);
        for (const char *candidate : allowed) {
            if (text == QLatin1String(candidate))
                return text;
        }
    }
    return QString::fromLatin1(fallback);
}

// The null that toMap() writes for an unset printer reads back as unset here, while an empty
// string still counts as set.
std::optional<QString> optionalText(const Json &map, const char *key)
{
    const Json &value = json::at(map, key);
    if (!value.is_string())
        return std::nullopt;
    return json::text(value);
}

Json textOrNull(const std::optional<QString> &text)
{
    return text ? json::fromQString(*text) : Json();
}

}  // namespace

TillReceiptSettings TillReceiptSettings::fromMap(const Json &map)
{
    TillReceiptSettings settings;
    settings.paper = oneOf(map, "paper", {"58", "80", "a4"}, "80");
    settings.action = oneOf(map, "action", {PrintAction, DownloadAction, PreviewAction}, PrintAction);
    settings.printerUrl = optionalText(map, "printer_url");
    settings.printerName = optionalText(map, "printer_name");
    const Json &direct = json::at(map, "direct");
    // The type is tested first, so get<bool>() runs only on a boolean; the text "true" leaves
    // direct printing off.
    settings.direct = direct.is_boolean() && direct.get<bool>();
    return settings;
}

Json TillReceiptSettings::toMap() const
{
    Json map = Json::object();
    map["paper"] = json::toStd(paper);
    map["action"] = json::toStd(action);
    map["printer_url"] = textOrNull(printerUrl);
    map["printer_name"] = textOrNull(printerName);
    map["direct"] = direct;
    return map;
}
