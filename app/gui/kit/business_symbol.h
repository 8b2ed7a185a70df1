#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include "gui/kit/business_painter.h"

// A square pictogram for a business word, such as the "Goods" or "Service" picture of an item
// without a photograph. Assistive technology sees it as an image named by its label.
class BusinessSymbol : public QWidget {
    Q_OBJECT
public:
    BusinessSymbol(const QString &label, qreal size, QWidget *parent = nullptr);

    const QString &label() const { return m_painter.label(); }
    BusinessPainter::Pictogram pictogram() const { return m_painter.pictogram(); }
    // Another label redraws the pictogram; the same label leaves the picture as it is.
    void setLabel(const QString &label);

    // The side the symbol asks for; a layout may still stretch it to any box.
    qreal symbolSize() const { return m_size; }
    void setSymbolSize(qreal size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BusinessPainter m_painter;
    qreal m_size;
    // The pictogram rendered for the current label and box; painting only copies it, so expose
    // and scroll events do not draw the shapes again.
    QPixmap m_rendered;
};
