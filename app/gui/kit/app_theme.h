#pragma once

#include <QColor>
#include <QFont>
#include <QMetaType>
#include <QPalette>
#include <QString>

#include "gui/kit/color_scheme.h"

// How the application looks, as a value: the colour scheme plus the colours and shapes of the
// few kinds of controls every page is built from. applyTheme (apply_theme.h) puts it on a
// widget tree as a palette and a style sheet; the values here are plain data so the rules that
// derive them are tested without widgets.
struct AppTheme {
    struct Card {
        QColor background;
        QColor border;
        int borderWidth = 1;
        QColor shadow;       // transparent when the card casts none
        int elevation = 0;   // blur of the shadow, in logical pixels
        int margin = 6;
        int radius = 16;
    };
    struct Input {
        QColor fill;
        QColor border;
        QColor focusBorder;
        int focusBorderWidth = 2;
        int radius = 12;
        int paddingHorizontal = 16;
        int paddingVertical = 18;
    };
    struct Button {
        int paddingHorizontal = 16;
        int paddingVertical = 8;
        int radius = 12;
        int minimumWidth = 0;
        int minimumHeight = 0;
        int textPixelSize = 0;      // 0: the page's font size
        QFont::Weight weight = QFont::Normal;
    };
    struct MessageBar {
        QColor background;
        QColor text;
        int radius = 12;
    };
    struct Table {
        QColor heading;
        QColor headingText;
    };

    Brightness brightness = Brightness::Light;
    ColorScheme scheme;
    QColor text;            // body and display text
    QColor pageBackground;
    QColor topBarBackground;
    QColor topBarForeground;
    QColor divider;
    Card card;
    Input input;
    Button filledButton;
    Button outlinedButton;
    MessageBar messageBar;
    Table table;

    // The palette that carries the theme into widgets without a style sheet rule.
    QPalette palette() const;
    // Rules for what a palette cannot carry: rounded and bordered inputs, filled and outlined
    // buttons, cards, dividers, table headings. Widgets opt into cards, dividers and button
    // variants with the properties named in ThemeRole.
    QString styleSheet() const;
};

Q_DECLARE_METATYPE(AppTheme)

// Dynamic properties that pick a style sheet rule for a widget.
namespace ThemeRole {
inline constexpr const char *Property = "tavolyRole";
inline constexpr const char *Card = "card";          // a QFrame drawn as a card
inline constexpr const char *Divider = "divider";    // a QFrame one pixel high
inline constexpr const char *TopBar = "topBar";
inline constexpr const char *ButtonVariant = "variant";  // on QPushButton: "outlined" or "text"
}  // namespace ThemeRole

// The workspace theme: the scheme derived from the accent, with the accent itself as primary.
AppTheme executiveTheme(const QColor &accent, Brightness brightness);

// A colour with its alpha multiplied by opacity (0..1).
QColor withOpacity(const QColor &color, double opacity);
