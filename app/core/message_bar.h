#pragma once

#include <QWidget>

class MessageQueue;
class QLabel;

// The floating bar at the bottom of a window that shows the messages of its MessageQueue,
// styled by the window's theme. One bar per window, made on the first message.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    // The bar of the window that holds from, made when missing; nullptr without a widget.
    static MessageBar *of(QWidget *from);

    MessageQueue *queue() const { return m_queue; }
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit MessageBar(QWidget *window);
    void showText(const QString &text);
    void place();

    MessageQueue *m_queue = nullptr;
    QLabel *m_label = nullptr;
};

// Shows text in the message bar of the window that holds from; closes by itself after four
// seconds. Texts shown in quick succession follow one another. Returns at once.
void message(QWidget *from, const QString &text);
