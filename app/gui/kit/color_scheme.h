#pragma once

#include <QColor>

#include "base/session/brightness.h"

// The colour roles a theme is built from, in the toolkit-neutral vocabulary of the current
// design generation (primary, containers, surfaces, outlines, inverse colours).
struct ColorScheme {
    Brightness brightness = Brightness::Light;

    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor outline, outlineVariant;
    QColor inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow;

    // A complete scheme of the given brightness whose every colour derives from the seed.
    //
    // Tonal palettes are laid out in CIE LCh: a palette keeps the seed's hue (the tertiary one
    // turns it by 60 degrees) at a fixed chroma, and a colour's tone is its lightness L* (0 is
    // black, 100 white), so tone differences give dependable contrast between a role and its
    // "on" colour. Where a hue cannot reach the chroma at a tone inside sRGB, the chroma is
    // reduced until it fits.
    static ColorScheme fromSeed(const QColor &seed, Brightness brightness);
};

namespace tonal {

// The colour of the given hue (degrees), chroma and tone in CIE LCh (D65), with the chroma
// reduced as far as needed to stay inside sRGB.
QColor color(double hue, double chroma, double tone);
// The CIE LCh coordinates of an sRGB colour: {lightness, chroma, hue in degrees}.
struct Lch {
    double lightness = 0;
    double chroma = 0;
    double hue = 0;
};
Lch lch(const QColor &color);

}  // namespace tonal
