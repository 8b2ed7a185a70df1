#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/util/describe.h"

class Api;
class QWidget;

// "Transfer stock between branches": loads the branches and the products, then the form that saves
// a transfer draft. The form may be closed by a click outside even while it saves; a save still
// completes and then calls onSaved. Completes when the form is gone.
QCoro::Task<> showTransferForm(QWidget *context, std::shared_ptr<Api> api, std::function<void()> onSaved,
                               DescribeFunction describe = describeFunction());
