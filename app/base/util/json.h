#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

#include "base/util/app_error.h"

// Records travel as JSON objects whose key order matters: replies are shown in the server's
// order, request bodies are sent in a fixed key order and must be byte-identical when resent.
// Qt's JSON types sort keys, so the whole project uses this one order-keeping type.
using Json = nlohmann::ordered_json;

// Raised when bytes that should hold JSON do not.
class JsonError : public AppError {
public:
    using AppError::AppError;
};

namespace json {

// Arrays and objects nested deeper than this are refused when JSON is read. A value is copied,
// written out and described by recursion, and a reply nested 100,000 levels deep (some 200 KB)
// would overflow the stack; no record of the platform nests more than a few levels.
inline constexpr int MaxDepth = 512;

// Parses UTF-8 JSON text; throws JsonError with a readable message on bad input, on nesting
// deeper than MaxDepth and on a number past the range of a double (1e9999).
Json parse(const QByteArray &bytes);
// Like parse, but answers a discarded value instead of throwing.
Json parseOrDiscarded(const QByteArray &bytes);
// For bytes that may or may not be JSON (a reply body): the value, or nothing when the bytes are
// not JSON at all (an HTML page, plain text). JSON this system refuses to hold, nested too deep or
// with a number out of range, throws JsonError.
std::optional<Json> parseIfJson(const QByteArray &bytes);

// Compact UTF-8 serialisation; the same value always gives the same bytes.
QByteArray toBytes(const Json &value);
QString toText(const Json &value);

// Converts between QString and a JSON string value.
Json fromQString(const QString &text);
QString toQString(const std::string &text);
std::string toStd(const QString &text);

// The text form of a value as the user should see it: strings without quotes, numbers and
// booleans in their JSON form, null as the empty text, arrays and objects as compact JSON.
QString text(const Json &value);

// The text of object[key], or the empty text when the key is missing or the value is null.
QString textAt(const Json &object, const char *key);

// object[key] when object is an object holding key, otherwise null.
const Json &at(const Json &object, const char *key);

// True when value is a non-empty string, a number, or true.
bool isPresent(const Json &value);

}  // namespace json
