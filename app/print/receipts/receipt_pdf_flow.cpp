#include "print/receipts/receipt_pdf_flow.h"

#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

ReceiptPdfFlow::ReceiptPdfFlow(QPagedPaintDevice &device, QPainter &painter, QRectF content,
                               const ReceiptPdfBlocks &pageHeader)
    : m_device(device), m_painter(painter), m_content(content), m_pageHeader(pageHeader)
{
    double headerHeight = 0;
    for (const auto &block : m_pageHeader)
        headerHeight += block->height();
    // A header that leaves less than half a page would leave too little room to repeat it;
    // then only the first page carries it.
    m_headerOnEveryPage = headerHeight <= m_content.height() / 2;
    startPage();
}

void ReceiptPdfFlow::startPage()
{
    m_y = m_content.top();
    if (m_pages == 1 || m_headerOnEveryPage) {
        for (const auto &block : m_pageHeader) {
            block->draw(m_painter, QPointF(m_content.left(), m_y));
            m_y += block->height();
        }
    }
    if (m_repeatedRow && m_pages > 1) {
        m_repeatedRow->draw(m_painter, QPointF(m_content.left(), m_y));
        m_y += m_repeatedRow->height();
    }
    m_bodyTop = m_y;
}

void ReceiptPdfFlow::nextPage()
{
    m_device.newPage();
    ++m_pages;
    startPage();
}

void ReceiptPdfFlow::add(const ReceiptPdfBlock &block)
{
    const double height = block.height();
    if (height <= remaining()) {
        block.draw(m_painter, QPointF(m_content.left(), m_y));
        m_y += height;
        return;
    }
    if (block.isSpace()) {
        m_y = m_content.bottom();
        return;
    }
    if (!atPageStart()) {
        nextPage();
        if (height <= remaining()) {
            block.draw(m_painter, QPointF(m_content.left(), m_y));
            m_y += height;
            return;
        }
    }
    // Taller than a page: cut it between lines, as low on each page as the lines allow.
    const QList<double> breaks = block.breaks();
    double from = 0;
    while (from < height) {
        double to = height;
        if (to - from > remaining()) {
            auto fits = [&](double offset) { return offset > from && offset - from <= remaining(); };
            const auto best = std::find_if(breaks.crbegin(), breaks.crend(), fits);
            if (best != breaks.crend()) {
                to = *best;
            } else if (!atPageStart()) {
                nextPage();
                continue;
            } else {
                to = from + remaining();  // one line taller than a page: nothing better to do
            }
        }
        drawSlice(block, from, to);
        m_y += to - from;
        from = to;
        if (from < height)
            nextPage();
    }
}

void ReceiptPdfFlow::drawSlice(const ReceiptPdfBlock &block, double from, double to)
{
    block.draw(m_painter, QPointF(m_content.left(), m_y - from), from, to);
}
