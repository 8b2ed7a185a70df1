/*
 * Fills in the fetch step of PdfDownloadButton for one transfer: it downloads the note, checks it
 * and passes it to the share action. Problems are thrown out of fetch to its caller.
 */
#include "gui/receipts/transfer_document_button.h"

#include <QPointer>

#include "base/receipts/stock_documents.h"
#include "base/util/app_error.h"
#include "base/util/document_download.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/document_output.h"
#include "gui/kit/message_bar.h"
#include "print/fonts/icon_font.h"

TransferDocumentButton::TransferDocumentButton(std::shared_ptr<Api> api, QString transferId,
                                               DescribeFunction describe, QWidget *parent)
    : PdfDownloadButton(std::move(api), QStringLiteral("Transfer PDF"), "text", std::move(describe), parent),
      m_transferId(std::move(transferId))
{
    setObjectName(QStringLiteral("transferDocumentButton"));
}

QCoro::Task<> TransferDocumentButton::fetch(QPointer<PdfDownloadButton> self)
{
    // The same id names both the request path and the shared file.
    const QString id = m_transferId;
    QCoro::Task<QByteArray> fetching = downloadDocument(api(), stock_documents::transferNotePath(id));
    const QByteArray pdf = co_await std::move(fetching);
    // The button may have been destroyed during the download; nothing is shared then.
    if (!self)
        co_return;
    // Tested before requirePdf so that an empty answer gets its own message.
    if (pdf.isEmpty())
        throw AppError(QString::fromLatin1(stock_documents::EmptyTransferText));
    requirePdf(pdf);
    QCoro::Task<bool> sharing = shareDocument(self, pdf, stock_documents::transferNoteName(id));
    co_await std::move(sharing);
}
