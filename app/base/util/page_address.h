#pragma once

#include <QString>

// The rule for following a list's "next" page address: a path (relative address) is taken as it
// is; an address that names a scheme is followed only when it has the origin (scheme, host and
// port) of the server the list came from, so a reply cannot send the signed-in requests to
// another server. Otherwise throws FormatError with the refusal, which each desk words itself
// ("Invalid pagination address.", "Invalid history address.").
QString checkedPageAddress(const QString &serverAddress, const QString &next, const QString &refusal);
