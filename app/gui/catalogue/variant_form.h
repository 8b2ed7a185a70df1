#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"

class Api;
class QWidget;

// "Add sizes and colours": loads the branches, then shows the variations dialog over context;
// true only when the platform made the variations. A failed load shows the failure in the message
// bar and answers false without a dialog, as does a context that closed meanwhile.
QCoro::Task<bool> showVariantForm(QWidget *context, std::shared_ptr<Api> api,
                                  DescribeFunction describe = describeFunction());
