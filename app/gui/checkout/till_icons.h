#pragma once

#include <QColor>
#include <QIcon>

// The till's own pictures, glyphs of the same icon font as the rest of the application.
enum class TillIcon {
    Search,
    Edit,
    Close,
    AssignStaff,
    Browse,
    Cart,
    AddToCart,
    Complete,
    Back,
    OpenShift,
    Containers,
    Scan,
    CustomerDisplay,
    HoldCart,
    ResumeCart,
};

// The icon in one colour, drawn sharp at any size; the disabled mode at 38 % opacity.
QIcon tillIcon(TillIcon icon, const QColor &color);
