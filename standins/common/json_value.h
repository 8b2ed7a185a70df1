#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

// Records keep the key order in which they were written, so that replies list fields the way
// the record was made; Qt's JSON types would sort them.
using Json = nlohmann::ordered_json;

namespace json_value {

// Compact UTF-8 text; invalid UTF-8 inside strings is replaced instead of thrown on, so a record
// held by the server can always be written out.
QByteArray toBytes(const Json &value);
QString toText(const Json &value);

Json fromText(const QString &text);
QString text(const Json &value);

// The text of object[key] when it is a string, otherwise the empty text.
QString stringAt(const Json &object, const char *key);

// Equality that ignores key order: a resent body whose keys were written in another order is
// still the same request.
bool sameContent(const Json &a, const Json &b);

}  // namespace json_value
