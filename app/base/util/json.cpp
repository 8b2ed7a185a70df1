/*
 * Reads, writes and looks into JSON values. The three parsing functions scan the nesting depth
 * before the library builds anything, then differ in how they answer bad input: by exception, by a
 * discarded value, or by nothing for text that is not JSON. The remaining functions convert
 * between JSON, Qt and standard strings, and read fields without throwing when a key is missing.
 */
#include "base/util/json.h"

namespace {

// Counts the nesting of arrays and objects outside strings, in one pass over the bytes and
// before anything is built from them.
bool nestsTooDeep(const QByteArray &bytes)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        // Brackets inside a string are text and do not count. The escaped flag skips one character
        // after a backslash, so the quote in \" does not end the string.
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if ((c == '[' || c == '{') && ++depth > json::MaxDepth)
            return true;
        else if (c == ']' || c == '}')
            --depth;
    }
    // Unbalanced brackets are not judged here; the parser that runs next reports them.
    return false;
}

JsonError tooDeep()
{
    return JsonError(QStringLiteral("The reply could not be read: it is not a valid reply (nested more than %1 "
                                    "levels deep).")
                         .arg(json::MaxDepth));
}

// The library's own failures in the project's words; they never reach the user as they are.
JsonError refusal(const Json::exception &error)
{
    if (const auto *syntax = dynamic_cast<const Json::parse_error *>(&error))
        return JsonError(QStringLiteral("The reply could not be read (invalid JSON at byte %1).")
                             .arg(static_cast<qulonglong>(syntax->byte)));
    if (dynamic_cast<const Json::out_of_range *>(&error))
        return JsonError(QStringLiteral("The reply could not be read: it holds a number too large to use."));
    return JsonError(QStringLiteral("The reply could not be read."));
}

}  // namespace

namespace json {

Json parse(const QByteArray &bytes)
{
    // With MaxDepth at 512, the 513th bracket open at once is refused.
    if (nestsTooDeep(bytes))
        throw tooDeep();
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception &error) {
        throw refusal(error);
    }
}

Json parseOrDiscarded(const QByteArray &bytes)
{
    if (nestsTooDeep(bytes))
        return Json(Json::value_t::discarded);
    // The last argument turns exceptions off, so bad syntax yields a discarded value; callers must
    // test is_discarded() before use.
    return Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
}

std::optional<Json> parseIfJson(const QByteArray &bytes)
{
    if (nestsTooDeep(bytes))
        throw tooDeep();
    // parse_error derives from Json::exception, so its handler must come first, or plain text
    // would throw instead of giving nothing.
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::parse_error &) {
        return std::nullopt;  // not JSON: text for the caller to take as it is
    } catch (const Json::exception &error) {
        throw refusal(error);
    }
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
    // The result is a string whatever the text looks like: "12" becomes the JSON string "12", not
    // a number.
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
    // Without this case null would reach toText() and show as the word "null".
    if (value.is_null())
        return {};
    if (value.is_string())
        return toQString(value.get_ref<const std::string &>());
    return toText(value);
}

const Json &at(const Json &object, const char *key)
{
    // A shared null gives the returned reference something lasting to point at. A found value is a
    // reference into object instead, and is valid only while object lives unchanged.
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
    // Zero counts as present; null, arrays and objects do not, even when filled.
    return value.is_number();
}

}  // namespace json
