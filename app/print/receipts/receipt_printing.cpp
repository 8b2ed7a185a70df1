/*
 * Sends finished PDF bytes either through the print dialog or straight to the stored printer. The
 * dialog path returns the user's answer; the direct path first checks what the service can do,
 * then looks the printer up afresh, and reports trouble by throwing.
 */
#include "print/receipts/receipt_printing.h"

#include <algorithm>

#include "base/util/app_error.h"
#include "base/platform/platform.h"
#include "base/platform/print_service.h"

QCoro::Task<bool> printTillReceipt(QWidget *parent, QByteArray bytes, QString name,
                                   TillReceiptSettings settings, ReceiptPageFormat format)
{
    PrintService &service = platform::printService();
    const QSizeF pageMm = format.sizeMm();
    if (!settings.direct) {
        QCoro::Task<bool> printing = service.printWithDialog(parent, bytes, name, pageMm);
        const bool accepted = co_await std::move(printing);
        co_return accepted;
    }
    if (!service.canPrintDirectly() || !service.canListPrinters())
        throw AppError(QString::fromUtf8(DirectPrintingUnavailableText));

    QCoro::Task<QList<PrinterInfo>> listing = service.printers();
    const QList<PrinterInfo> printers = co_await std::move(listing);
    const auto chosen = std::find_if(printers.cbegin(), printers.cend(), [&](const PrinterInfo &printer) {
        // Printers are matched by URL, not by name. With no URL stored nothing matches, which ends
        // in the same error as a removed printer.
        return settings.printerUrl && printer.url == *settings.printerUrl;
    });
    if (chosen == printers.cend())
        throw AppError(QString::fromUtf8(PrinterUnavailableText));
    QCoro::Task<> printing = service.printDirect(*chosen, bytes, name, pageMm);
    co_await std::move(printing);
    co_return true;
}
