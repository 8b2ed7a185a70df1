#pragma once

#include <QString>

// The address of the next page of a list that a desk follows one page at a time ("Load more"):
// a path on the server, or an address on the server's own origin (scheme, host and port). Any
// other address is refused with FormatError "Invalid pagination address", so the sign-in's
// headers never follow a link to another server.
QString nextPageAddress(const QString &next, const QString &serverBase);
