#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class QWidget;

// "Set up batch tracking" for one item: divides the stock already owned, branch by branch, into
// batches and switches the item to batch tracking. True when tracking is on afterwards, false on
// "Cancel".
QCoro::Task<bool> showInitialBatchSetUp(QWidget *context, std::shared_ptr<Api> api, Json item,
                                        DescribeFunction describe = describeFunction());
