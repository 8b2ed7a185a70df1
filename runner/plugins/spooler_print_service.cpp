#include "plugins/spooler_print_service.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>
#include <qcoro/qcorosignal.h>

#include <chrono>
#include <optional>

#include "base/platform/file_selection.h"
#include "base/platform/platform_error.h"
#include "plugins/dialog_file_selection.h"
#include "plugins/pdf_sheets.h"
#include "plugins/system_dialog.h"

using namespace std::chrono_literals;

namespace {

// The paper the printer lists at the document's own size (within a millimetre), if any.
std::optional<QPageSize> offeredSize(const QPrinterInfo &info, QSizeF pageSizeMm)
{
    if (!pageSizeMm.isValid())
        return std::nullopt;
    for (const QPageSize &size : info.supportedPageSizes()) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        if (qAbs(mm.width() - pageSizeMm.width()) <= 1.0 && qAbs(mm.height() - pageSizeMm.height()) <= 1.0)
            return size;
    }
    return std::nullopt;
}

// What goes to the spooler: the PDF as it is on paper of its own size, or placed on the
// printer's sheets, with the name of that paper.
struct SpoolerJob {
    QByteArray pdf;
    QString media;
};

QCoro::Task<SpoolerJob> prepareJob(const QPrinter &printer, QByteArray pdf, QSizeF pageSizeMm)
{
    if (const std::optional<QPageSize> own = offeredSize(QPrinterInfo(printer), pageSizeMm))
        co_return SpoolerJob{std::move(pdf), own->key()};
    // The document is never enlarged to the sheet nor cut after what fits on one: it stands at
    // true size at the top of the printable area and goes on over further sheets.
    const QPageLayout layout = printer.pageLayout();
    const QSizeF sheet = layout.fullRectPoints().size();
    const QRectF printable = layout.paintRectPoints();
    auto placing = QtConcurrent::run([pdf, sheet, printable] { return placeOnSheets(pdf, sheet, printable); });
    QByteArray placed = co_await std::move(placing);
    co_return SpoolerJob{std::move(placed), layout.pageSize().key()};
}

// Qt starts a printer on its locale's paper (A4); the job goes on the paper the printer is set
// up with (Letter on a Letter queue) unless the user picks another in the print dialog.
void usePrintersPaper(QPrinter &printer)
{
    const QPageSize paper = QPrinterInfo(printer).defaultPageSize();
    if (paper.isValid())
        printer.setPageSize(paper);
}

QCoro::Task<> writeFile(QString path, QByteArray bytes)
{
    auto writing = QtConcurrent::run([path, bytes] {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    });
    const bool written = co_await std::move(writing);
    if (!written)
        throw PlatformError(QStringLiteral("The document could not be written to %1.").arg(path));
}

// Hands the PDF to the spooler as it is: the spooler's own filters print the vector pages.
QCoro::Task<> submit(QString printerName, QString jobName, int copies, SpoolerJob job)
{
    auto spooling = QtConcurrent::run([pdf = job.pdf]() -> QString {
        QTemporaryFile file(QDir::temp().filePath(QStringLiteral("tavoly-print-XXXXXX.pdf")));
        file.setAutoRemove(false);
        if (!file.open() || file.write(pdf) != pdf.size() || !file.flush())
            return QString();
        return file.fileName();
    });
    const QString path = co_await std::move(spooling);
    if (path.isEmpty())
        throw PlatformError(QStringLiteral("The document could not be prepared for printing."));
    QStringList arguments{QStringLiteral("-d"), printerName, QStringLiteral("-t"), jobName, QStringLiteral("-n"),
                          QString::number(qMax(1, copies))};
    if (!job.media.isEmpty())
        arguments << QStringLiteral("-o") << QStringLiteral("media=") + job.media;
    arguments << QStringLiteral("--") << path;
    QProcess lp;
    auto running = qCoro(lp);
    const bool started = co_await running.start(QStringLiteral("lp"), arguments);
    const bool finished = started && co_await running.waitForFinished(60s);
    QFile::remove(path);
    if (!finished || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw PlatformError(QStringLiteral("The printer %1 did not accept the job.").arg(printerName));
}

QCoro::Task<> print(const QPrinter &printer, QByteArray pdf, QString jobName, QSizeF pageSizeMm)
{
    QCoro::Task<SpoolerJob> preparing = prepareJob(printer, std::move(pdf), pageSizeMm);
    SpoolerJob job = co_await std::move(preparing);
    if (printer.outputFormat() == QPrinter::PdfFormat) {
        // "Print to file" of the print dialog.
        QCoro::Task<> writing = writeFile(printer.outputFileName(), std::move(job.pdf));
        co_await std::move(writing);
        co_return;
    }
    QCoro::Task<> submitting = submit(printer.printerName(), std::move(jobName), printer.copyCount(), std::move(job));
    co_await std::move(submitting);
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
    printer->setDocName(jobName);
    usePrintersPaper(*printer);
    auto dialog = std::make_unique<QPrintDialog>(printer.get(), nullptr);
    placeSystemDialog(dialog.get(), parent);
    dialog->setWindowTitle(jobName);
    QPointer<QPrintDialog> guard(dialog.get());
    dialog->open();
    const int result = co_await qCoro(dialog.get(), &QDialog::finished);
    if (!guard || result != QDialog::Accepted)
        co_return false;
    QCoro::Task<> printing = print(*printer, std::move(pdf), std::move(jobName), pageSizeMm);
    co_await std::move(printing);
    co_return true;
}

QCoro::Task<> SpoolerPrintService::printDirect(PrinterInfo printerInfo, QByteArray pdf,
                                               QString jobName, QSizeF pageSizeMm)
{
    const QPrinterInfo info = QPrinterInfo::printerInfo(printerInfo.url);
    if (info.isNull())
        throw PlatformError(QStringLiteral("The printer %1 is not available.").arg(printerInfo.name));
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    usePrintersPaper(printer);
    QCoro::Task<> printing = print(printer, std::move(pdf), std::move(jobName), pageSizeMm);
    co_await std::move(printing);
}

QCoro::Task<bool> SpoolerPrintService::share(QWidget *parent, QByteArray pdf, QString fileName)
{
    DialogFileSelection files;
    const auto path = co_await files.saveFile(parent, QStringLiteral("Share"), fileName,
                                              QStringLiteral("pdf"), pdf);
    co_return path.has_value();
}
