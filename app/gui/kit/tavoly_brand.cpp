/*
 * Fills an AppTheme by hand with the light brand look. A scheme derived from the teal seed
 * supplies the colour roles that are not set here; the others are overwritten, and the parts of
 * the theme then take the class constants or literal values. Nothing is shared between calls, so a
 * caller may change its copy.
 */
#include "gui/kit/tavoly_brand.h"

AppTheme TavolyBrand::theme()
{
    const QColor navy = QColor::fromRgba(Navy);

    // The seed has to come first, as building the scheme later would undo the single roles
    // assigned below.
    ColorScheme scheme = ColorScheme::fromSeed(QColor::fromRgba(Teal), Brightness::Light);
    // SegmentedSwitch draws its icons in this colour on the outlined face and in onPrimary on the
    // filled one.
    scheme.primary = QColor::fromRgba(DeepTeal);
    scheme.onPrimary = Qt::white;
    scheme.secondary = navy;
    scheme.tertiary = QColor::fromRgba(Amber);
    scheme.surface = Qt::white;
    scheme.onSurface = navy;
    scheme.outline = QColor::fromRgba(0xFFBCCDD8);

    AppTheme theme;
    theme.brightness = Brightness::Light;
    theme.scheme = scheme;
    theme.text = navy;
    theme.pageBackground = QColor::fromRgba(Mist);
    theme.topBarBackground = Qt::white;
    theme.topBarForeground = navy;

    theme.card.background = Qt::white;
    theme.card.border = QColor::fromRgba(BorderGrey);
    // The leading byte is the alpha: 0x18 is 24 of 255, so this is Navy at about 9 percent
    // opacity.
    theme.card.shadow = QColor::fromRgba(0x18102A43);
    theme.card.elevation = 1;
    theme.card.margin = 6;
    theme.card.radius = 16;

    theme.input.fill = QColor::fromRgba(Mist);
    theme.input.border = QColor::fromRgba(0xFFD7E2EA);
    theme.input.focusBorder = QColor::fromRgba(Teal);
    theme.input.focusBorderWidth = 2;
    theme.input.radius = 12;
    theme.input.paddingHorizontal = 16;
    theme.input.paddingVertical = 18;

    theme.filledButton.paddingHorizontal = 24;
    theme.filledButton.paddingVertical = 18;
    theme.filledButton.radius = 12;
    theme.filledButton.textPixelSize = 15;
    theme.filledButton.weight = QFont::DemiBold;

    // Outlined buttons keep the filled buttons' corners so both read as one family.
    theme.outlinedButton.radius = 12;
    theme.outlinedButton.paddingHorizontal = 20;
    theme.outlinedButton.paddingVertical = 12;
    theme.outlinedButton.weight = QFont::Medium;

    theme.messageBar.background = navy;
    theme.messageBar.text = Qt::white;
    theme.messageBar.radius = 12;

    theme.table.heading = QColor::fromRgba(Mint);
    theme.table.headingText = navy;
    theme.divider = QColor::fromRgba(BorderGrey);
    return theme;
}
