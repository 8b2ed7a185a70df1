#pragma once

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

// An installed printer as the print service lists it.
struct PrinterInfo {
    QString url;   // stable identifier the service uses to find the printer again
    QString name;  // the name shown to the user
    bool operator==(const PrinterInfo &) const = default;
};

// Printing of PDF documents through the operating system's spooler.
class PrintService {
public:
    virtual ~PrintService() = default;

    // Whether jobs can go to a printer without a dialog, and whether printers can be listed.
    virtual bool canPrintDirectly() const = 0;
    virtual bool canListPrinters() const = 0;
    virtual QCoro::Task<QList<PrinterInfo>> printers() = 0;

    // Shows the print dialog for the PDF; answers whether a job was sent. pageSizeMm is the
    // paper of the document (roll paper or A4).
    virtual QCoro::Task<bool> printWithDialog(QWidget *parent, QByteArray pdf, QString jobName,
                                              QSizeF pageSizeMm) = 0;
    // Sends the PDF to one printer without a dialog. Throws PlatformError when the printer is gone
    // or refuses the job.
    virtual QCoro::Task<> printDirect(PrinterInfo printer, QByteArray pdf, QString jobName,
                                      QSizeF pageSizeMm) = 0;
    // Hands the PDF to the desktop's sharing: on a desktop, the user saves it where another
    // program can pick it up. Answers whether it was shared.
    virtual QCoro::Task<bool> share(QWidget *parent, QByteArray pdf, QString fileName) = 0;
};
