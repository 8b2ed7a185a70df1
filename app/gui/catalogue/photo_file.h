#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <qcoro/qcorotask.h>

#include <QThread>

// A photograph file the user chose, read on a worker thread: its bytes unchanged (they travel as
// they are), their Base64 text and, when asked for, a preview decoded straight at its shown size
// (a 12-megapixel photograph is never decoded whole).
struct PhotoFile {
    QByteArray bytes;
    QString base64;
    QImage preview;  // null when none was asked for or the bytes are no picture we can draw
    Qt::HANDLE readOn = nullptr;  // the thread that read and decoded it
};

// Reads the file whose size was checked already; previewHeight 0 asks for no preview. Throws
// PlatformError when the file cannot be read.
QCoro::Task<PhotoFile> readPhotoFile(QString path, int previewHeight);

// The chosen path's size as the file system reports it, before anything is read; -1 when the
// file cannot be found.
qint64 photoFileSize(const QString &path);
