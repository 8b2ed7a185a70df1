/*
 * Derives a complete AppTheme value from an accent colour and a brightness, then expresses it in
 * the two forms Qt widgets take. executiveTheme fills in colours and shapes; palette() maps the
 * colours to QPalette roles, while styleSheet() writes the borders, radii, padding and button
 * states as rules. Both are computed from the struct's fields on each call, so a changed field
 * shows up in the next palette or sheet. Nothing here touches a widget or keeps state between
 * calls.
 */
#include "gui/kit/app_theme.h"

#include <QStringList>

QColor withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    // Multiplying keeps translucency the colour already has: alpha 0.5 with opacity 0.4 ends at
    // 0.2, not 0.4.
    result.setAlphaF(float(color.alphaF() * opacity));
    return result;
}

AppTheme executiveTheme(const QColor &accent, Brightness brightness)
{
    const bool dark = brightness == Brightness::Dark;

    // The scheme S every step below reads from; the theme's own scheme differs only in its
    // primary, so focus rings and table headings follow the derived primary, not the accent.
    ColorScheme seeded = ColorScheme::fromSeed(accent, brightness);
    // Overridden before the scheme is copied into the theme, so the theme's scheme and every
    // colour taken from the seeded one agree on the surface. After the copy, the palette would
    // still use the generated surface.
    seeded.surface = dark ? QColor(0xFF17283A) : QColor(Qt::white);
    seeded.onSurface = dark ? QColor(0xFFE9F0F8) : QColor(0xFF102A43);

    AppTheme theme;
    theme.brightness = brightness;
    theme.scheme = seeded;
    theme.scheme.primary = QColor::fromRgba(accent.rgba());
    theme.scheme.onPrimary = Qt::white;

    theme.text = seeded.onSurface;
    theme.pageBackground = dark ? QColor(0xFF0D1928) : QColor(0xFFF2F5FA);
    theme.topBarBackground = seeded.surface;
    theme.topBarForeground = seeded.onSurface;

    theme.card.background = seeded.surface;
    theme.card.border = withOpacity(seeded.outlineVariant, 0.65);
    theme.card.shadow = Qt::transparent;
    theme.card.elevation = 0;
    theme.card.margin = 6;
    theme.card.radius = 20;

    theme.input.fill = dark ? QColor(0xFF112032) : QColor(0xFFF5F7FB);
    theme.input.border = seeded.outlineVariant;
    theme.input.focusBorder = seeded.primary;
    theme.input.focusBorderWidth = 2;
    theme.input.radius = 14;
    theme.input.paddingHorizontal = 16;
    theme.input.paddingVertical = 17;

    theme.filledButton.minimumWidth = 48;
    theme.filledButton.minimumHeight = 48;
    theme.filledButton.paddingHorizontal = 22;
    theme.filledButton.paddingVertical = 16;
    theme.filledButton.radius = 14;
    theme.filledButton.weight = QFont::Bold;

    theme.outlinedButton.minimumWidth = 48;
    // The outlined rule also draws a 1px border, which lies outside min-height and padding.
    // Content 22 + padding 24 + border 2 makes 48, the height of the borderless filled button (16
    // + 32), so the two line up side by side.
    theme.outlinedButton.minimumHeight = 46;
    theme.outlinedButton.radius = 14;
    theme.outlinedButton.paddingHorizontal = 20;
    theme.outlinedButton.paddingVertical = 12;
    theme.outlinedButton.weight = QFont::Medium;

    theme.divider = withOpacity(seeded.outlineVariant, 0.70);

    // An unset role is an invalid QColor, so the heading tint falls back to the primary colour.
    const QColor container = seeded.primaryContainer.isValid() ? seeded.primaryContainer
                                                               : seeded.primary;
    theme.table.heading = withOpacity(container, 0.40);
    theme.table.headingText = seeded.onSurface;

    // Background and text fall back separately. With both inverse roles unset the bar becomes the
    // page pair swapped: onSurface behind, surface as text.
    theme.messageBar.background = seeded.inverseSurface.isValid() ? seeded.inverseSurface
                                                                  : seeded.onSurface;
    theme.messageBar.text = seeded.onInverseSurface.isValid() ? seeded.onInverseSurface
                                                              : seeded.surface;
    theme.messageBar.radius = 14;
    return theme;
}

QPalette AppTheme::palette() const
{
    QPalette p;
    const QColor disabledText = withOpacity(text, 0.38);
    // Writes all three colour groups, including Disabled. The disabled colours at the end of this
    // method therefore have to be set after these calls, or they would be overwritten.
    auto setBoth = [&p](QPalette::ColorRole role, const QColor &color) {
        p.setColor(QPalette::Active, role, color);
        p.setColor(QPalette::Inactive, role, color);
        p.setColor(QPalette::Disabled, role, color);
    };
    setBoth(QPalette::Window, pageBackground);
    setBoth(QPalette::WindowText, text);
    setBoth(QPalette::Base, scheme.surface);
    setBoth(QPalette::AlternateBase, input.fill);
    setBoth(QPalette::Text, text);
    setBoth(QPalette::PlaceholderText, scheme.onSurfaceVariant);
    setBoth(QPalette::Button, scheme.surface);
    setBoth(QPalette::ButtonText, text);
    setBoth(QPalette::BrightText, scheme.onPrimary);
    setBoth(QPalette::Highlight, scheme.primary);
    setBoth(QPalette::HighlightedText, scheme.onPrimary);
    setBoth(QPalette::Link, scheme.primary);
    setBoth(QPalette::LinkVisited, scheme.primary);
    setBoth(QPalette::ToolTipBase, messageBar.background);
    setBoth(QPalette::ToolTipText, messageBar.text);
    // On a pure white surface lighter(110) stays white, so there Light equals Button and only the
    // darker bevel roles stand out.
    setBoth(QPalette::Light, scheme.surface.lighter(110));
    setBoth(QPalette::Midlight, scheme.outlineVariant);
    setBoth(QPalette::Mid, scheme.outline);
    setBoth(QPalette::Dark, scheme.outline.darker(130));
    setBoth(QPalette::Shadow, scheme.shadow);
    // Only the text roles fade when disabled; backgrounds keep the colour they have in the active
    // state.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Highlight, withOpacity(text, 0.12));
    return p;
}

namespace {

// The alpha goes out as an integer from 0 to 255, the form Qt style sheets accept beside red,
// green and blue: an opaque colour at opacity 0.38 is written with 97.
QString css(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString px(int value)
{
    return QString::number(value) + QStringLiteral("px");
}

// minimumHeight includes the padding, so the padding is taken off again: 48 with 16 above and
// below leaves min-height 16px. Padding larger than the minimum gives 0 instead of a negative
// length. minimumWidth is written unreduced, so the horizontal padding adds to it: a filled button
// is at least 48 + 2 * 22 = 92px wide.
QString buttonBox(const AppTheme::Button &button)
{
    // Every property is written, so a theme applied inside another never inherits the outer
    // theme's button sizes.
    QString rules = QStringLiteral("border-radius: %1; padding: %2 %3;")
                        .arg(px(button.radius), px(button.paddingVertical),
                             px(button.paddingHorizontal));
    // min-height counts the content only; the padding comes on top of it.
    const int content = qMax(0, button.minimumHeight - 2 * button.paddingVertical);
    rules += QStringLiteral(" min-width: %1; min-height: %2;")
                 .arg(px(button.minimumWidth), px(content));
    if (button.textPixelSize > 0)
        rules += QStringLiteral(" font-size: %1;").arg(px(button.textPixelSize));
    // Qt 6 font weights use the CSS scale, so Bold is written as 700 and Medium as 500.
    rules += QStringLiteral(" font-weight: %1;").arg(int(button.weight));
    return rules;
}

}  // namespace

// The order of the rules matters. Qt lets the more specific selector win and, between equals, the
// later one, so general rules come first and states and variants follow.
QString AppTheme::styleSheet() const
{
    const QString role = QString::fromLatin1(ThemeRole::Property);
    const QString variant = QString::fromLatin1(ThemeRole::ButtonVariant);
    const int focusInset = input.focusBorderWidth - 1;  // keeps the text still on focus
    QStringList rules;

    // Widgets created after the theme was applied (a page opened later) take their text colour
    // from here: under a style sheet, a palette set on an ancestor does not reach them.
    rules << QStringLiteral("QWidget { color: %1; }").arg(css(text));
    rules << QStringLiteral(
                 "QLineEdit, QTextEdit, QPlainTextEdit { background-color: %1; color: %2;"
                 " border: 1px solid %3; border-radius: %4; padding: %5 %6;"
                 " selection-background-color: %7; selection-color: %8; }")
                 .arg(css(input.fill), css(text), css(input.border), px(input.radius),
                      px(input.paddingVertical), px(input.paddingHorizontal),
                      css(scheme.primary), css(scheme.onPrimary));
    // Border plus padding has to be equal in both states. With the executive theme that is 1 + 17
    // = 2 + 16 vertically and 1 + 16 = 2 + 15 horizontally, so neither the text nor the field's
    // size jumps.
    rules << QStringLiteral(
                 "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus { border: %1 solid %2;"
                 " padding: %3 %4; }")
                 .arg(px(input.focusBorderWidth), css(input.focusBorder),
                      px(input.paddingVertical - focusInset),
                      px(input.paddingHorizontal - focusInset));
    rules << QStringLiteral(
                 "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled { color: %1; }")
                 .arg(css(withOpacity(text, 0.38)));

    rules << QStringLiteral("QPushButton { background-color: %1; color: %2; border: none; %3 }")
                 .arg(css(scheme.primary), css(scheme.onPrimary), buttonBox(filledButton));
    rules << QStringLiteral("QPushButton:hover { background-color: %1; }")
                 .arg(css(scheme.primary.lighter(112)));
    // A pressed button is usually hovered too and both selectors weigh the same, so this rule has
    // to follow the hover rule to show.
    rules << QStringLiteral("QPushButton:pressed { background-color: %1; }")
                 .arg(css(scheme.primary.darker(115)));
    rules << QStringLiteral("QPushButton:disabled { background-color: %1; color: %2; }")
                 .arg(css(withOpacity(text, 0.12)), css(withOpacity(text, 0.38)));
    // An attribute selector weighs as much as a pseudo-state, so this rule must come after the
    // plain hover, pressed and disabled rules. Placed earlier, a hovered outlined button would
    // turn into a filled one.
    rules << QStringLiteral(
                 "QPushButton[%1=\"outlined\"] { background-color: transparent; color: %2;"
                 " border: 1px solid %3; %4 }")
                 .arg(variant, css(scheme.primary), css(scheme.outline), buttonBox(outlinedButton));
    // The plain QPushButton rule still applies to whatever is not named here, such as radius and
    // font weight. The minimum sizes are reset to 0px for that reason; otherwise a text button
    // would keep the filled button's minimum size.
    rules << QStringLiteral(
                 "QPushButton[%1=\"text\"] { background-color: transparent; color: %2;"
                 " border: none; padding: 8px 12px; min-width: 0px; min-height: 0px; }")
                 .arg(variant, css(scheme.primary));
    rules << QStringLiteral(
                 "QPushButton[%1=\"outlined\"]:hover, QPushButton[%1=\"text\"]:hover"
                 " { background-color: %2; }")
                 .arg(variant, css(withOpacity(scheme.primary, 0.08)));
    // Needed because the variant rules set the primary text colour and outrank the plain disabled
    // rule; without it a disabled variant would look active.
    rules << QStringLiteral(
                 "QPushButton[%1=\"outlined\"]:disabled, QPushButton[%1=\"text\"]:disabled"
                 " { background-color: transparent; color: %2; }")
                 .arg(variant, css(withOpacity(text, 0.38)));

    rules << QStringLiteral(
                 "QHeaderView::section { background-color: %1; color: %2; font-weight: bold;"
                 " border: none; border-bottom: 1px solid %3; padding: 8px 12px; }")
                 .arg(css(table.heading), css(table.headingText), css(divider));

    // The margin lies outside the border, so the visible card is inset from the widget's own
    // rectangle by that many pixels on each side.
    rules << QStringLiteral(
                 "QFrame[%1=\"%2\"] { background-color: %3; border: %4 solid %5;"
                 " border-radius: %6; margin: %7; }")
                 .arg(role, QString::fromLatin1(ThemeRole::Card), css(card.background),
                      px(card.borderWidth), css(card.border), px(card.radius), px(card.margin));
    // Card and divider are values of the same property, so a frame can hold only one of these
    // roles at a time. Equal minimum and maximum heights pin the line to one pixel.
    rules << QStringLiteral(
                 "QFrame[%1=\"%2\"] { background-color: %3; border: none; min-height: 1px;"
                 " max-height: 1px; }")
                 .arg(role, QString::fromLatin1(ThemeRole::Divider), css(divider));
    rules << QStringLiteral("QWidget[%1=\"%2\"] { background-color: %3; color: %4; }")
                 .arg(role, QString::fromLatin1(ThemeRole::TopBar), css(topBarBackground),
                      css(topBarForeground));
    rules << QStringLiteral(
                 "QToolTip { background-color: %1; color: %2; border: none; padding: 6px 8px; }")
                 .arg(css(messageBar.background), css(messageBar.text));
    return rules.join(QLatin1Char('\n'));
}
