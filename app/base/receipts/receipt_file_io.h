#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

// Writes bytes to the file at path on a worker thread, replacing the file, and completes only
// once they are on the disk: the file is written beside its final name and renamed into place,
// so a failure leaves any earlier file whole. Throws AppError naming the file when it cannot
// be written.
QCoro::Task<> writeReceiptFile(QString path, QByteArray bytes);
