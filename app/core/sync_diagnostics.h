#pragma once

#include "core/json.h"

// The short description of one engine queue row that the Sync page shows:
// {"id", "description" (method and path), "occurred_at", "diagnostic" (one line per stock or
// sale record the operation touched; absent when there is none), "error"}. Throws FormatError
// when the row holds no command object.
Json queuedOperationDetails(const Json &row);
