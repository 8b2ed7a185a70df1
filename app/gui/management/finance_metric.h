#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <functional>

class QToolButton;

// One figure as a card: an accent strip, the icon on a tinted tile with an information button
// whose tooltip is the caption, the title (two lines at most), the value (shrunk to fit, never
// enlarged) and the caption (four lines at most) on a diagonal tint of the accent. Title and
// caption keep fixed heights, so the cards of one row are equally tall whatever their texts.
// With an action the whole card is one tap target; without one it does nothing when tapped.
class FinanceMetric : public QAbstractButton {
    Q_OBJECT
public:
    FinanceMetric(QString title, QString value, QString caption, char32_t icon, QColor accent,
                  std::function<void()> onTap = {}, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString value() const { return m_value; }
    QString caption() const { return m_caption; }
    QColor accent() const { return m_accent; }
    bool tappable() const { return bool(m_onTap); }
    QToolButton *infoButton() const { return m_info; }

    // The system text scale clamped to 1..2; the title and caption boxes grow with it.
    static qreal textScale();
    static int cardHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int) const override { return cardHeight(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool hitButton(const QPoint &position) const override;

private:
    QString m_title;
    QString m_value;
    QString m_caption;
    char32_t m_icon;
    QColor m_accent;
    std::function<void()> m_onTap;
    QToolButton *m_info;
};
