#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class QPainter;
class QSvgRenderer;

// A picture printed on a receipt, from encoded bytes: a raster image in any format Qt reads,
// or an SVG drawing, which stays vector in the PDF.
class ReceiptImage {
public:
    // Nothing when the bytes are not a picture.
    static std::optional<ReceiptImage> fromBytes(const QByteArray &bytes);

    QSizeF naturalSize() const;
    // Draws the picture as large as fits in box, keeping its proportions, centred.
    void drawFitted(QPainter &painter, const QRectF &box) const;
    // Keeps raster pictures no larger than needed for a printed height, so a large photograph
    // does not make every receipt heavy.
    void limitResolution(double heightPoints);

private:
    QImage m_raster;
    std::shared_ptr<QSvgRenderer> m_vector;
};
