#pragma once

#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

// A row of segments of which one is current, as the desks switch their views ("Bookings" /
// "Job cards", "Registered items" / "Claims"). The current segment is drawn filled.
class SegmentedSwitch : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedSwitch(QWidget *parent = nullptr);

    // The icon is drawn in the colour of the segment's state (on the filled or the outlined face).
    using IconOf = std::function<QIcon(const QColor &color)>;
    QPushButton *addSegment(const QString &text, IconOf icon = {});
    void setCurrent(int index);
    int current() const { return m_current; }
    QPushButton *segment(int index) const { return m_segments.value(index); }

Q_SIGNALS:
    // The user picked another segment.
    void chosen(int index);

private:
    void restyle();

    QList<QPushButton *> m_segments;
    QList<IconOf> m_icons;
    int m_current = 0;
};
