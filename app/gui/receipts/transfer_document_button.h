#pragma once

#include <QPushButton>

#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"

class Api;

// "Transfer PDF" in the detail view of a stock transfer: fetches the platform's transfer note as
// bytes and hands it to the print service's share action as "TAVOLY_Transfer_<id>.pdf". An empty
// document is refused with "Transfer document is empty.". Reads "Preparing…" while it works.
class TransferDocumentButton : public QPushButton {
    Q_OBJECT
public:
    TransferDocumentButton(std::shared_ptr<Api> api, QString transferId, DescribeFunction describe,
                           QWidget *parent = nullptr);

    bool busy() const { return m_busy; }
    QCoro::Task<> download();

private:
    void setBusy(bool busy);

    std::shared_ptr<Api> m_api;
    QString m_transferId;
    DescribeFunction m_describe;
    bool m_busy = false;
};
