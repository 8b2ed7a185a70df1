#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>

#include "base/session/request_scope.h"

// A server-made document of a desk (agreement, statement, transfer note): fetched as bytes, then
// handed to print under its name while the request scope is still the same; a failure of either
// goes to fail, unless the scope changed meanwhile.
QCoro::Task<> printServerDocument(RequestScope scope, QString address, QString name,
                                  std::function<QCoro::Task<>(QByteArray pdf, QString name)> print,
                                  std::function<void(std::exception_ptr)> fail);
