#pragma once

#include <QWidget>

class QScrollArea;
class QVBoxLayout;

// The frame of a page whose content scrolls: a frameless, resizable scroll area filling the page,
// holding one column of content inside 24-pixel margins. A column given a maximum width is
// centred; otherwise it takes the whole width. The page fills the column's layout.
struct ScrollingPage {
    QScrollArea *scroll = nullptr;
    QWidget *column = nullptr;
    QVBoxLayout *layout = nullptr;
};

ScrollingPage scrollingPage(QWidget *page, int spacing, int maximumWidth = QWIDGETSIZE_MAX);
