#pragma once

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class QWidget;

// "Batches and stock losses" of one stock item (a product record: id, name, unit): its batches
// in every branch, holds, losses, the reconciliation of the allocation and, for an item not yet
// batch-tracked, the initial set-up. Completes when the dialog is closed.
QCoro::Task<> showBatchStock(QWidget *context, std::shared_ptr<Api> api, Json item,
                             DescribeFunction describe = describeFunction());
