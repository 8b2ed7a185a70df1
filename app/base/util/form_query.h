#pragma once

#include <QString>

// Query values written the way an HTML form writes them (application/x-www-form-urlencoded):
// a blank becomes "+", everything outside the unreserved characters is percent-encoded, so a
// "+" or "&" typed by the user cannot change the query.
namespace form_query {

QString component(const QString &value);

}  // namespace form_query
