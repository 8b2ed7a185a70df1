#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSize>
#include <QSizeF>
#include <QString>

class QPainter;

// Paints the flat pictogram that stands for a business word ("Goods", "Service", "Sales
// report", ...). Pictograms are plain vector shapes on a 48 x 48 grid, so they look sharp at any
// size and need no image files. Free of widgets so that list models and tests can use it.
class BusinessPainter {
    Q_GADGET
public:
    enum class Pictogram {
        Till, Chart, People, Truck, Shopfront, Wallet, Gift, Parcel, Toolbox, Document
    };
    Q_ENUM(Pictogram)

    // The side of the grid every pictogram is drawn on.
    static constexpr qreal GridSize = 48.0;

    // The pictogram for a label: the first group of words found in the lower-cased label wins,
    // so "Sales report" is a till (sales come before reports); no match gives the document.
    static Pictogram pictogramFor(const QString &label);

    explicit BusinessPainter(QString label = QString());

    const QString &label() const { return m_label; }
    Pictogram pictogram() const { return m_pictogram; }

    // Draws into the box (0, 0, size), stretching the grid to it; the painter's state is restored
    // afterwards.
    void paint(QPainter &painter, const QSizeF &size) const;
    // A picture drawn for another label must be redrawn; the same label never is.
    bool shouldRepaint(const BusinessPainter &old) const { return old.m_label != m_label; }

    // Rendered copies for places that take pictures rather than painting, such as list rows.
    // The size is in logical pixels; the bitmap holds size x devicePixelRatio pixels.
    QImage image(const QSize &size, qreal devicePixelRatio = 1.0) const;
    QPixmap pixmap(const QSize &size, qreal devicePixelRatio = 1.0) const;
    // An icon that paints the pictogram afresh at whatever size the view asks for.
    QIcon icon() const;

private:
    QString m_label;
    Pictogram m_pictogram;
};
