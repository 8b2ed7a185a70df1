#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/session/brightness.h"
#include "base/util/json.h"

enum class DisplayMode { System, Light, Dark };

// The two settings that decide how the workspace looks: the display mode, kept in the
// computer user's secure store whoever signs in, and the accent colour of the chosen business,
// which comes with the business's presentation and is never stored on the device.
class WorkspaceAppearance : public QObject {
    Q_OBJECT
public:
    // Colours are 0xAARRGGBB values, the same as QRgb, so that no widget-free code needs Qt Gui.
    static constexpr quint32 DefaultAccent = 0xFF007E87;
    static constexpr const char *ModeKey = "tavoly-display-mode";

    explicit WorkspaceAppearance(QObject *parent = nullptr);

    DisplayMode mode() const { return m_mode; }
    quint32 accent() const { return m_accent; }

    // Reads the stored display mode; never fails (an unreadable or unknown value gives System)
    // and notifies whatever it found.
    QCoro::Task<> load();
    // Applies the mode and notifies at once, then stores it; a failed write is ignored and the
    // mode holds for this run. Completes when the write has finished or failed.
    QCoro::Task<> setMode(DisplayMode mode);
    // Takes the accent from a presentation map ("accent": "#RRGGBB"); anything else, also
    // nothing at all, gives the default accent. Notifies only when the colour changes.
    void usePresentation(const Json &presentation);

    // The stored name of a mode, and the mode a stored text names (exact match only).
    static QString modeName(DisplayMode mode);
    static std::optional<DisplayMode> modeFromName(const QString &name);
    // The accent a presentation gives.
    static quint32 accentFrom(const Json &presentation);

Q_SIGNALS:
    void changed();

private:
    DisplayMode m_mode = DisplayMode::System;
    quint32 m_accent = DefaultAccent;
};

// The application's one appearance state, made on first use.
WorkspaceAppearance &workspaceAppearance();

// The brightness a display mode gives; System follows the desktop.
Brightness brightnessFor(DisplayMode mode, bool desktopPrefersDark);
