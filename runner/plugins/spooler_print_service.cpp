#include "plugins/spooler_print_service.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <qcoro/qcorosignal.h>

#include "base/platform/platform_error.h"
#include "plugins/dialog_file_selection.h"
#include "plugins/system_dialog.h"
#include "base/platform/file_selection.h"

namespace {

void preparePrinter(QPrinter &printer, const QString &jobName, QSizeF pageSizeMm)
{
    printer.setDocName(jobName);
    printer.setFullPage(true);
    if (pageSizeMm.isValid())
        printer.setPageSize(QPageSize(pageSizeMm, QPageSize::Millimeter));
}

// Draws every page of the PDF onto the printer; throws PlatformError when the PDF or the printer
// refuses.
void paintPdf(QPrinter &printer, const QByteArray &pdf)
{
    QTemporaryFile file;
    if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
        throw PlatformError(QStringLiteral("The document could not be prepared for printing."));
    QPdfDocument document;
    if (document.load(file.fileName()) != QPdfDocument::Error::None || document.pageCount() == 0)
        throw PlatformError(QStringLiteral("The document could not be read for printing."));
    QPainter painter;
    if (!painter.begin(&printer))
        throw PlatformError(QStringLiteral("The printer %1 did not accept the job.").arg(printer.printerName()));
    const QRect target = painter.viewport();
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0)
            printer.newPage();
        const QSizeF points = document.pagePointSize(page);
        const double scale = target.width() / points.width();
        const QSize pixels(target.width(), int(points.height() * scale));
        painter.drawImage(QRect(QPoint(0, 0), pixels), document.render(page, pixels));
    }
    painter.end();
}

}  // namespace

QCoro::Task<QList<PrinterInfo>> SpoolerPrintService::printers()
{
    QList<PrinterInfo> result;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters()) {
        const QString shown = info.description().isEmpty() ? info.printerName() : info.description();
        result.append(PrinterInfo{info.printerName(), shown});
    }
    co_return result;
}

QCoro::Task<bool> SpoolerPrintService::printWithDialog(QWidget *parent, QByteArray pdf,
                                                       QString jobName, QSizeF pageSizeMm)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    preparePrinter(*printer, jobName, pageSizeMm);
    auto dialog = std::make_unique<QPrintDialog>(printer.get(), nullptr);
    placeSystemDialog(dialog.get(), parent);
    dialog->setWindowTitle(jobName);
    QPointer<QPrintDialog> guard(dialog.get());
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (!guard || result != QDialog::Accepted)
        co_return false;
    paintPdf(*printer, pdf);
    co_return true;
}

QCoro::Task<> SpoolerPrintService::printDirect(PrinterInfo printerInfo, QByteArray pdf,
                                               QString jobName, QSizeF pageSizeMm)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerInfo.url);
    if (info.isNull())
        throw PlatformError(QStringLiteral("The printer %1 is not available.").arg(printerInfo.name));
    QPrinter printer(info, QPrinter::HighResolution);
    preparePrinter(printer, jobName, pageSizeMm);
    paintPdf(printer, pdf);
    co_return;
}

QCoro::Task<bool> SpoolerPrintService::share(QWidget *parent, QByteArray pdf, QString fileName)
{
    DialogFileSelection files;
    const auto path = co_await files.saveFile(parent, QStringLiteral("Share"), fileName,
                                              QStringLiteral("pdf"), pdf);
    co_return path.has_value();
}
