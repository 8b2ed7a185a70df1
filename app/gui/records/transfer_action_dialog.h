#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class QWidget;

// The confirmation of a transfer's "dispatch", "cancel" (with its required reason) or "receive".
// Answers true once the platform accepted the action (the dialog has closed itself); false when
// the user closed it.
QCoro::Task<bool> confirmTransferAction(QWidget *context, std::shared_ptr<Api> api, Json transfer, QString action,
                                        DescribeFunction describe = describeFunction());
