#pragma once

#include "base/platform/print_service.h"

// Printing through the desktop's spooler with Qt's printer support. PDF pages are drawn onto
// the printer at its own resolution, so roll-paper printers get sharp text.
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
