/*
 * Each block does its measuring in the constructor and later paints from the stored result, so one
 * block can be drawn many times without a new layout. Text is laid out against the paint device,
 * and a row takes its height, breaks and baseline from its text cells. Offsets passed to draw
 * count from the block's own top; a row shifts them into each cell's coordinates before passing
 * them on. Cuts work only while breaks and draw agree on where lines start.
 */
#include "print/receipts/receipt_pdf_block.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>

ReceiptTextBlock::ReceiptTextBlock(const QString &text, const QFont &font, double width,
                                   Qt::Alignment alignment, QPaintDevice *device, bool wrap)
{
    QString laidOut = text;
    // QTextLayout does not break a line at "\n"; it does at the Unicode line separator.
    laidOut.replace(u'\n', QChar::LineSeparator);
    m_layout = std::make_unique<QTextLayout>(laidOut, font, device);
    QTextOption option(alignment);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_layout->setTextOption(option);
    m_layout->setCacheEnabled(true);
    m_layout->beginLayout();
    double y = 0;
    for (QTextLine line = m_layout->createLine(); line.isValid(); line = m_layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_height = y;
}

QList<double> ReceiptTextBlock::breaks() const
{
    QList<double> offsets;
    // Starts at the second line, since a cut at offset 0 would make an empty part. One line or
    // none gives no breaks.
    for (int i = 1; i < m_layout->lineCount(); ++i)
        offsets.append(m_layout->lineAt(i).y());
    return offsets;
}

void ReceiptTextBlock::draw(QPainter &painter, QPointF origin, double from, double to) const
{
    if (from <= 0 && to >= m_height) {
        m_layout->draw(&painter, origin);
        return;
    }
    // Each line belongs to the part it starts in, so a cut block prints every line once.
    constexpr double tolerance = 0.01;
    for (int i = 0; i < m_layout->lineCount(); ++i) {
        const QTextLine line = m_layout->lineAt(i);
        // Both bounds move by the same tolerance, so a line top blurred by rounding falls in
        // exactly one part. Cut at 24, a line at 24 fails 24 < 23.99 in the first part and passes
        // 24 >= 23.99 in the second.
        if (line.y() >= from - tolerance && line.y() < to - tolerance)
            line.draw(&painter, origin);
    }
}

double ReceiptTextBlock::firstAscent() const
{
    return m_layout->lineCount() > 0 ? m_layout->lineAt(0).ascent() : 0;
}

double ReceiptTextBlock::naturalWidth() const
{
    double widest = 0;
    for (int i = 0; i < m_layout->lineCount(); ++i)
        widest = std::max(widest, m_layout->lineAt(i).naturalTextWidth());
    return widest;
}

void ReceiptRuleBlock::draw(QPainter &painter, QPointF origin, double from, double) const
{
    // The rule is painted whole with the first part, so later parts must not repeat it.
    if (from > 0)
        return;
    const double middle = origin.y() + m_height / 2;
    painter.fillRect(QRectF(origin.x(), middle - m_thickness / 2, m_width, m_thickness), m_color);
}

void ReceiptImageBlock::draw(QPainter &painter, QPointF origin, double from, double) const
{
    if (from > 0)
        return;
    m_image.drawFitted(painter, QRectF(origin, QSizeF(m_width, m_height)));
}

ReceiptRowBlock::ReceiptRowBlock(std::vector<Cell> cells, Style style)
    : m_cells(std::move(cells)), m_style(std::move(style))
{
    // Has to run before the heights below, as cellTop reads m_baseline. First ascents of 10 and 14
    // give a baseline of 14 and cell tops of 4 and 0.
    if (m_style.alignBaselines) {
        for (const Cell &cell : m_cells)
            m_baseline = std::max(m_baseline, cell.text->firstAscent());
    }
    double tallest = 0;
    for (const Cell &cell : m_cells)
        tallest = std::max(tallest, cellTop(cell) + cell.text->height());
    m_height = m_style.paddingTop + tallest + m_style.paddingBottom;
}

double ReceiptRowBlock::cellTop(const Cell &cell) const
{
    return m_style.alignBaselines ? m_baseline - cell.text->firstAscent() : 0;
}

QList<double> ReceiptRowBlock::breaks() const
{
    // A row breaks between the lines of its tallest cell: in practice the item text with its
    // serials; the amount beside it stays on the first part.
    const Cell *tallest = nullptr;
    for (const Cell &cell : m_cells) {
        if (!tallest || cell.text->height() > tallest->text->height())
            tallest = &cell;
    }
    QList<double> offsets;
    if (tallest) {
        for (double offset : tallest->text->breaks())
            offsets.append(m_style.paddingTop + cellTop(*tallest) + offset);
    }
    return offsets;
}

void ReceiptRowBlock::draw(QPainter &painter, QPointF origin, double from, double to) const
{
    // The bounds are clamped because to defaults to Whole, which would stretch the background far
    // past the row.
    const double top = std::max(from, 0.0);
    const double bottom = std::min(to, m_height);
    if (m_style.background) {
        painter.fillRect(QRectF(origin.x(), origin.y() + top, m_style.width, bottom - top),
                         *m_style.background);
    }
    // The rule straddles the top edge, half its thickness above origin, and goes with the first
    // part.
    if (m_style.ruleAbove > 0 && from <= 0) {
        painter.fillRect(QRectF(origin.x(), origin.y() - m_style.ruleAbove / 2, m_style.width,
                                m_style.ruleAbove),
                         m_style.ruleColor);
    }
    for (const Cell &cell : m_cells) {
        const double cellOffset = m_style.paddingTop + cellTop(cell);
        // With 4 of padding and a cell top of 0, a row cut at 28 reaches the text as 24. A
        // negative from means the cell starts inside this part.
        cell.text->draw(painter, origin + QPointF(cell.x, cellOffset), from - cellOffset,
                        to - cellOffset);
    }
}
