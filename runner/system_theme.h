#pragma once

class QWidget;

// Brings the window's frame in line with the desktop's light or dark preference. On Linux the
// preference comes from the XDG settings portal (or the palette's lightness when no portal
// answers), and X11 window managers are told through the _GTK_THEME_VARIANT property.
// When the preference changes while the program runs, the frame follows.
namespace SystemTheme {

void applyTo(QWidget *window);
// Whether a colour with this lightness (0-255) counts as a dark desktop.
bool isDarkLightness(int lightness);

}  // namespace SystemTheme
