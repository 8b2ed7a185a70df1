/*
 * Decodes bytes into either an SVG renderer or a raster image and paints the result scaled into a
 * box. Whether m_vector is set decides which of the two the other methods use, and fromBytes
 * returns nothing rather than a picture with neither.
 */
#include "print/receipts/receipt_image.h"

#include <QPainter>
#include <QSvgRenderer>

namespace {

bool looksLikeSvg(const QByteArray &bytes)
{
    // Only the first 2048 bytes are searched, so a drawing whose svg tag starts later is tried as
    // a raster.
    const QByteArray head = bytes.left(2048);
    return head.contains("<svg");
}

}  // namespace

std::optional<ReceiptImage> ReceiptImage::fromBytes(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return std::nullopt;
    ReceiptImage image;
    if (looksLikeSvg(bytes)) {
        auto renderer = std::make_shared<QSvgRenderer>(bytes);
        if (!renderer->isValid() || renderer->defaultSize().isEmpty())
            return std::nullopt;
        image.m_vector = std::move(renderer);
        return image;
    }
    image.m_raster = QImage::fromData(bytes);
    if (image.m_raster.isNull())
        return std::nullopt;
    return image;
}

QSizeF ReceiptImage::naturalSize() const
{
    if (m_vector) {
        const QRectF box = m_vector->viewBoxF();
        return box.isEmpty() ? QSizeF(m_vector->defaultSize()) : box.size();
    }
    return QSizeF(m_raster.size());
}

void ReceiptImage::drawFitted(QPainter &painter, const QRectF &box) const
{
    const QSizeF fitted = naturalSize().scaled(box.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(), fitted);
    target.moveCenter(box.center());
    if (m_vector)
        m_vector->render(&painter, target);
    else
        painter.drawImage(target, m_raster);
}

void ReceiptImage::limitResolution(double heightPoints)
{
    constexpr double printDpi = 300;
    // For 36 points this gives 36 / 72 * 300 + 1 = 151 pixels. Smaller rasters are left alone, and
    // SVG drawings have no pixels to reduce.
    const int maxHeight = int(heightPoints / 72.0 * printDpi) + 1;
    if (!m_vector && m_raster.height() > maxHeight)
        m_raster = m_raster.scaledToHeight(maxHeight, Qt::SmoothTransformation);
}
