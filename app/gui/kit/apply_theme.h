#pragma once

#include "gui/kit/app_theme.h"

class QWidget;

// Puts a theme on a widget and everything inside it: palette, page background and style
// sheet. Calling it again with another theme restyles the tree in place, so the display mode
// and the accent change live.
void applyTheme(QWidget *widget, const AppTheme &theme);

// The theme applied to the widget or its nearest ancestor; the light workspace theme in the
// default accent when none was applied. Widgets that paint themselves read their colours here.
AppTheme themeOf(const QWidget *widget);

// Keeps the workspace theme on a widget: applies it now and again whenever the display mode,
// the accent or, in the system mode, the desktop's preference changes. The sign-in view sits
// inside with the brand theme applied to it directly, which this never overrides.
void followWorkspaceTheme(QWidget *widget);

// The workspace theme for the current appearance and desktop.
AppTheme currentWorkspaceTheme();

// Marks a widget for one of the ThemeRole rules ("card", "divider", "topBar").
void setThemeRole(QWidget *widget, const char *role);
