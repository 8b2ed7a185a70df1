/*
 * Reads a photograph on a thread pool thread and hands back its bytes, Base64 text and optional
 * preview as one value. The coroutine starts the job, suspends until it ends and turns the empty
 * result of a file that would not open into a PlatformError. The size lookup stands apart, so a
 * caller can refuse a file before any of it is read.
 */
#include "gui/catalogue/photo_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <optional>

#include "base/platform/platform_error.h"

namespace {

// A preview fits inside a box this many times as wide as it is high.
constexpr int PreviewWidthFactor = 2;

QImage decodePreview(const QByteArray &bytes, int height)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (!full.isValid())
        return reader.read();
    // With height 200 the box is 400 × 200: a 4000 × 3000 image decodes at 266 × 200, and a small
    // image is enlarged to fit.
    reader.setScaledSize(full.scaled(QSize(height * PreviewWidthFactor, height), Qt::KeepAspectRatio));
    return reader.read();
}

}  // namespace

qint64 photoFileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

QCoro::Task<PhotoFile> readPhotoFile(QString path, int previewHeight)
{
    QFuture<std::optional<PhotoFile>> reading = QtConcurrent::run([path, previewHeight]() -> std::optional<PhotoFile> {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        PhotoFile photo;
        photo.bytes = file.readAll();
        photo.base64 = QString::fromLatin1(photo.bytes.toBase64());
        if (previewHeight > 0)
            photo.preview = decodePreview(photo.bytes, previewHeight);
        photo.readOn = QThread::currentThreadId();
        return photo;
    });
    std::optional<PhotoFile> photo = co_await reading;
    if (!photo)
        throw PlatformError(QStringLiteral("The file %1 cannot be read.").arg(QFileInfo(path).fileName()));
    co_return std::move(*photo);
}
