#pragma once

#include <QString>

#include <exception>
#include <functional>

// The one function that turns any failure into the text shown to the user. It never fails.
//
//     try { ... } catch (...) { showMessage(describe(std::current_exception())); }
//
// Failures of the HTTP client are worded from their reply (an HTML error page, a JSON error
// object with field labels, plain text) or, without a reply, from where the request went; an
// AppError gives its own text; any other exception its what().
QString describe(const std::exception &failure);
QString describe(const std::exception_ptr &failure);

// describe() as a value that pages receive from the shell.
using DescribeFunction = std::function<QString(const std::exception_ptr &)>;
DescribeFunction describeFunction();
