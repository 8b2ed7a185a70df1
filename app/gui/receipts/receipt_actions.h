#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/json.h"

class Api;

// "Print / share receipt" beside a sales record: opens the receipt dialog for the sale, which
// fetches its receipt from the platform. Nothing is printed or saved by itself.
class ReceiptActions : public QPushButton {
    Q_OBJECT
public:
    ReceiptActions(std::shared_ptr<Api> api, Json sale, QString userId, QWidget *parent = nullptr);

    // What a press does; completes when the dialog is closed.
    QCoro::Task<> openReceipt();

private:
    std::shared_ptr<Api> m_api;
    Json m_sale;
    QString m_userId;
};
