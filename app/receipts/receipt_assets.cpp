/*
 * Finds the receipt assets folder and reads two fonts and the logo from it into memory. Any
 * unreadable file throws, so a caller gets the full set or none.
 */
#include "receipts/receipt_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dlfcn.h>
#endif

#include "core/app_error.h"

QString receiptAssetsFolder()
{
#ifdef Q_OS_UNIX
    Dl_info info{};
    // Looks up the binary that contains this very function, so the assets are found beside that
    // library even when the running program lives elsewhere. If the lookup fails, the
    // application's folder is used.
    if (dladdr(reinterpret_cast<void *>(&receiptAssetsFolder), &info) != 0 && info.dli_fname) {
        const QFileInfo library(QString::fromLocal8Bit(info.dli_fname));
        return library.absoluteDir().filePath(QStringLiteral("assets"));
    }
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/assets"));
}

namespace {

QByteArray readAsset(const QDir &folder, const char *path)
{
    QFile file(folder.filePath(QString::fromLatin1(path)));
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("The receipt file %1 is missing or cannot be read.")
                           .arg(QString::fromLatin1(path)));
    return file.readAll();
}

}  // namespace

ReceiptAssets readReceiptAssets(const QString &folder)
{
    const QDir dir(folder);
    return {readAsset(dir, ReceiptRegularFontPath), readAsset(dir, ReceiptBoldFontPath),
            readAsset(dir, ReceiptBrandLogoPath)};
}
