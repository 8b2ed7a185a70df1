#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <optional>

#include "base/session/request_scope.h"
#include "base/util/json.h"

// Every record of a list, when it arrives while the scope still holds; none otherwise. A failure
// that arrives while the scope holds goes to failed (a desk's error line).
QCoro::Task<std::optional<Json>> listWithin(RequestScope scope, QString path,
                                            std::function<void(std::exception_ptr)> failed);
