#include "gui/kit/document_output.h"

#include <QSizeF>

#include "base/util/document_name.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"

namespace {

const QSizeF A4Mm(210.0, 297.0);

}  // namespace

QCoro::Task<bool> printDocument(QWidget *parent, QByteArray pdf, QString name)
{
    QCoro::Task<bool> printing = platform::printService().printWithDialog(parent, std::move(pdf),
                                                                          safeDocumentName(name), A4Mm);
    co_return co_await std::move(printing);
}

QCoro::Task<bool> shareDocument(QWidget *parent, QByteArray pdf, QString fileName)
{
    QCoro::Task<bool> sharing = platform::printService().share(parent, std::move(pdf), safeDocumentName(fileName));
    co_return co_await std::move(sharing);
}
