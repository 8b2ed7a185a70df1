#include "gui/kit/document_output.h"

#include <QSizeF>

#include "base/util/document_name.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"
#include "gui/kit/pdf_page_size.h"

namespace {

const QSizeF A4Mm(210.0, 297.0);

}  // namespace

QCoro::Task<bool> printDocument(QWidget *parent, QByteArray pdf, QString name)
{
    // The document's own paper; A4 when it cannot be read (the print service then reports
    // what it makes of the bytes).
    const QSizeF page = pdfPageSizeMm(pdf);
    QCoro::Task<bool> printing = platform::printService().printWithDialog(parent, std::move(pdf), safeDocumentName(name),
                                                                          page.isValid() ? page : A4Mm);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> shareDocument(QWidget *parent, QByteArray pdf, QString fileName)
{
    QCoro::Task<bool> sharing = platform::printService().share(parent, std::move(pdf), safeDocumentName(fileName));
    co_return co_await std::move(sharing);
}
