#include "gui/receipts/transfer_document_button.h"

#include <QPointer>

#include "base/receipts/stock_documents.h"
#include "base/util/app_error.h"
#include "base/util/document_download.h"
#include "gui/kit/apply_theme.h"
#include "gui/kit/document_output.h"
#include "gui/kit/message_bar.h"
#include "print/fonts/icon_font.h"

namespace {

constexpr char32_t PdfGlyph = 0xe415;  // picture_as_pdf

}  // namespace

TransferDocumentButton::TransferDocumentButton(std::shared_ptr<Api> api, QString transferId,
                                               DescribeFunction describe, QWidget *parent)
    : QPushButton(parent), m_api(std::move(api)), m_transferId(std::move(transferId)),
      m_describe(describe ? std::move(describe) : describeFunction())
{
    setObjectName(QStringLiteral("transferDocumentButton"));
    setProperty(ThemeRole::ButtonVariant, QStringLiteral("text"));
    setIcon(IconFont::icon(PdfGlyph, themeOf(this).scheme.primary));
    setAutoDefault(false);
    setBusy(false);
    connect(this, &QPushButton::clicked, this, [this] { download(); });
}

void TransferDocumentButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? QStringLiteral("Preparing…") : QStringLiteral("Transfer PDF"));
    setAccessibleName(text());
    setEnabled(!busy);
}

QCoro::Task<> TransferDocumentButton::download()
{
    if (m_busy || !m_api)
        co_return;
    QPointer<TransferDocumentButton> self(this);
    const QString id = m_transferId;
    const DescribeFunction describe = m_describe;
    setBusy(true);
    try {
        QCoro::Task<QByteArray> fetching = downloadDocument(m_api, stock_documents::transferNotePath(id));
        const QByteArray pdf = co_await std::move(fetching);
        if (!self)
            co_return;
        if (pdf.isEmpty())
            throw AppError(QString::fromLatin1(stock_documents::EmptyTransferText));
        QCoro::Task<bool> sharing = shareDocument(self, pdf, stock_documents::transferNoteName(id));
        co_await std::move(sharing);
    } catch (...) {
        if (self)
            message(self, describe(std::current_exception()));
    }
    if (self)
        setBusy(false);
}
