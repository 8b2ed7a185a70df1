#pragma once

#include "base/util/app_error.h"

// Raised when a reply arrived but is not in the form this system relies on (a list page
// without results, a pagination address on another server).
class FormatError : public AppError {
public:
    using AppError::AppError;
};
