#pragma once

#include <QColor>
#include <QIcon>

// The back office's own pictures, glyphs of the application's icon font.
enum class RecordsIcon {
    Search,
    Clear,
    Add,
    Refresh,
    Chevron,
    Chosen,
    History,
    Calendar,
};

// The icon in one colour, sharp at any size; the disabled mode at 38 % opacity.
QIcon recordsIcon(RecordsIcon icon, const QColor &color);
