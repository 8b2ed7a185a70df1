#pragma once

#include <QQueue>
#include <QWidget>

#include "gui/kit/app_theme.h"

class MessageQueue;
class QLabel;

// The floating bar at the bottom of a window that shows the messages of its MessageQueue. One
// bar per window, made on the first message; each message keeps the colours of the theme of
// the screen it came from, so the sign-in page's messages stay in the brand theme.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    // The bar of the window that holds from, made when missing; nullptr without a widget.
    static MessageBar *of(QWidget *from);

    void post(QWidget *from, const QString &text);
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
    QQueue<AppTheme> m_themes;  // one for each text the queue holds, in the same order
    AppTheme m_theme;           // of the text on show
};

// Shows text in the message bar of the window that holds from; closes by itself after four
// seconds. Texts shown in quick succession follow one another. Returns at once.
void message(QWidget *from, const QString &text);
