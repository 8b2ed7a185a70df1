#pragma once

#include <QRectF>

#include "print/receipts/receipt_pdf_block.h"

class QPainter;
class QPagedPaintDevice;

// Places blocks one under another on the pages of a PDF. Every page starts with the page
// header; while a table runs, its header row is repeated under it on each further page. A
// block that does not fit moves to the next page; one taller than a whole page is cut between
// its lines.
class ReceiptPdfFlow {
public:
    ReceiptPdfFlow(QPagedPaintDevice &device, QPainter &painter, QRectF content,
                   const ReceiptPdfBlocks &pageHeader);

    // The row repeated at the top of each further page while a table continues; nullptr when
    // the table has ended.
    void setRepeatedRow(const ReceiptPdfBlock *row) { m_repeatedRow = row; }

    void add(const ReceiptPdfBlock &block);

    int pageCount() const { return m_pages; }

private:
    void startPage();
    void nextPage();
    double remaining() const { return m_content.bottom() - m_y; }
    bool atPageStart() const { return m_y <= m_bodyTop + 0.001; }
    void drawSlice(const ReceiptPdfBlock &block, double from, double to);

    QPagedPaintDevice &m_device;
    QPainter &m_painter;
    QRectF m_content;
    const ReceiptPdfBlocks &m_pageHeader;
    const ReceiptPdfBlock *m_repeatedRow = nullptr;
    bool m_headerOnEveryPage = true;
    double m_y = 0;
    double m_bodyTop = 0;
    int m_pages = 1;
};
