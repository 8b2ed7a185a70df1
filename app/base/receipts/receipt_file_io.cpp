#include "base/receipts/receipt_file_io.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "base/util/app_error.h"

QCoro::Task<> writeReceiptFile(QString path, QByteArray bytes)
{
    // QSaveFile syncs the new file to disk before it renames it over the old one.
    QFuture<bool> writing = QtConcurrent::run([path, bytes]() {
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    });
    const bool written = co_await std::move(writing);
    if (!written)
        throw AppError(QStringLiteral("The receipt could not be saved as %1.").arg(QFileInfo(path).fileName()));
}
