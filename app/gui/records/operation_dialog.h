#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class QWidget;

// The operation dialog: "opening", "restock", "purchases", "adjust", "refunds" or "staff" (with
// the staff record when editing). Loads the lookup lists of the kind at the same time, then shows
// the dialog; answers true only when the platform accepted the operation. A failed lookup shows
// the failure in the message bar and answers false, as does a context that closed meanwhile.
QCoro::Task<bool> showOperationForm(QWidget *context, std::shared_ptr<Api> api, QString kind,
                                    std::optional<Json> record = std::nullopt,
                                    DescribeFunction describe = describeFunction());
