#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <vector>

#include "base/service/delivery_preparation.h"
#include "base/service/distribution_desk.h"

class Api;
class QComboBox;
class Session;
class QWidget;

// The delivery forms over the dispatch desk: one for an action on an order (with the staff of
// its branch for a reassignment) and "Prepare sale for delivery". Each opens modally, cannot be
// dismissed while sending, resends its frozen request on every retry and ends when it closes.
QCoro::Task<> runDeliveryAction(QWidget *context, std::shared_ptr<Api> api, Json order, QString action,
                                Json staffOptions);
// Puts the offered sales into the "Original sale receipt" drop-down, each shown by its receipt
// reference and valued by its id. Built on a model over the list, so tens of thousands of sales
// go in at once.
void fillSaleChoice(QComboBox *choice, const std::vector<DeliveryPreparation::SaleChoice> &sales);

QCoro::Task<> runDeliveryPreparation(QWidget *context, std::shared_ptr<Api> api,
                                     std::vector<DeliveryPreparation::SaleChoice> sales,
                                     Session *session = nullptr);
