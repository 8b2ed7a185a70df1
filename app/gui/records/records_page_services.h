#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "base/util/describe.h"
#include "base/util/json.h"

class Api;
class QWidget;

// What the records browser shows of other desks: the customer credit dialog, the stock and
// transfer document buttons, the variations dialog and the document import page. Each desk that
// owns one connects it here when the application starts; a service nobody connected is left out
// of the page (its button is not shown), and a customer then opens in the plain record dialog.
struct RecordsPageServices {
    // "Download stock PDF" for the document kind ("stock").
    std::function<QWidget *(QWidget *parent, std::shared_ptr<Api> api, QString documentKind, DescribeFunction describe)>
        documentButton;
    // "Transfer PDF" of one transfer.
    std::function<QWidget *(QWidget *parent, std::shared_ptr<Api> api, QString transferId, DescribeFunction describe)>
        transferDocumentButton;
    // The customer's credit account; true when an administrator chose "Edit customer".
    std::function<QCoro::Task<bool>(QWidget *context, std::shared_ptr<Api> api, Json customer, bool isAdministrator)>
        showCustomerCredit;
    // "Add sizes and colours"; true when variations were saved.
    std::function<QCoro::Task<bool>(QWidget *context, std::shared_ptr<Api> api)> showVariantForm;
    // "Import stock sheet / invoice" as a full page; completes when the page is closed.
    std::function<QCoro::Task<>(QWidget *context)> openDocumentImport;
};

// The one set of services of the application.
RecordsPageServices &recordsPageServices();
