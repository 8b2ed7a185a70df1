/*
 * Passes the PDF to the platform's print service with a fixed A4 page, without reading the
 * document's own page size.
 */
#include "gui/kit/document_printing.h"

#include <QSizeF>

#include "platform/platform.h"
#include "platform/print_service.h"

QCoro::Task<bool> printDeskDocument(QWidget *parent, QByteArray pdf, QString name)
{
    static const QSizeF A4Mm(210, 297);
    QCoro::Task<bool> printing = platform::printService().printWithDialog(parent, pdf, name, A4Mm);
    const bool sent = co_await std::move(printing);
    co_return sent;
}
