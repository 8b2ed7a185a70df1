#pragma once

#include <QColor>
#include <QIcon>

// The pictures of the desks' buttons, glyphs of the application's icon font.
enum class DeskIcon {
    Add,
    Refresh,
    Calendar,
    Clipboard,
    Pdf,
    Till,
    Receipt,
    Search,
    Table,
    ReceiptList,
    Menu,
    Factory,
    Back,
};

// The icon in one colour, sharp at any size; the disabled mode at 38 % opacity.
QIcon deskIcon(DeskIcon icon, const QColor &color);
