/*
 * Converts a picture to 8-bit grey and has ZXing search it for codes, trading speed for
 * thoroughness; a null picture gives an empty list.
 */
#include "gui/checkout/camera_code_reader.h"

// Must come before the ZXing header, where it makes text() return UTF-8.
#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QImage>

QStringList readCameraCodes(const QImage &picture)
{
    if (picture.isNull())
        return {};
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels of grey, which must outlive it. The row stride is passed
    // because QImage may pad its lines.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    QStringList codes;
    for (const ZXing::Result &result : ZXing::ReadBarcodes(view, hints)) {
        if (!result.isValid())
            continue;
        const QString text = QString::fromStdString(result.text());
        if (!text.isEmpty())
            codes.append(text);
    }
    return codes;
}
