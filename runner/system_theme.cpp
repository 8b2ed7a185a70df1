/*
 * Sets the light or dark variant of a window's frame and keeps it up to date. applyTo creates a
 * ThemeFollower owned by the window, which first sets the variant from the palette, then asks the
 * settings portal over D-Bus and listens for its change signal. Both answers pass through apply to
 * setFrameVariant, which writes the X11 property. Without a session bus or a portal answer, the
 * palette's choice stands.
 */
#include "system_theme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>
#define TAVOLY_HAVE_XCB 1
#endif

namespace SystemTheme {
namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

void setFrameVariant(QWidget *window, bool dark)
{
#ifdef TAVOLY_HAVE_XCB
    // Null on platforms other than X11, where there is no property to set.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb") || !x11->connection())
        return;
    xcb_connection_t *connection = x11->connection();
    const char *name = "_GTK_THEME_VARIANT";
    // The 0 asks the server to create the atom when it does not exist yet.
    auto cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    if (!reply)
        return;
    const char *value = dark ? "dark" : "light";
    // winId() creates the native window if needed, so the property can be set before the window is
    // shown.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        reply->atom, XCB_ATOM_STRING, 8, uint32_t(strlen(value)), value);
    // xcb buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(connection);
    // The caller owns an xcb reply and releases it with free.
    free(reply);
#else
    Q_UNUSED(window);
    Q_UNUSED(dark);
#endif
}

bool paletteIsDark()
{
    return isDarkLightness(QGuiApplication::palette().color(QPalette::Window).lightness());
}

// The portal answers 1 for "prefer dark", 2 for "prefer light" and 0 for no preference.
bool schemeIsDark(uint scheme)
{
    // Values other than 1 and 2 count as no preference and fall back on the palette.
    return scheme == 1 ? true : (scheme == 2 ? false : paletteIsDark());
}

// Reads the preference once and follows its changes for one window.
class ThemeFollower : public QObject {
    Q_OBJECT
public:
    explicit ThemeFollower(QWidget *window) : QObject(window), m_window(window)
    {
        // The portal answers later, so the palette gives the frame a variant in the meantime.
        setFrameVariant(window, paletteIsDark());
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        QDBusMessage read = QDBusMessage::createMethodCall(
            PortalService, PortalPath, SettingsInterface, QStringLiteral("Read"));
        read << AppearanceNamespace << ColorSchemeKey;
        // Asynchronous, so a slow portal does not hold up the window; the call ends in an error
        // after 2000 ms.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *call) {
                    call->deleteLater();
                    QDBusPendingReply<QDBusVariant> reply = *call;
                    if (reply.isError())
                        return;
                    // The value arrives wrapped once more in a variant.
                    QVariant value = reply.value().variant();
                    if (value.canConvert<QDBusVariant>())
                        value = value.value<QDBusVariant>().variant();
                    apply(value.toUInt());
                });
        // A D-Bus signal connection takes the slot by its text signature, so the string must match
        // settingChanged's parameter types.
        bus.connect(PortalService, PortalPath, SettingsInterface,
                    QStringLiteral("SettingChanged"), this,
                    SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

private Q_SLOTS:
    void settingChanged(const QString &ns, const QString &key, const QDBusVariant &value)
    {
        // The signal reports changes of other settings too, so namespace and key are both
        // compared.
        if (ns == AppearanceNamespace && key == ColorSchemeKey)
            apply(value.variant().toUInt());
    }

private:
    void apply(uint scheme)
    {
        if (m_window)
            setFrameVariant(m_window, schemeIsDark(scheme));
    }

    QPointer<QWidget> m_window;
};

}  // namespace

bool isDarkLightness(int lightness)
{
    // 127 is dark, 128 is light.
    return lightness < 128;
}

void applyTo(QWidget *window)
{
    // Each call adds another follower, so one call per window is enough; the follower is deleted
    // with its window.
    if (window)
        new ThemeFollower(window);
}

}  // namespace SystemTheme

#include "system_theme.moc"
