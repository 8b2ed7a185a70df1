/*
 * Decides between dark and light from three sources in order: the override, the portal's value,
 * then the window colour. The constructor subscribes to portal changes and then asks for the
 * current value; both paths end in setPortalScheme(). The changed() signal carries no answer, so
 * listeners call prefersDark() again and may get the same result as before.
 */
#include "gui/kit/desktop_color_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

#include <qcoro/qcorosignal.h>

namespace {

const QString PortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString AppearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString ColorSchemeKey = QStringLiteral("color-scheme");

int windowLightness()
{
    return QGuiApplication::palette().color(QPalette::Window).lightness();
}

}  // namespace

DesktopColorScheme &DesktopColorScheme::instance()
{
    // Created on first use and never deleted, so no destructor runs during static teardown, when
    // the application object may be gone. The first call belongs after the application exists,
    // since the event filter is installed only then.
    static DesktopColorScheme *scheme = new DesktopColorScheme;
    return *scheme;
}

DesktopColorScheme::DesktopColorScheme()
{
    if (qApp)
        qApp->installEventFilter(this);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing comes before reading, so a change made while the read is under way is not
    // missed.
    bus.connect(PortalService, PortalPath, SettingsInterface, QStringLiteral("SettingChanged"),
                this, SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    readPortal();
}

bool DesktopColorScheme::isDark(std::optional<uint> portalScheme, int windowLightness)
{
    // An empty optional equals no number, so a portal that has not answered falls through to the
    // lightness. With lightness 40, a value of 2 gives light, while 0 or no value gives dark.
    if (portalScheme == 1u)
        return true;
    if (portalScheme == 2u)
        return false;
    // Lightness runs from 0 to 255, so 128 splits it in half.
    return windowLightness < 128;
}

bool DesktopColorScheme::prefersDark() const
{
    if (m_override)
        return *m_override;
    return isDark(m_portalScheme, windowLightness());
}

void DesktopColorScheme::setOverride(std::optional<bool> dark)
{
    m_override = dark;
    Q_EMIT changed();
}

bool DesktopColorScheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && !m_portalScheme)
        Q_EMIT changed();
    return QObject::eventFilter(watched, event);
}

void DesktopColorScheme::portalSettingChanged(const QString &group, const QString &key,
                                              const QDBusVariant &value)
{
    if (group == AppearanceGroup && key == ColorSchemeKey)
        setPortalScheme(value.variant().toUInt());
}

QCoro::Task<> DesktopColorScheme::readPortal()
{
    QDBusMessage read = QDBusMessage::createMethodCall(PortalService, PortalPath,
                                                       SettingsInterface, QStringLiteral("Read"));
    read << AppearanceGroup << ColorSchemeKey;
    // The watcher lives in the coroutine's frame and so survives the await. After 2000 ms without
    // an answer the call ends as an error.
    QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(read, 2000));
    auto answered = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_await std::move(answered);
    QDBusPendingReply<QDBusVariant> reply = watcher;
    if (reply.isError())
        co_return;  // no portal: the palette decides
    // Read answers the value wrapped in one more variant.
    QVariant value = reply.value().variant();
    // Unwraps the inner layer only if there is one, so a value wrapped once is read as well.
    if (value.canConvert<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    setPortalScheme(value.toUInt());
}

void DesktopColorScheme::setPortalScheme(uint scheme)
{
    // Repeated values are silent, but the first one notifies even when it is 0, because an empty
    // optional differs from it.
    if (m_portalScheme == scheme)
        return;
    m_portalScheme = scheme;
    Q_EMIT changed();
}
