#pragma once

#include <QObject>

#include <functional>

// A page's redraw asked for by its model: it runs once, after the event being handled, however
// often it was asked for meanwhile. Redraws replace cards whose buttons may be the very ones
// whose click is being handled, so they never run inside that click.
class DeferredRedraw {
public:
    DeferredRedraw(QObject *owner, std::function<void()> redraw) : m_owner(owner), m_redraw(std::move(redraw)) {}

    void request()
    {
        if (m_pending)
            return;
        m_pending = true;
        QMetaObject::invokeMethod(m_owner, [this] {
            m_pending = false;
            m_redraw();
        }, Qt::QueuedConnection);
    }

private:
    QObject *m_owner;
    std::function<void()> m_redraw;
    bool m_pending = false;
};
