#pragma once

#include <QImage>
#include <QLabel>

// The brand logo at a given height, fitted without cropping and announced to accessibility
// tools as an image labelled "TAVOLY POS".
class BrandLogo : public QLabel {
    Q_OBJECT
public:
    explicit BrandLogo(int height, QWidget *parent = nullptr);

    int logoHeight() const { return m_height; }

    // The logo drawn at the given height (in pixels) on a transparent background, for other
    // uses such as documents; a null image when the picture cannot be read.
    static QImage render(int height);
    // The logo's width divided by its height; 0 when the picture cannot be read.
    static qreal aspectRatio();

private:
    void paintLogo();

    int m_height;
};
