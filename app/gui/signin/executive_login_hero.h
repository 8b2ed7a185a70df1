#pragma once

#include <QImage>
#include <QWidget>

// The picture panel beside the sign-in form on a wide window: the checkout picture covering the
// panel (a plain dark fill when it cannot be loaded) under a dark gradient, with the headline,
// a line of text and three feature labels over it.
class ExecutiveLoginHero : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *PicturePath = "login/executive_checkout.png";

    explicit ExecutiveLoginHero(QWidget *parent = nullptr);

    bool hasPicture() const { return !m_picture.isNull(); }
    // The margin and headline size for a panel width (7.5 % clamped to 28..72, 8.5 % clamped
    // to 40..72).
    static int marginFor(int width);
    static int headlineSizeFor(int width);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTexts();

    QImage m_picture;
    QWidget *m_content = nullptr;
    class QLabel *m_headline = nullptr;
};
