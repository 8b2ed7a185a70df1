/*
 * Builds the nested widgets of a scrolling page and returns pointers to the parts the caller
 * fills. Qt's parent chain owns them, so the returned struct can be copied or dropped.
 */
#include "gui/kit/scrolling_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

ScrollingPage scrollingPage(QWidget *page, int spacing, int maximumWidth)
{
    ScrollingPage frame;
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    frame.scroll = new QScrollArea(page);
    frame.scroll->setWidgetResizable(true);
    frame.scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frame.scroll);

    auto *surface = new QWidget(frame.scroll);
    auto *row = new QHBoxLayout(surface);
    row->setContentsMargins(24, 24, 24, 24);
    frame.column = new QWidget(surface);
    frame.layout = new QVBoxLayout(frame.column);
    frame.layout->setContentsMargins(0, 0, 0, 0);
    frame.layout->setSpacing(spacing);
    if (maximumWidth < QWIDGETSIZE_MAX) {
        frame.column->setMaximumWidth(maximumWidth);
        row->addStretch(1);
        // At 100 to 1 the column takes nearly all the width up to its maximum; the equal stretches
        // then share the rest, about 200 pixels on each side of a 600-pixel column in 1000.
        row->addWidget(frame.column, 100);
        row->addStretch(1);
    } else {
        row->addWidget(frame.column);
    }
    frame.scroll->setWidget(surface);
    return frame;
}
