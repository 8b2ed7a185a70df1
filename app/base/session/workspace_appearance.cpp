/*
 * Keeps the display mode and the accent colour in memory and tells listeners through changed().
 * The mode travels to and from the secure store as a short name, by way of modeName and
 * modeFromName, while the accent is parsed anew from each presentation. brightnessFor reduces a
 * mode to light or dark.
 */
#include "base/session/workspace_appearance.h"

#include <QRegularExpression>

#include "base/platform/platform.h"
#include "base/platform/secure_store.h"

WorkspaceAppearance::WorkspaceAppearance(QObject *parent) : QObject(parent) {}

QString WorkspaceAppearance::modeName(DisplayMode mode)
{
    switch (mode) {
    case DisplayMode::Light:
        return QStringLiteral("light");
    case DisplayMode::Dark:
        return QStringLiteral("dark");
    case DisplayMode::System:
        break;
    }
    return QStringLiteral("system");
}

std::optional<DisplayMode> WorkspaceAppearance::modeFromName(const QString &name)
{
    // Searches through modeName itself, so the two directions cannot drift apart. A mode added to
    // the enum must be added to this list too, or its stored name reads as unknown.
    for (DisplayMode mode : {DisplayMode::System, DisplayMode::Light, DisplayMode::Dark}) {
        if (modeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

quint32 WorkspaceAppearance::accentFrom(const Json &presentation)
{
    // Anchored on the whole text: a plain "$" would also accept a trailing line break.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("#[0-9a-fA-F]{6}")));
    const Json &accent = json::at(presentation, "accent");
    if (!accent.is_string())
        return DefaultAccent;
    const QString text = json::toQString(accent.get_ref<const std::string &>());
    if (!form.match(text).hasMatch())
        return DefaultAccent;
    // The pattern has already ensured six hex digits after the "#", so the conversion cannot fail.
    // "#007E87" gives 0x007E87, and the OR makes it opaque: 0xFF007E87.
    return 0xFF000000u | text.mid(1).toUInt(nullptr, 16);
}

QCoro::Task<> WorkspaceAppearance::load()
{
    DisplayMode mode = DisplayMode::System;
    try {
        auto readTask = platform::secureStore().read(QString::fromLatin1(ModeKey));
        const std::optional<QString> stored = co_await std::move(readTask);
        if (stored)
            mode = modeFromName(*stored).value_or(DisplayMode::System);
    } catch (...) {
        // An unreadable store leaves the desktop's choice; there is nothing to tell the user.
    }
    m_mode = mode;
    Q_EMIT changed();
}

QCoro::Task<> WorkspaceAppearance::setMode(DisplayMode mode)
{
    m_mode = mode;
    Q_EMIT changed();
    try {
        auto writeTask = platform::secureStore().write(QString::fromLatin1(ModeKey), modeName(mode));
        co_await std::move(writeTask);
    } catch (...) {
        // The mode still applies for this run; the next start falls back to what was stored.
    }
}

void WorkspaceAppearance::usePresentation(const Json &presentation)
{
    // A presentation without a valid accent yields DefaultAccent here, so the colour of the
    // business shown before does not linger.
    const quint32 accent = accentFrom(presentation);
    if (accent == m_accent)
        return;
    m_accent = accent;
    Q_EMIT changed();
}

WorkspaceAppearance &workspaceAppearance()
{
    // Made on the first call and never deleted, so its destructor does not run among the static
    // ones at exit.
    static WorkspaceAppearance *instance = new WorkspaceAppearance;
    return *instance;
}

Brightness brightnessFor(DisplayMode mode, bool desktopPrefersDark)
{
    switch (mode) {
    case DisplayMode::Light:
        return Brightness::Light;
    case DisplayMode::Dark:
        return Brightness::Dark;
    case DisplayMode::System:
        break;
    }
    return desktopPrefersDark ? Brightness::Dark : Brightness::Light;
}
