/*
 * Shows a centred start-up label until the host moves on.
 */
#include "core/root_view.h"

#include <QLabel>
#include <QVBoxLayout>

RootView::RootView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RootView"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("TAVOLY POS is starting…"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

void RootView::markReady()
{
    if (m_ready)
        return;
    // Set before the signal, so a slot that asks isReady or reads the property already sees true.
    m_ready = true;
    setProperty("firstFrameReady", true);
    Q_EMIT firstFrameReady();
}
