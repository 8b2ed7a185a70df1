#pragma once

#include "base/platform/print_service.h"

// Printing through the desktop's spooler (CUPS). The PDF goes to the spooler as vector pages,
// never as pictures: on paper of its own size where the printer lists it, otherwise placed at
// true size at the top of the printer's sheets (pdf_sheets.h), so a roll receipt prints whole
// on a Letter or A4 printer. The print dialog picks the printer, its paper and the copies.
class SpoolerPrintService : public PrintService {
public:
    bool canPrintDirectly() const override { return true; }
    bool canListPrinters() const override { return true; }
    QCoro::Task<QList<PrinterInfo>> printers() override;
    QCoro::Task<bool> printWithDialog(QWidget *parent, QByteArray pdf, QString jobName,
                                      QSizeF pageSizeMm) override;
    QCoro::Task<> printDirect(PrinterInfo printer, QByteArray pdf, QString jobName,
                              QSizeF pageSizeMm) override;
    QCoro::Task<bool> share(QWidget *parent, QByteArray pdf, QString fileName) override;
};
