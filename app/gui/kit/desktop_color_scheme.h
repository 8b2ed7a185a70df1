#pragma once

#include <QDBusVariant>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <optional>

// Whether the desktop prefers a dark look, for the "system" display mode. On Linux the XDG
// settings portal answers when it runs; otherwise the lightness of the desktop's window colour
// decides. Tests set an override instead.
class DesktopColorScheme : public QObject {
    Q_OBJECT
public:
    static DesktopColorScheme &instance();

    bool prefersDark() const;

    // For tests: a fixed answer (nothing returns to the desktop's). Notifies.
    void setOverride(std::optional<bool> dark);

    // The portal's color-scheme value: 1 prefers dark, 2 prefers light, anything else has no
    // preference and leaves the palette to decide.
    static bool isDark(std::optional<uint> portalScheme, int windowLightness);

Q_SIGNALS:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void portalSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    DesktopColorScheme();
    QCoro::Task<> readPortal();
    void setPortalScheme(uint scheme);

    std::optional<uint> m_portalScheme;
    std::optional<bool> m_override;
};
