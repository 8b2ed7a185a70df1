#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QTextLayout>

#include <memory>
#include <optional>

#include "print/receipts/receipt_image.h"

class QPainter;
class QPaintDevice;

// One piece of a receipt page, measured once and drawn at any place, possibly on every page
// (the header). Lengths are in the PDF writer's device units.
class ReceiptPdfBlock {
public:
    virtual ~ReceiptPdfBlock() = default;

    virtual double height() const = 0;
    // Offsets from the top, ascending, where the block may be cut when it does not fit on one
    // page (between its text lines). Empty when it must stay whole.
    virtual QList<double> breaks() const { return {}; }
    // Blank space is dropped rather than carried to the top of the next page.
    virtual bool isSpace() const { return false; }
    // Draws the block with its top at origin, or, for a cut block, only the part between the
    // offsets from and to (the lines that start there), still placed relative to origin.
    virtual void draw(QPainter &painter, QPointF origin, double from = 0, double to = Whole) const = 0;

    static constexpr double Whole = 1e300;
};

using ReceiptPdfBlocks = std::vector<std::unique_ptr<ReceiptPdfBlock>>;

// A paragraph broken into lines of a fixed width. "\n" starts a new line.
class ReceiptTextBlock : public ReceiptPdfBlock {
public:
    ReceiptTextBlock(const QString &text, const QFont &font, double width, Qt::Alignment alignment,
                     QPaintDevice *device, bool wrap = true);

    double height() const override { return m_height; }
    QList<double> breaks() const override;
    void draw(QPainter &painter, QPointF origin, double from = 0, double to = Whole) const override;

    double firstAscent() const;
    double naturalWidth() const;

private:
    std::unique_ptr<QTextLayout> m_layout;
    double m_height = 0;
};

// Empty vertical space.
class ReceiptSpaceBlock : public ReceiptPdfBlock {
public:
    explicit ReceiptSpaceBlock(double height) : m_height(height) {}
    double height() const override { return m_height; }
    bool isSpace() const override { return true; }
    void draw(QPainter &, QPointF, double, double) const override {}

private:
    double m_height;
};

// A horizontal rule across the width, centred in its own height.
class ReceiptRuleBlock : public ReceiptPdfBlock {
public:
    ReceiptRuleBlock(double width, double height, double thickness, QColor color)
        : m_width(width), m_height(height), m_thickness(thickness), m_color(color) {}
    double height() const override { return m_height; }
    void draw(QPainter &painter, QPointF origin, double from = 0, double to = Whole) const override;

private:
    double m_width, m_height, m_thickness;
    QColor m_color;
};

// A picture centred in a box of the full width and a fixed height.
class ReceiptImageBlock : public ReceiptPdfBlock {
public:
    ReceiptImageBlock(ReceiptImage image, double width, double height)
        : m_image(std::move(image)), m_width(width), m_height(height) {}
    double height() const override { return m_height; }
    void draw(QPainter &painter, QPointF origin, double from = 0, double to = Whole) const override;

private:
    ReceiptImage m_image;
    double m_width, m_height;
};

// A row of text cells side by side, with padding, an optional background band and an
// optional thin rule along its top edge. Cells may line up on their first baseline.
class ReceiptRowBlock : public ReceiptPdfBlock {
public:
    struct Cell {
        double x = 0;  // from the row's left edge
        std::unique_ptr<ReceiptTextBlock> text;
    };
    struct Style {
        double width = 0;
        double paddingTop = 0;
        double paddingBottom = 0;
        std::optional<QColor> background;
        double ruleAbove = 0;  // thickness; 0 for none
        QColor ruleColor;
        bool alignBaselines = false;
    };

    ReceiptRowBlock(std::vector<Cell> cells, Style style);

    double height() const override { return m_height; }
    QList<double> breaks() const override;
    void draw(QPainter &painter, QPointF origin, double from = 0, double to = Whole) const override;

private:
    double cellTop(const Cell &cell) const;

    std::vector<Cell> m_cells;
    Style m_style;
    double m_baseline = 0;
    double m_height = 0;
};
