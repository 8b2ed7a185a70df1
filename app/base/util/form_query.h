#pragma once

#include <QString>

// One value of an HTML form query ("application/x-www-form-urlencoded"): UTF-8, everything but
// the unreserved characters percent-encoded, a space written as "+". Search boxes whose server
// reads a form query send their text this way: "gas cylinder" gives "gas+cylinder", "a+b"
// gives "a%2Bb".
QString formQueryComponent(const QString &value);
