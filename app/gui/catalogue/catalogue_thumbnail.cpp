#include "gui/catalogue/catalogue_thumbnail.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <qcoro/qcorofuture.h>

#include "gui/kit/business_symbol.h"

namespace {

// The thumbnail text of a record; anything that is not text counts as no picture.
std::optional<QString> thumbnailText(const Json &item)
{
    const Json &value = json::at(item, "thumbnail_base64");
    if (!value.is_string())
        return std::nullopt;
    return json::toQString(value.get<std::string>());
}

// Photographs are uploaded as JPEG, PNG or WebP; other raster formats are cheap to allow. Vector
// and container formats are left out: record text from the server is not a place for them.
bool isDrawableFormat(const QByteArray &format)
{
    static const QList<QByteArray> formats{"png", "jpeg", "jpg", "webp", "gif", "bmp"};
    return formats.contains(format.toLower());
}

}  // namespace

CatalogueThumbnail::CatalogueThumbnail(Json item, qreal size, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_size(0),
      m_symbol(new BusinessSymbol(QString(), 0, this))
{
    setThumbnailSize(size);
    resolve();
    showContent();
}

void CatalogueThumbnail::setItem(Json item)
{
    m_item = std::move(item);
    resolve();
    showContent();
}

void CatalogueThumbnail::setThumbnailSize(qreal size)
{
    m_size = qMax<qreal>(0, size);
    const int side = qRound(m_size);
    setFixedSize(side, side);
    m_symbol->setSymbolSize(m_size);
    m_symbol->setGeometry(0, 0, side, side);
}

QSize CatalogueThumbnail::sizeHint() const
{
    const int side = qRound(m_size);
    return QSize(side, side);
}

CatalogueThumbnail::Content CatalogueThumbnail::content() const
{
    if (!m_bytes)
        return Content::Symbol;
    if (!m_picture.isNull())
        return Content::Picture;
    return m_pictureFailed ? Content::MissingPicture : Content::Decoding;
}

QString CatalogueThumbnail::symbolLabel() const
{
    const Json &kind = json::at(m_item, "item_kind");
    return kind.is_string() && kind.get<std::string>() == "service" ? QStringLiteral("Service")
                                                                     : QStringLiteral("Goods");
}

void CatalogueThumbnail::resolve()
{
    std::optional<QString> text = thumbnailText(m_item);
    if (text == m_lastText)
        return;  // refreshed lists hand over the same text again and again
    m_lastText = text;
    ++m_generation;
    if (!text || text->isEmpty()) {
        m_bytes.reset();
        clearPicture();
        return;
    }
    ++m_decodeCount;
    // Characters outside Latin-1 become '?', which the strict decoder refuses like any other
    // stray character.
    auto decoded = QByteArray::fromBase64Encoding(text->toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        m_bytes.reset();  // broken text shows the pictogram, and is remembered so not retried
        clearPicture();
        return;
    }
    m_bytes = std::move(decoded.decoded);
    startPicture(*m_bytes);
}

void CatalogueThumbnail::clearPicture()
{
    m_picture = QImage();
    m_pictureFailed = false;
    m_pictureId = Json();
    m_scaled = QPixmap();
}

void CatalogueThumbnail::startPicture(const QByteArray &bytes)
{
    // A recycled place showing another item must not show the old item's picture meanwhile; the
    // same item keeps its old picture until the new one is ready, so refreshed lists do not
    // flicker.
    const Json &id = json::at(m_item, "id");
    if (id != m_pictureId)
        clearPicture();
    m_pictureId = id;
    if (bytes.size() <= InlineDecodeLimit)
        showPicture(decodePicture(bytes));
    else
        decodeInBackground(bytes, m_generation);
}

QCoro::Task<> CatalogueThumbnail::decodeInBackground(QByteArray bytes, quint64 generation)
{
    QPointer<CatalogueThumbnail> self(this);
    QFuture<QImage> decoding = QtConcurrent::run(&CatalogueThumbnail::decodePicture, bytes);
    QImage picture = co_await decoding;
    if (!self || generation != m_generation)
        co_return;  // closed, or handed another picture while this one decoded
    showPicture(std::move(picture));
    showContent();
    Q_EMIT pictureDecoded();
}

QImage CatalogueThumbnail::decodePicture(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isDrawableFormat(reader.format()))
        return QImage();
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > MaxPictureSide || full.height() > MaxPictureSide))
        reader.setScaledSize(full.scaled(MaxPictureSide, MaxPictureSide, Qt::KeepAspectRatio));
    return reader.read();
}

void CatalogueThumbnail::showPicture(QImage picture)
{
    m_picture = std::move(picture);
    m_pictureFailed = m_picture.isNull();
    m_scaled = QPixmap();
}

void CatalogueThumbnail::showContent()
{
    const bool symbol = content() == Content::Symbol;
    if (symbol)
        m_symbol->setLabel(symbolLabel());
    m_symbol->setVisible(symbol);
    update();
}

void CatalogueThumbnail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_symbol->setGeometry(rect());
    m_scaled = QPixmap();
}

void CatalogueThumbnail::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    switch (content()) {
    case Content::Picture:
        paintPicture(painter);
        break;
    case Content::MissingPicture:
        paintMissingPicture(painter);
        break;
    case Content::Symbol:
    case Content::Decoding:
        break;  // the pictogram is a child widget; a new item's picture is not there yet
    }
}

void CatalogueThumbnail::paintPicture(QPainter &painter)
{
    // Fit the whole picture into the box, proportions kept, centred.
    const qreal ratio = devicePixelRatioF();
    const QSize box(qRound(width() * ratio), qRound(height() * ratio));
    const QSize target = m_picture.size().scaled(box, Qt::KeepAspectRatio);
    if (target.isEmpty())
        return;
    if (m_scaled.size() != target || !qFuzzyCompare(m_scaled.devicePixelRatio(), ratio)) {
        m_scaled = QPixmap::fromImage(
            m_picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        m_scaled.setDevicePixelRatio(ratio);
    }
    const QSizeF shown = m_scaled.deviceIndependentSize();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2),
                       m_scaled);
}

void CatalogueThumbnail::paintMissingPicture(QPainter &painter) const
{
    // A landscape picture struck through, on the same 48-unit grid and palette as the pictograms.
    const qreal side = qMin(width(), height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((width() - side) / 2, (height() - side) / 2);
    painter.scale(side / 48.0, side / 48.0);
    const QRectF frame(5, 8, 38, 32);
    QPainterPath framePath;
    framePath.addRoundedRect(frame, 5, 5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFFE8F0F6));
    painter.drawPath(framePath);
    painter.setBrush(QColor::fromRgba(0xFFB8CFE0));
    painter.drawEllipse(QPointF(15, 17), 3.5, 3.5);
    painter.setBrush(QColor::fromRgba(0xFF9CB4C6));
    painter.drawPolygon(QPolygonF({{9, 36}, {19, 23}, {25, 30}, {30, 25}, {39, 36}}));
    // A gap of frame colour either side of the stroke, kept inside the frame.
    painter.setClipPath(framePath);
    painter.setPen(QPen(QColor::fromRgba(0xFFE8F0F6), 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 41), QPointF(38, 7));
    painter.setClipping(false);
    painter.setPen(QPen(QColor::fromRgba(0xFF56758D), 2.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(10, 41), QPointF(38, 7));
    painter.restore();
}
