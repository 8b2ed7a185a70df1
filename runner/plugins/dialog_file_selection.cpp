/*
 * Shows file dialogs as coroutines and moves the file access to worker threads, so the event loop
 * keeps running throughout. Opening goes through choosePath and then reads the chosen file; saving
 * asks for a path and hands the bytes to writeFileBytes. A cancelled dialog gives an empty
 * optional, while a file that cannot be opened or written raises PlatformError with the file's
 * name but not its folder.
 */
#include "plugins/dialog_file_selection.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include "base/platform/platform_error.h"
#include "plugins/system_dialog.h"

namespace {

// Extensions come without the dot: "csv" and "xlsx" give "Files (*.csv *.xlsx)", and an empty list
// admits all files.
QString nameFilter(const QStringList &extensions)
{
    if (extensions.isEmpty())
        return QFileDialog::tr("All files (*)");
    QStringList patterns;
    for (const QString &extension : extensions)
        patterns.append(QStringLiteral("*.") + extension);
    return QFileDialog::tr("Files (%1)").arg(patterns.join(u' '));
}

// Runs the dialog without a nested event loop and answers the chosen path, if any.
QCoro::Task<QString> runDialog(QFileDialog *dialog)
{
    // The dialog can be destroyed while the coroutine is suspended; the guard then turns null, and
    // the result counts as cancelled.
    QPointer<QFileDialog> guard(dialog);
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!guard || result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        co_return QString();
    co_return dialog->selectedFiles().constFirst();
}

}  // namespace

QCoro::Task<std::optional<QString>> DialogFileSelection::choosePath(QWidget *parent, QString title,
                                                                   QStringList extensions)
{
    // The coroutine's frame owns the dialog, so it lives across the wait and is deleted when the
    // coroutine ends.
    auto dialog = std::make_unique<QFileDialog>(nullptr, title);
    placeSystemDialog(dialog.get(), parent);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setNameFilter(nameFilter(extensions));
    const QString path = co_await runDialog(dialog.get());
    if (path.isEmpty())
        co_return std::nullopt;
    co_return path;
}

QCoro::Task<std::optional<PickedFile>> DialogFileSelection::openFile(QWidget *parent, QString title,
                                                                    QStringList extensions)
{
    QCoro::Task<std::optional<QString>> choosing = choosePath(parent, std::move(title), std::move(extensions));
    const std::optional<QString> chosen = co_await std::move(choosing);
    if (!chosen)
        co_return std::nullopt;
    const QString path = *chosen;
    // The path is captured by value, so the worker has its own copy. An empty optional means the
    // file did not open; an empty file still yields a byte array of size 0.
    auto read = QtConcurrent::run([path]() -> std::optional<QByteArray> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return file.readAll();
    });
    std::optional<QByteArray> bytes = co_await read;
    // The error is raised after the await, in this coroutine, so the worker only reports success
    // or failure.
    if (!bytes)
        throw PlatformError(QStringLiteral("The file %1 cannot be read.").arg(QFileInfo(path).fileName()));
    co_return PickedFile{QFileInfo(path).fileName(), bytes->size(), *bytes};
}

QCoro::Task<std::optional<QString>> DialogFileSelection::saveFile(QWidget *parent, QString title,
                                                                 QString suggestedName,
                                                                 QString extension, QByteArray bytes)
{
    auto dialog = std::make_unique<QFileDialog>(nullptr, title);
    placeSystemDialog(dialog.get(), parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(nameFilter({extension}));
    // A name typed without an extension gets this one: "stock" with "csv" is saved as "stock.csv".
    dialog->setDefaultSuffix(extension);
    dialog->selectFile(suggestedName);
    const QString path = co_await runDialog(dialog.get());
    if (path.isEmpty())
        co_return std::nullopt;
    // A failed write throws out of this await, so a path is returned only once the file is
    // written.
    co_await writeFileBytes(path, bytes);
    co_return path;
}

QCoro::Task<> writeFileBytes(QString path, QByteArray bytes)
{
    auto write = QtConcurrent::run([path, bytes]() {
        // QSaveFile writes to a temporary file and replaces the target only on commit. If opening
        // or writing fails, or the count falls short, commit is not reached and an existing file
        // keeps its old content.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    });
    if (!co_await write)
        throw PlatformError(QStringLiteral("The file %1 cannot be written.").arg(QFileInfo(path).fileName()));
}
