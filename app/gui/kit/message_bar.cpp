/*
 * Shows queued texts in a bar at the foot of a window. message finds or makes the window's bar,
 * and post stores the sender's theme beside the text it hands to the MessageQueue. The queue's
 * shown and hidden signals then drive showText and hide. The bar filters its window's events to
 * keep its place on resize.
 */
#include "gui/kit/message_bar.h"

#include <QAccessible>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "gui/kit/apply_theme.h"
#include "gui/kit/spoken_text.h"
#include "base/util/message_queue.h"

namespace {

constexpr int Margin = 16;
constexpr int MaximumWidth = 640;
constexpr const char *BarName = "tavolyMessageBar";

}  // namespace

MessageBar *MessageBar::of(QWidget *from)
{
    if (!from)
        return nullptr;
    QWidget *window = from->window();
    // Direct children only, because a dialog parented to this window may have a bar of its own.
    if (auto *bar
        = window->findChild<MessageBar *>(QLatin1String(BarName), Qt::FindDirectChildrenOnly))
        return bar;
    return new MessageBar(window);
}

MessageBar::MessageBar(QWidget *window) : QWidget(window)
{
    setObjectName(QLatin1String(BarName));
    m_queue = new MessageQueue(this);
    m_label = new QLabel(this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->addWidget(m_label);
    // A soft shadow lifts the bar off the page it floats over.
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    hide();
    connect(m_queue, &MessageQueue::shown, this, &MessageBar::showText);
    connect(m_queue, &MessageQueue::hidden, this, &QWidget::hide);
    window->installEventFilter(this);
}

void MessageBar::post(QWidget *from, const QString &text)
{
    // The theme goes in first, so that it is there even if the queue emits shown during post.
    m_themes.enqueue(themeOf(from));
    m_queue->post(text);
}

QString MessageBar::text() const
{
    return isVisible() ? m_label->text() : QString();
}

void MessageBar::showText(const QString &text)
{
    // Takes one theme for each text shown, which keeps the two queues in step; with none waiting,
    // the window's own theme serves.
    m_theme = m_themes.isEmpty() ? themeOf(parentWidget()) : m_themes.dequeue();
    showSpokenText(m_label, text);
    m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                               .arg(m_theme.messageBar.text.name(QColor::HexArgb)));
    // Needed for each text: the wrapped height may differ, and resizes are ignored while the bar
    // is hidden.
    place();
    show();
    raise();
    // The new theme may change the background while the geometry stays the same, so a repaint is
    // requested.
    update();
}

void MessageBar::place()
{
    QWidget *window = parentWidget();
    // A window 500 wide gives a bar of 500 - 32 = 468; from 672 upwards it stays at 640.
    const int width = qMin(MaximumWidth, window->width() - 2 * Margin);
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width)
                                                     : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - Margin, width, height);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent *)
{
    const AppTheme::MessageBar &style = m_theme.messageBar;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.background);
    painter.drawRoundedRect(QRectF(rect()), style.radius, style.radius);
}

void message(QWidget *from, const QString &text)
{
    if (MessageBar *bar = MessageBar::of(from))
        bar->post(from, text);
}
