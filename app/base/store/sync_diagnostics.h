#pragma once

#include "base/util/json.h"

// The short description of one engine queue row that the Sync page shows:
// {"id", "description" (method and path), "occurred_at", "diagnostic" (one line per stock or
// sale record the operation touched; absent when there is none), "error"}. Throws FormatError
// when the row holds no command object.
Json queuedOperationDetails(const Json &row);

// The text of a queued item's card on the Sync page, below its id: the lines that apply, in
// this order and joined with line breaks: the description, "Recorded: " and the time, the record
// lines, and last "Sync error: " and the error, or "Pending acknowledgement" while the cloud
// has refused nothing. item is an outbox row as Session::queuedOperations lists it or the
// details of an engine row.
QString queuedItemText(const Json &item);
