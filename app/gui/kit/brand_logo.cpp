/*
 * Draws the brand SVG as a label's vector picture or as a raster image, both sized from one aspect
 * ratio. The renderer is loaded on first use and shared. An unreadable picture gives a ratio of 0,
 * which both paths check before dividing up any space.
 */
#include "gui/kit/brand_logo.h"

#include <QPainter>
#include <QPicture>
#include <QSvgRenderer>

#include "base/util/assets.h"

namespace {

QSvgRenderer &renderer()
{
    static QSvgRenderer svg(Assets::brandLogo());
    return svg;
}

}  // namespace

BrandLogo::BrandLogo(int height, QWidget *parent) : QLabel(parent), m_height(height)
{
    setAccessibleName(QStringLiteral("TAVOLY POS"));
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paintLogo();
}

qreal BrandLogo::aspectRatio()
{
    const QSizeF size = renderer().isValid() ? renderer().defaultSize() : QSizeF();
    return size.height() > 0 ? size.width() / size.height() : 0;
}

QImage BrandLogo::render(int height)
{
    const qreal ratio = aspectRatio();
    if (ratio <= 0 || height <= 0)
        return QImage();
    // The image width rounds up while the drawing keeps its exact width: ratio 2.51 at height 10
    // draws 25.1 pixels into 26, so the right edge is not cut.
    QImage image(qCeil(height * ratio), height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer().render(&painter, QRectF(0, 0, height * ratio, height));
    return image;
}

void BrandLogo::paintLogo()
{
    const qreal ratio = aspectRatio();
    if (ratio <= 0) {
        // Without the picture the brand name still holds the place.
        setText(QStringLiteral("TAVOLY POS"));
        setFixedHeight(m_height);
        return;
    }
    // Recorded as vector drawing, so the logo stays sharp at any screen scale.
    const QSizeF size(m_height * ratio, m_height);
    QPicture picture;
    QPainter painter(&picture);
    renderer().render(&painter, QRectF(QPointF(), size));
    // Recording has to end before the picture is handed to the label.
    painter.end();
    picture.setBoundingRect(QRect(QPoint(), size.toSize()));
    setPicture(picture);
    setFixedSize(qCeil(size.width()), m_height);
}
