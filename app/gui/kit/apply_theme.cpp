/*
 * Puts a theme on a widget tree and lets descendants read it back. applyTheme stores the theme as
 * a dynamic property beside the palette and style sheet, and themeOf climbs the parents until it
 * meets that property. followWorkspaceTheme rebuilds the theme whenever the shared appearance or
 * the desktop preference signals a change.
 */
#include "gui/kit/apply_theme.h"

#include <QCoreApplication>
#include <QStyle>
#include <QVariant>
#include <QWidget>

#include "gui/kit/desktop_color_scheme.h"
#include "base/session/workspace_appearance.h"

namespace {

constexpr const char *ThemeProperty = "tavolyTheme";

}  // namespace

void applyTheme(QWidget *widget, const AppTheme &theme)
{
    if (!widget)
        return;
    // Without this, widgets under a style sheet stop inheriting their parent's palette and a
    // second theme would never reach them.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    // Stored first, because setting the palette and sheet sends change events, and a handler that
    // calls themeOf should already get the new theme.
    widget->setProperty(ThemeProperty, QVariant::fromValue(theme));
    widget->setPalette(theme.palette());
    widget->setAutoFillBackground(true);
    widget->setStyleSheet(theme.styleSheet());
}

AppTheme themeOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(ThemeProperty);
        // A widget without the property returns an invalid variant, so the climb continues and the
        // nearest theme wins.
        if (value.metaType() == QMetaType::fromType<AppTheme>())
            return value.value<AppTheme>();
    }
    return executiveTheme(QColor::fromRgba(WorkspaceAppearance::DefaultAccent), Brightness::Light);
}

AppTheme currentWorkspaceTheme()
{
    const WorkspaceAppearance &appearance = workspaceAppearance();
    const bool desktopDark = DesktopColorScheme::instance().prefersDark();
    return executiveTheme(QColor::fromRgba(appearance.accent()),
                          brightnessFor(appearance.mode(), desktopDark));
}

void followWorkspaceTheme(QWidget *widget)
{
    if (!widget)
        return;
    auto reapply = [widget] { applyTheme(widget, currentWorkspaceTheme()); };
    reapply();
    // With the widget as context object, Qt drops both connections when it is destroyed, so the
    // captured pointer is not used afterwards.
    QObject::connect(&workspaceAppearance(), &WorkspaceAppearance::changed, widget, reapply);
    QObject::connect(
        &DesktopColorScheme::instance(), &DesktopColorScheme::changed, widget, reapply);
}

void setThemeRole(QWidget *widget, const char *role)
{
    widget->setProperty(ThemeRole::Property, QString::fromLatin1(role));
    // Property selectors are matched when the widget is polished; re-polish for a late change.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}
