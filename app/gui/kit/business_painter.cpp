/*
 * Picks a pictogram from words in a label and paints it from vector shapes at any size.
 * pictogramFor searches an ordered word table; paint scales the painter to a fixed grid, and the
 * matching draw function places its shapes through Grid. Images, pixmaps and icons all end in
 * BusinessPainter::paint, so they show the same drawing. Shapes are painted back to front, so the
 * order of calls within a draw function is part of the picture.
 */
#include "gui/kit/business_painter.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QtMath>

#include <array>
#include <initializer_list>
#include <utility>

namespace {

using Pictogram = BusinessPainter::Pictogram;

// The initializer_list does not own its words. Initialised in place inside the static table, they
// live as long as the table does; a group filled from a shorter-lived list would dangle.
struct WordGroup {
    std::initializer_list<const char16_t *> words;
    Pictogram pictogram;
};

// Order matters: "Room service" is a shopfront and "Loyalty payments" a wallet because their
// groups come first.
const std::array<WordGroup, 9> &wordGroups()
{
    // Words must be lower case, because the label is lowered before the search. They match as
    // substrings, so "deliver" covers "Delivery" and "Deliveries", and "Price report" becomes a
    // chart because that group precedes the wallet.
    static const std::array<WordGroup, 9> groups{{
        {{u"checkout", u"sale", u"till"}, Pictogram::Till},
        {{u"dashboard", u"profit", u"report", u"trend"}, Pictogram::Chart},
        {{u"customer", u"staff", u"account", u"member"}, Pictogram::People},
        {{u"deliver", u"transfer", u"distribution"}, Pictogram::Truck},
        {{u"branch", u"business", u"room", u"accommodation"}, Pictogram::Shopfront},
        {{u"price", u"expense", u"prepaid", u"subscription", u"payment"}, Pictogram::Wallet},
        {{u"reward", u"loyalty"}, Pictogram::Gift},
        {{u"stock", u"product", u"catalogue", u"goods", u"restock", u"container"},
         Pictogram::Parcel},
        {{u"service", u"commission", u"production", u"repair"}, Pictogram::Toolbox},
    }};
    return groups;
}

// Draws on the 48 x 48 grid. Shapes are filled unless they are lines or outlines.
class Grid {
public:
    explicit Grid(QPainter &painter) : m_painter(painter) {}

    void rect(qreal x, qreal y, qreal w, qreal h, qreal radius, QRgb argb)
    {
        fill(argb);
        m_painter.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
    }
    void line(qreal x1, qreal y1, qreal x2, qreal y2, qreal width, QRgb argb)
    {
        // Round caps add half the width at both ends: a line from x 14 to 23 with width 2 covers
        // 13 to 24.
        stroke(argb, width, Qt::RoundCap);
        m_painter.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }
    void circle(qreal x, qreal y, qreal radius, QRgb argb)
    {
        fill(argb);
        m_painter.drawEllipse(QPointF(x, y), radius, radius);
    }
    void polygon(std::initializer_list<QPointF> points, QRgb argb)
    {
        fill(argb);
        m_painter.drawPolygon(QPolygonF(QList<QPointF>(points)));
    }
    void oval(qreal left, qreal top, qreal right, qreal bottom, QRgb argb)
    {
        fill(argb);
        m_painter.drawEllipse(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    void ovalOutline(qreal left, qreal top, qreal right, qreal bottom, qreal width, QRgb argb)
    {
        stroke(argb, width, Qt::SquareCap);
        m_painter.drawEllipse(QRectF(QPointF(left, top), QPointF(right, bottom)));
    }
    // Angles in radians measured clockwise on screen (y grows downwards), as the shapes are
    // designed; Qt counts degrees anticlockwise, hence the sign change.
    void arc(qreal left, qreal top, qreal right, qreal bottom, qreal startRadians,
             qreal sweepRadians, qreal width, QRgb argb)
    {
        const QRectF box(QPointF(left, top), QPointF(right, bottom));
        // For the hair in drawPeople, 3.14 and 3.14 become a start and a sweep of about -180
        // degrees: from the left end of the box over the top to the right end.
        const qreal start = -qRadiansToDegrees(startRadians);
        QPainterPath path;
        // Moves to the start of the arc first; otherwise arcTo would join it to the path's origin
        // with a straight line.
        path.arcMoveTo(box, start);
        path.arcTo(box, start, -qRadiansToDegrees(sweepRadians));
        stroke(argb, width, Qt::FlatCap);
        m_painter.drawPath(path);
    }

private:
    // fill and stroke each set both pen and brush, so a shape never inherits an outline or a
    // filling from the one before it.
    void fill(QRgb argb)
    {
        m_painter.setPen(Qt::NoPen);
        // fromRgba keeps the top byte as alpha, which the plain QColor(QRgb) constructor ignores.
        // The ground shadow relies on this: 0x20 is about 13% opaque.
        m_painter.setBrush(QColor::fromRgba(argb));
    }
    void stroke(QRgb argb, qreal width, Qt::PenCapStyle cap)
    {
        m_painter.setPen(QPen(QColor::fromRgba(argb), width, Qt::SolidLine, cap, Qt::RoundJoin));
        m_painter.setBrush(Qt::NoBrush);
    }

    QPainter &m_painter;
};

void drawTill(Grid &g)
{
    g.rect(8, 31, 33, 10, 3, 0xFF203C55);
    g.rect(11, 33, 27, 4, 1, 0xFF56758D);
    // Spans y 24 to 32, overlapping the base that starts at 31 and the body that ends at 28, so no
    // gap shows between them.
    g.rect(22, 24, 5, 8, 1, 0xFF203C55);
    g.rect(8, 5, 34, 23, 4, 0xFF203C55);
    g.rect(11, 8, 28, 16, 2, 0xFF4A89E8);
    g.rect(14, 11, 12, 3, 1, 0xFFC1ECFF);
    g.line(14, 18, 23, 18, 2, 0xFFF5FBFF);
    g.rect(29, 13, 7, 7, 2, 0xFF22B7AA);
    g.circle(35, 36, 1, 0xFFEFB44F);
}

void drawChart(Grid &g)
{
    g.rect(5, 7, 38, 31, 4, 0xFF203C55);
    g.rect(8, 10, 32, 25, 2, 0xFFF5FBFF);
    // The three bars share a baseline at y 32 (24 + 8, 19 + 13, 14 + 18); a changed height needs a
    // matching change of y.
    g.rect(12, 24, 5, 8, 1, 0xFF22B7AA);
    g.rect(21, 19, 5, 13, 1, 0xFF4A89E8);
    g.rect(30, 14, 5, 18, 1, 0xFFEFB44F);
    g.line(18, 41, 31, 41, 3, 0xFF203C55);
    g.line(24, 38, 24, 41, 3, 0xFF203C55);
    g.circle(11, 13, 1, 0xFFA6BED1);
}

void drawPeople(Grid &g)
{
    g.circle(15, 15, 7, 0xFFBF835D);
    g.circle(33, 16, 6, 0xFFE4AE83);
    g.rect(5, 25, 21, 16, 8, 0xFF4A89E8);
    g.rect(25, 26, 18, 15, 7, 0xFF22B7AA);
    g.arc(9, 7, 23, 18, 3.14, 3.14, 4, 0xFF203C55);  // hair over the front head
    g.rect(12, 28, 7, 4, 1, 0xFFC6E7FF);
}

void drawTruck(Grid &g)
{
    g.rect(4, 13, 25, 23, 3, 0xFF4A89E8);
    g.rect(29, 21, 15, 15, 2, 0xFF22B7AA);
    g.rect(32, 23, 9, 7, 1, 0xFFF5FBFF);
    g.line(9, 19, 23, 19, 2, 0xFFC6E7FF);
    // The wheels cover the lower edge of the body at y 36, so they come after it, and the hubs
    // after the wheels.
    g.circle(13, 37, 5, 0xFF203C55);
    g.circle(36, 37, 5, 0xFF203C55);
    g.circle(13, 37, 2, 0xFFF5FBFF);
    g.circle(36, 37, 2, 0xFFF5FBFF);
}

void drawShopfront(Grid &g)
{
    g.rect(8, 16, 32, 25, 2, 0xFFF5FBFF);
    g.rect(7, 14, 34, 7, 1, 0xFF203C55);
    // Four stripes of width 8 start at x 8, 16, 24 and 32 and end at 40, exactly the width of the
    // wall.
    for (int i = 0; i < 4; ++i)
        g.rect(8 + 8 * i, 14, 8, 8, 2, i % 2 == 0 ? 0xFF22B7AA : 0xFFB6EEE1);
    g.polygon({{7, 14}, {12, 6}, {36, 6}, {41, 14}}, 0xFF4A89E8);
    g.rect(12, 26, 12, 10, 1, 0xFFABD8EF);
    g.rect(28, 25, 8, 16, 1, 0xFF203C55);
    g.circle(33, 33, 1, 0xFFEFB44F);
}

void drawWallet(Grid &g)
{
    g.rect(5, 12, 36, 28, 5, 0xFF9A653D);
    g.rect(5, 10, 34, 8, 3, 0xFFEFB44F);
    g.rect(8, 17, 31, 21, 4, 0xFFC08D59);
    g.rect(28, 23, 16, 10, 3, 0xFF203C55);
    g.circle(34, 28, 2, 0xFFEFB44F);
    g.line(12, 23, 23, 23, 2, 0xFFF8D6AA);
    g.line(12, 29, 20, 29, 2, 0xFFF8D6AA);
}

void drawGift(Grid &g)
{
    g.rect(8, 21, 32, 21, 3, 0xFF4A89E8);
    g.rect(6, 17, 36, 8, 2, 0xFF22B7AA);
    g.rect(21, 17, 6, 25, 1, 0xFFEFB44F);
    // The outline is centred on the oval, so a width of 3 reaches 1.5 units beyond it, down to y
    // 18.5 and over the lid that begins at 17.
    g.ovalOutline(13, 7, 25, 17, 3, 0xFFEFB44F);
    g.ovalOutline(24, 7, 36, 17, 3, 0xFFEFB44F);
}

void drawParcel(Grid &g)
{
    // The three faces meet at (24, 24) and share their edges; moving a corner in one polygon means
    // moving it in its neighbours too.
    g.polygon({{6, 14}, {24, 5}, {43, 14}, {24, 24}}, 0xFFF6CE91);
    g.polygon({{6, 14}, {24, 24}, {24, 43}, {6, 33}}, 0xFFD69B55);
    g.polygon({{24, 24}, {43, 14}, {43, 33}, {24, 43}}, 0xFFB87B3F);
    g.polygon({{14, 10}, {32, 19}, {36, 17}, {18, 8}}, 0xFFF5FBFF);
    // Continues the tape down the right face from the edge (32, 19) to (36, 17) where the strip on
    // top ends.
    g.polygon({{32, 19}, {36, 17}, {36, 26}, {32, 28}}, 0xFFDCECF4);
    g.line(10, 29, 17, 33, 2, 0xFF87532B);
}

void drawToolbox(Grid &g)
{
    g.rect(6, 17, 36, 23, 4, 0xFF4A89E8);
    g.rect(17, 10, 14, 10, 3, 0xFF203C55);
    // The light rectangle inside the dark one leaves a frame 3 units wide at the top and sides,
    // which reads as a handle.
    g.rect(20, 13, 8, 5, 1, 0xFFF5FBFF);
    g.rect(6, 22, 36, 7, 1, 0xFF22B7AA);
    g.rect(21, 23, 6, 9, 1, 0xFFEFB44F);
    g.line(11, 35, 17, 35, 2, 0xFFF5FBFF);
}

void drawDocument(Grid &g)
{
    g.rect(11, 5, 27, 37, 3, 0xFFB8CFE0);
    g.rect(8, 3, 27, 37, 3, 0xFFF5FBFF);
    // The folded corner ends at x 35, the right edge of the front sheet (8 + 27).
    g.polygon({{27, 3}, {35, 11}, {27, 11}}, 0xFFD3E5F4);
    g.rect(13, 11, 9, 7, 2, 0xFF22B7AA);
    g.line(13, 23, 29, 23, 2, 0xFF4A89E8);
    g.line(13, 28, 29, 28, 2, 0xFF9CB4C6);
    g.line(13, 33, 23, 33, 2, 0xFF9CB4C6);
}

void drawPictogram(Grid &g, Pictogram pictogram)
{
    // Without a default case, compilers can warn when a new Pictogram has no drawing; such a value
    // would show only the ground shadow.
    switch (pictogram) {
    case Pictogram::Till: return drawTill(g);
    case Pictogram::Chart: return drawChart(g);
    case Pictogram::People: return drawPeople(g);
    case Pictogram::Truck: return drawTruck(g);
    case Pictogram::Shopfront: return drawShopfront(g);
    case Pictogram::Wallet: return drawWallet(g);
    case Pictogram::Gift: return drawGift(g);
    case Pictogram::Parcel: return drawParcel(g);
    case Pictogram::Toolbox: return drawToolbox(g);
    case Pictogram::Document: return drawDocument(g);
    }
}

// Paints the pictogram at whatever size a view asks for, so list rows stay sharp on any screen.
class PictogramIconEngine : public QIconEngine {
public:
    explicit PictogramIconEngine(BusinessPainter painter) : m_painter(std::move(painter)) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        // BusinessPainter::paint draws from the origin, so the origin is moved to the requested
        // rectangle first.
        painter->translate(rect.topLeft());
        m_painter.paint(*painter, rect.size());
        painter->restore();
    }
    // Qt's default leaves the pixmap uninitialised, which shows as black around the shapes.
    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return m_painter.pixmap(size);
    }
    // QIcon hands over the size already multiplied by the scale.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        // Dividing avoids applying the scale twice: 96 at scale 2 becomes 48, which image()
        // multiplies back to 96 real pixels.
        return scale > 0 ? m_painter.pixmap((QSizeF(size) / scale).toSize(), scale)
                         : m_painter.pixmap(size);
    }
    QIconEngine *clone() const override { return new PictogramIconEngine(m_painter); }
    QString key() const override { return QStringLiteral("BusinessPictogram"); }

private:
    BusinessPainter m_painter;
};

}  // namespace

BusinessPainter::Pictogram BusinessPainter::pictogramFor(const QString &label)
{
    const QString lower = label.toLower();
    for (const WordGroup &group : wordGroups()) {
        for (const char16_t *word : group.words) {
            if (lower.contains(QStringView(word)))
                return group.pictogram;
        }
    }
    // Also the result for an empty label, which contains none of the words.
    return Pictogram::Document;
}

// The pictogram is looked up from m_label because the parameter has already been moved from; this
// depends on m_label being declared before m_pictogram.
BusinessPainter::BusinessPainter(QString label)
    : m_label(std::move(label)), m_pictogram(pictogramFor(m_label))
{
}

void BusinessPainter::paint(QPainter &painter, const QSizeF &size) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Width and height scale separately, so a size that is not square stretches the drawing
    // instead of centring it.
    painter.scale(size.width() / GridSize, size.height() / GridSize);
    Grid grid(painter);
    grid.oval(6, 40, 42, 45, 0x2007162C);  // ground shadow under every pictogram
    drawPictogram(grid, m_pictogram);
    painter.restore();
}

QImage BusinessPainter::image(const QSize &size, qreal devicePixelRatio) const
{
    // The buffer is in real pixels, while painting uses logical ones: 24 x 24 at ratio 2 allocates
    // 48 x 48 but paint still receives 24 x 24.
    QImage image(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    // An empty size gives a null image, which a QPainter cannot open; it is returned as it is.
    if (!image.isNull()) {
        QPainter painter(&image);
        paint(painter, QSizeF(size));
    }
    return image;
}

QPixmap BusinessPainter::pixmap(const QSize &size, qreal devicePixelRatio) const
{
    return QPixmap::fromImage(image(size, devicePixelRatio));
}

QIcon BusinessPainter::icon() const
{
    // QIcon takes ownership of the engine, and the engine holds a copy of this painter, so the
    // icon may outlive it.
    return QIcon(new PictogramIconEngine(*this));
}
