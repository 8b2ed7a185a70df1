#pragma once

#include <QList>
#include <QString>

#include <utility>

// Query text the way web forms write it (application/x-www-form-urlencoded): UTF-8, a space as
// "+", letters, digits and -_.!~*'() as they are, every other byte as %XX. Desks send search
// terms this way; ids in query values go through it too, so no value can add a field or cut
// the address short.
namespace form_query {

QString encode(const QString &text);

// "name=value&name=value" with both sides encoded, in the given order; an empty value is still
// written ("q=").
QString join(const QList<std::pair<QString, QString>> &items);

}  // namespace form_query
