/*
 * Locates the assets folder and reads the two fonts and the logo from it as raw bytes, stopping at
 * the first file that cannot be opened.
 */
#include "base/receipts/receipt_assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "base/util/app_error.h"
#include "base/util/assets.h"

QString receiptAssetsFolder()
{
    return Assets::folder();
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
    // The order must match the fields of ReceiptAssets: all three are byte arrays, so swapped
    // files would still compile.
    return {readAsset(dir, ReceiptRegularFontPath), readAsset(dir, ReceiptBoldFontPath),
            readAsset(dir, ReceiptBrandLogoPath)};
}
