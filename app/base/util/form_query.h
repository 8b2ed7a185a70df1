#pragma once

#include <QString>

// One value of a query written the way an HTML form writes it (application/x-www-form-urlencoded):
// UTF-8, everything outside the unreserved characters percent-encoded and a blank as "+", so the
// search "Room 12" travels as "Room+12" (QUrlQuery would write "Room%2012").
QString formEncoded(const QString &value);
