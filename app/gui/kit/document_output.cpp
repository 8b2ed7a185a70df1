#include "gui/kit/document_output.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QSizeF>

#include "base/util/document_name.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"

namespace {

const QSizeF A4Mm(210.0, 297.0);

// The size of the document's first page in millimetres, so that a statement made on other paper
// prints as it was laid out; A4 when the bytes cannot be read.
QSizeF pageSizeOf(const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return A4Mm;
    const QSizeF points = document.pagePointSize(0);
    if (points.isEmpty())
        return A4Mm;
    return points * (25.4 / 72.0);
}

}  // namespace

QCoro::Task<bool> printDocument(QWidget *parent, QByteArray pdf, QString name)
{
    const QSizeF size = pageSizeOf(pdf);
    QCoro::Task<bool> printing = platform::printService().printWithDialog(parent, std::move(pdf),
                                                                          safeDocumentName(name), size);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> shareDocument(QWidget *parent, QByteArray pdf, QString fileName)
{
    QCoro::Task<bool> sharing = platform::printService().share(parent, std::move(pdf), safeDocumentName(fileName));
    co_return co_await std::move(sharing);
}
