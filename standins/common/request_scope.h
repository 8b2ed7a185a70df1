#pragma once

#include <QString>

#include "common/json_value.h"

// Who a collection request acts for, once the owner of the routes has checked the request's
// credentials: the business whose records it reads or writes and the acting user.
struct RequestScope {
    QString business;
    Json actor = Json::object();  // {"id": ..., "username": ...}, or empty for a local caller
};
