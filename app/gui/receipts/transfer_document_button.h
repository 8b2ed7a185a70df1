#pragma once


#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/describe.h"
#include "gui/receipts/pdf_download_button.h"

class Api;

// "Transfer PDF" in the detail view of a stock transfer: fetches the platform's transfer note as
// bytes and hands it to the print service's share action as "TAVOLY_Transfer_<id>.pdf". An empty
// document is refused with "Transfer document is empty.". Reads "Preparing…" while it works.
class TransferDocumentButton : public PdfDownloadButton {
    Q_OBJECT
public:
    TransferDocumentButton(std::shared_ptr<Api> api, QString transferId, DescribeFunction describe,
                           QWidget *parent = nullptr);

protected:
    QCoro::Task<> fetch(QPointer<PdfDownloadButton> self) override;

private:
    QString m_transferId;
};
