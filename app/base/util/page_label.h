#pragma once

#include <QString>

// The title shown for a page key, a record kind or a role: "audit" is "Staff activity";
// anything else is the part after the last "/", with hyphens turned into spaces and every word
// starting upper-case ("M-Pesa payment requests" reads "M Pesa Payment Requests").
QString label(const QString &key);
