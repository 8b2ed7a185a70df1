#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/util/json.h"

class BusinessSymbol;

// The small picture of a catalogue item shown beside it in lists and grids. The picture travels
// inside the record as Base64 text under "thumbnail_base64"; without one the item gets the
// "Service" or "Goods" pictogram. Lists hand the same place new records whenever they refresh,
// so the text is decoded only when it differs from the one seen last.
class CatalogueThumbnail : public QWidget {
    Q_OBJECT
public:
    enum class Content {
        Symbol,          // no picture in the record: the "Service" or "Goods" pictogram
        Picture,         // the record's picture, fitted into the square
        MissingPicture,  // the record carries bytes that are no picture we can draw
        Decoding,        // a large picture of a new item is still being decoded
    };
    Q_ENUM(Content)

    // Pictures up to this many bytes are decoded at once; larger ones on a worker thread so a
    // list of big photographs does not freeze the till.
    static constexpr qsizetype InlineDecodeLimit = 64 * 1024;
    // Pictures are kept at most this many pixels on a side: enough for the largest thumbnail on a
    // high-density screen, without holding full photographs for every row of a list.
    static constexpr int MaxPictureSide = 512;

    CatalogueThumbnail(Json item, qreal size, QWidget *parent = nullptr);

    const Json &item() const { return m_item; }
    // Shows this place again with a record; decodes only when its thumbnail text is new.
    void setItem(Json item);

    qreal thumbnailSize() const { return m_size; }
    void setThumbnailSize(qreal size);

    Content content() const;
    // "Service" for service items, "Goods" for everything else.
    QString symbolLabel() const;
    // The picture being shown; null when there is none.
    const QImage &picture() const { return m_picture; }
    // How many thumbnail texts this place has decoded so far.
    int decodeCount() const { return m_decodeCount; }

    QSize sizeHint() const override;

    // Reads image bytes as a picture no larger than MaxPictureSide; a null image when the bytes
    // are not a picture in a format we draw. Safe to call from any thread.
    static QImage decodePicture(const QByteArray &bytes);

Q_SIGNALS:
    // A picture decoded on a worker thread has been shown (or found not to be a picture).
    void pictureDecoded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void resolve();
    void clearPicture();
    void startPicture(const QByteArray &bytes);
    QCoro::Task<> decodeInBackground(QByteArray bytes, quint64 generation);
    void showPicture(QImage picture);
    void showContent();
    void paintPicture(QPainter &painter);
    void paintMissingPicture(QPainter &painter) const;

    Json m_item;
    qreal m_size;
    std::optional<QString> m_lastText;   // the thumbnail text looked at last
    std::optional<QByteArray> m_bytes;   // what that text decoded to
    QImage m_picture;
    bool m_pictureFailed = false;
    Json m_pictureId;                    // the record "id" the shown picture belongs to
    quint64 m_generation = 0;            // bumped with every new text so stale decodes are dropped
    int m_decodeCount = 0;
    QPixmap m_scaled;                    // the picture at the box's size, kept between paints
    BusinessSymbol *m_symbol;
};
