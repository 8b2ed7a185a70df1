#pragma once

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class QWidget;

// What the catalogue studio opens of the batch desk. The batch desk connects it when the
// application starts; while nobody has, the studio leaves the "Batches and stock losses" action
// out of its cards.
struct CatalogueStudioServices {
    // "Batches and stock losses" of one stock item; completes when its dialog is closed.
    std::function<QCoro::Task<>(QWidget *context, std::shared_ptr<Api> api, Json item, DescribeFunction describe)>
        showBatchStock;
};

// The one set of services of the application.
CatalogueStudioServices &catalogueStudioServices();
