/*
 * Derives a theme's colours from one seed by way of CIE LCh. The seed is taken apart into
 * lightness, chroma and hue; its hue feeds all palettes but the error one, its chroma only the
 * primary one, and its lightness is not used. Each role then asks a palette for a tone, and the
 * conversion back to sRGB lowers the chroma where the wanted colour does not fit.
 */
#include "gui/kit/color_scheme.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tonal {
namespace {

// D65 white point.
constexpr double WhiteX = 0.95047;
constexpr double WhiteY = 1.0;
constexpr double WhiteZ = 1.08883;

double linearise(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double delinearise(double channel)
{
    // Negative values, which out-of-gamut colours produce, take the straight branch, so pow never
    // sees them and the sign survives for inGamut to reject.
    return channel <= 0.0031308 ? channel * 12.92 : 1.055 * std::pow(channel, 1.0 / 2.4) - 0.055;
}

double labF(double t)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    // The straight piece avoids the endless slope of the cube root at 0; both pieces meet at t = e
    // with the value 6/29.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double labFInverse(double f)
{
    constexpr double e = 216.0 / 24389.0;
    constexpr double k = 24389.0 / 27.0;
    const double cube = f * f * f;
    // The cube exceeds e exactly when f exceeds 6/29, so this picks the same branch that labF
    // took.
    return cube > e ? cube : (116.0 * f - 16.0) / k;
}

struct Rgb {
    double r, g, b;
    bool inGamut() const
    {
        // Rounding in the conversion can push a colour on the edge slightly past 0 or 1; it still
        // counts as fitting.
        constexpr double slack = 1e-7;
        return r >= -slack && r <= 1 + slack && g >= -slack && g <= 1 + slack && b >= -slack
            && b <= 1 + slack;
    }
};

// Hue is the angle and chroma the radius in the a/b plane. With chroma 0 the three f values are
// equal, which gives a grey. The channels are returned unclamped, because the search in color
// needs to see whether they fit.
Rgb rgbFromLch(double lightness, double chroma, double hue)
{
    const double radians = hue * std::numbers::pi / 180.0;
    const double a = chroma * std::cos(radians);
    const double b = chroma * std::sin(radians);
    const double fy = (lightness + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double x = WhiteX * labFInverse(fx);
    const double y = WhiteY * labFInverse(fy);
    const double z = WhiteZ * labFInverse(fz);
    const double rl = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
    const double gl = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
    const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
    return {delinearise(rl), delinearise(gl), delinearise(bl)};
}

QColor toQColor(const Rgb &rgb)
{
    auto channel = [](double value) { return std::clamp(int(std::lround(value * 255.0)), 0, 255); };
    return QColor(channel(rgb.r), channel(rgb.g), channel(rgb.b));
}

}  // namespace

QColor color(double hue, double chroma, double tone)
{
    // At both ends of the tone scale hue and chroma no longer matter, so a role with tone 100 is
    // exactly white.
    if (tone <= 0)
        return QColor(0, 0, 0);
    if (tone >= 100)
        return QColor(255, 255, 255);
    const Rgb wanted = rgbFromLch(tone, chroma, hue);
    if (wanted.inGamut())
        return toQColor(wanted);
    Rgb best = rgbFromLch(tone, 0, hue);  // a grey always fits
    // The largest chroma that stays inside sRGB, to a hundredth.
    double low = 0, high = chroma;
    // Halves the range between a chroma that fits (low, whose colour is in best) and one that does
    // not (high). From a chroma of 84 it takes 14 rounds to get below 0.01.
    while (high - low > 0.01) {
        const double middle = (low + high) / 2;
        const Rgb candidate = rgbFromLch(tone, middle, hue);
        if (candidate.inGamut()) {
            low = middle;
            best = candidate;
        } else {
            high = middle;
        }
    }
    return toQColor(best);
}

Lch lch(const QColor &color)
{
    const double r = linearise(color.redF());
    const double g = linearise(color.greenF());
    const double b = linearise(color.blueF());
    // Dividing by the white point brings white to 1 on each axis, hence lightness 100 and chroma
    // 0.
    const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / WhiteX;
    const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / WhiteY;
    const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / WhiteZ;
    const double fx = labF(x), fy = labF(y), fz = labF(z);
    const double lightness = 116.0 * fy - 16.0;
    const double a = 500.0 * (fx - fy);
    const double bb = 200.0 * (fy - fz);
    double hue = std::atan2(bb, a) * 180.0 / std::numbers::pi;
    // atan2 answers -180 to 180 degrees; -90 becomes 270.
    if (hue < 0)
        hue += 360.0;
    return {lightness, std::hypot(a, bb), hue};
}

}  // namespace tonal

namespace {

struct Palette {
    double hue;
    double chroma;
    QColor tone(double t) const { return tonal::color(hue, chroma, t); }
};

}  // namespace

ColorScheme ColorScheme::fromSeed(const QColor &seed, Brightness brightness)
{
    const tonal::Lch source = tonal::lch(seed);
    // The primary palette keeps some colour even for a greyish seed; the others are quieter.
    const Palette primary{source.hue, std::max(source.chroma, 48.0)};
    const Palette secondary{source.hue, 16.0};
    // The remainder keeps the turned hue within the circle: 330 + 60 gives 30.
    const Palette tertiary{std::fmod(source.hue + 60.0, 360.0), 24.0};
    const Palette neutral{source.hue, 4.0};
    const Palette neutralVariant{source.hue, 8.0};
    // Fixed values, so errors stay the same red whatever the seed is.
    const Palette error{25.0, 84.0};

    // Tones of each role: {light, dark}.
    const bool light = brightness == Brightness::Light;
    auto pick = [light](const Palette &palette, double lightTone, double darkTone) {
        return palette.tone(light ? lightTone : darkTone);
    };

    ColorScheme s;
    s.brightness = brightness;
    // A role and its "on" colour lie at least 60 tones apart: 40 against 100 in light, 80 against
    // 20 in dark. Moving one tone means checking its partner.
    s.primary = pick(primary, 40, 80);
    s.onPrimary = pick(primary, 100, 20);
    s.primaryContainer = pick(primary, 90, 30);
    s.onPrimaryContainer = pick(primary, 10, 90);
    s.secondary = pick(secondary, 40, 80);
    s.onSecondary = pick(secondary, 100, 20);
    s.secondaryContainer = pick(secondary, 90, 30);
    s.onSecondaryContainer = pick(secondary, 10, 90);
    s.tertiary = pick(tertiary, 40, 80);
    s.onTertiary = pick(tertiary, 100, 20);
    s.tertiaryContainer = pick(tertiary, 90, 30);
    s.onTertiaryContainer = pick(tertiary, 10, 90);
    s.error = pick(error, 40, 80);
    s.onError = pick(error, 100, 20);
    s.errorContainer = pick(error, 90, 30);
    s.onErrorContainer = pick(error, 10, 90);
    s.surface = pick(neutral, 99, 10);
    s.onSurface = pick(neutral, 10, 90);
    s.surfaceVariant = pick(neutralVariant, 90, 30);
    s.onSurfaceVariant = pick(neutralVariant, 30, 80);
    s.outline = pick(neutralVariant, 50, 60);
    s.outlineVariant = pick(neutralVariant, 80, 30);
    s.inverseSurface = pick(neutral, 20, 90);
    s.onInverseSurface = pick(neutral, 95, 20);
    // The primary tones swapped between light and dark, because this colour sits on the inverse
    // surface.
    s.inversePrimary = pick(primary, 80, 40);
    s.shadow = QColor(0, 0, 0);
    return s;
}
