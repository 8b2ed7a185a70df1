#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class Session;

// What the shell hands a page: the values of the current redraw and the callbacks through which
// a page moves the shell. Each page reads the subset it needs.
struct PageContext {
    Session *session = nullptr;
    std::shared_ptr<Api> api;
    QString role;
    QString userId;
    std::optional<QString> shiftId;
    bool administrator = false;
    qint64 refreshCounter = 0;
    QString recordKind;
    std::optional<Json> document;  // the checkout hand-over map the gate accepted

    DescribeFunction describe;
    std::function<QCoro::Task<>()> refreshSession;
    std::function<void(const QString &)> openPage;
    std::function<void(Json)> onCheckout;
    std::function<void()> onBilled;
};

// A page that wants the new values of each redraw without being made anew.
class ShellPage {
public:
    virtual ~ShellPage() = default;
    virtual void contextChanged(const PageContext &context) = 0;
};
