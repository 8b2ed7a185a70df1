/*
 * Checks how WorkspaceAppearance settles on an accent colour and a display mode, and when it
 * announces a change. The accent comes from a presentation in JSON and falls back to the default
 * for anything but a hash and six hexadecimal digits. The mode goes to and from the secure store
 * that each test finds through the installed platform registry, and a store that fails, answers
 * late or is absent must not stop the mode from being applied. The last test joins mode, desktop
 * preference and window lightness into the brightness to show.
 */
#include <QSignalSpy>
#include <QTest>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>

#include "base/util/api_shared_call.h"
#include "gui/kit/desktop_color_scheme.h"
#include "base/session/workspace_appearance.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"

namespace {

constexpr QRgb Default = WorkspaceAppearance::DefaultAccent;
const QString ModeKey = QString::fromLatin1(WorkspaceAppearance::ModeKey);

// A store whose writes wait for release() and then fail, like a keychain that answers late.
class LateFailingStore : public MemorySecureStore {
public:
    // A signal of our own: Qt's signals that carry QPrivateSignal are delivered to QCoro's
    // waiter through a null reference, which the sanitizer run reports.
    ApiSharedCallSignal gate;
    // Set before the wait, so a test can tell a write that is under way from one that was never
    // asked for.
    bool writeStarted = false;

    // Ignores key and value and ends by throwing, so nothing is stored. The coroutine stays
    // suspended at the gate until release() emits the signal.
    QCoro::Task<> write(QString, QString) override
    {
        writeStarted = true;
        co_await qCoro(&gate, &ApiSharedCallSignal::finished);
        throw SecureStoreError(QStringLiteral("The keychain is locked."));
    }
    void release() { Q_EMIT gate.finished(); }
};

}  // namespace

class WorkspaceAppearanceTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Gives each test, and each data row, an empty store and a new registry. The registry gets a
    // bare pointer; the store stays owned by m_store.
    void init()
    {
        m_store = std::make_unique<MemorySecureStore>();
        m_registry = std::make_unique<PlatformRegistry>();
        m_registry->registerSecureStore(m_store.get());
        platform::install(m_registry.get());
    }
    // Uninstalls the registry before the next init() replaces the store and registry it was built
    // from, so the platform is not left with a pointer to a destroyed one.
    void cleanup() { platform::install(nullptr); }

    void accentFromPresentation_data()
    {
        QTest::addColumn<QString>("presentation");
        QTest::addColumn<QRgb>("accent");
        QTest::newRow("upper case") << R"({"accent": "#00A1B2"})" << QRgb(0xFF00A1B2);
        QTest::newRow("lower case") << R"({"accent": "#00a1b2"})" << QRgb(0xFF00A1B2);
        QTest::newRow("mixed case") << R"({"name": "x", "accent": "#aBcDeF"})" << QRgb(0xFFABCDEF);
        // All colour bits are zero here, so a reader that took zero for "no colour" would fail
        // this row.
        QTest::newRow("black is a colour") << R"({"accent": "#000000"})" << QRgb(0xFF000000);
        QTest::newRow("no hash") << R"({"accent": "00A1B2"})" << Default;
        QTest::newRow("eight digits") << R"({"accent": "#00A1B2FF"})" << Default;
        QTest::newRow("three digits") << R"({"accent": "#0A1"})" << Default;
        QTest::newRow("empty text") << R"({"accent": ""})" << Default;
        QTest::newRow("not hexadecimal") << R"({"accent": "#00A1BG"})" << Default;
        QTest::newRow("leading blank") << R"({"accent": " #00A1B2"})" << Default;
        // In a raw string the backslash and n stay two characters; the JSON parser turns them into
        // the line break. A pattern whose end anchor also matches before a final line break would
        // let this one through.
        QTest::newRow("trailing line break") << R"({"accent": "#00A1B2\n"})" << Default;
        // 41394 is 0x00A1B2, the same colour as a number: only text counts as an accent.
        QTest::newRow("number") << R"({"accent": 41394})" << Default;
        QTest::newRow("null accent") << R"({"accent": null})" << Default;
        QTest::newRow("no accent") << R"({"theme": "dark"})" << Default;
        QTest::newRow("nothing") << "null" << Default;
        QTest::newRow("bare text") << R"("#00A1B2")" << Default;
        QTest::newRow("list") << R"([{"accent": "#00A1B2"}])" << Default;
    }
    void accentFromPresentation()
    {
        QFETCH(QString, presentation);
        QFETCH(QRgb, accent);
        WorkspaceAppearance appearance;
        appearance.usePresentation(json::parse(presentation.toUtf8()));
        QCOMPARE(appearance.accent(), accent);
    }

    // Compares colours, not spellings. The first call notifies, the lower-case one does not, the
    // empty presentation returns to the default and notifies, and the default written out does
    // not: two notices in all.
    void sameAccentNotifiesOnce()
    {
        WorkspaceAppearance appearance;
        QSignalSpy changed(&appearance, &WorkspaceAppearance::changed);
        appearance.usePresentation(Json{{"accent", "#00A1B2"}});
        appearance.usePresentation(Json{{"accent", "#00a1b2"}});
        QCOMPARE(changed.count(), 1);
        // The default accent given again (or by a presentation without one) is no change.
        appearance.usePresentation(Json());
        appearance.usePresentation(Json{{"accent", "#007E87"}});
        QCOMPARE(changed.count(), 2);
    }

    void signingOutRestoresDefaultAccent()
    {
        WorkspaceAppearance appearance;
        appearance.usePresentation(Json{{"accent", "#7A1FA2"}});
        QCOMPARE(appearance.accent(), QRgb(0xFF7A1FA2));
        appearance.usePresentation(Json());  // what sign-out hands over
        QCOMPARE(appearance.accent(), Default);
    }

    void loadReadsStoredMode_data()
    {
        QTest::addColumn<QVariant>("stored");  // a null variant: no entry
        QTest::addColumn<DisplayMode>("mode");
        QTest::newRow("dark") << QVariant(QStringLiteral("dark")) << DisplayMode::Dark;
        QTest::newRow("light") << QVariant(QStringLiteral("light")) << DisplayMode::Light;
        QTest::newRow("system") << QVariant(QStringLiteral("system")) << DisplayMode::System;
        QTest::newRow("other case") << QVariant(QStringLiteral("Dark")) << DisplayMode::System;
        QTest::newRow("padded") << QVariant(QStringLiteral("dark ")) << DisplayMode::System;
        QTest::newRow("unknown") << QVariant(QStringLiteral("sepia")) << DisplayMode::System;
        // A variant that holds an empty string is still valid, so this row stores an entry without
        // text, while "no entry" below stores nothing.
        QTest::newRow("empty") << QVariant(QString()) << DisplayMode::System;
        QTest::newRow("no entry") << QVariant() << DisplayMode::System;
    }
    void loadReadsStoredMode()
    {
        QFETCH(QVariant, stored);
        QFETCH(DisplayMode, mode);
        WorkspaceAppearance appearance;
        // Start from another mode so that the read visibly decides.
        QCoro::waitFor(appearance.setMode(DisplayMode::Light));
        // Both branches replace what setMode() has just written; otherwise the "no entry" row
        // would read back "light".
        if (stored.isValid())
            m_store->setEntries({{ModeKey, stored.toString()}});
        else
            m_store->setEntries({});
        QSignalSpy changed(&appearance, &WorkspaceAppearance::changed);
        QCoro::waitFor(appearance.load());
        QCOMPARE(appearance.mode(), mode);
        // A load notifies even when the mode stays the same, as in the "light" row, which starts
        // from Light.
        QCOMPARE(changed.count(), 1);
    }

    void unreadableStoreGivesSystem()
    {
        m_store->setEntries({{ModeKey, QStringLiteral("dark")}});
        // Only the next request fails, which is the read made by load(). The stored "dark" must
        // not show through.
        m_store->failNextRequests(1, QStringLiteral("The keychain is locked."));
        WorkspaceAppearance appearance;
        QSignalSpy changed(&appearance, &WorkspaceAppearance::changed);
        QCoro::waitFor(appearance.load());
        QCOMPARE(appearance.mode(), DisplayMode::System);
        QCOMPARE(changed.count(), 1);

        platform::install(nullptr);  // no store registered at all
        QCoro::waitFor(appearance.load());
        QCOMPARE(appearance.mode(), DisplayMode::System);
        // The mode was System already, yet the second load notifies too.
        QCOMPARE(changed.count(), 2);
    }

    void setModeStoresName_data()
    {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<QString>("name");
        QTest::newRow("system") << DisplayMode::System << "system";
        QTest::newRow("light") << DisplayMode::Light << "light";
        QTest::newRow("dark") << DisplayMode::Dark << "dark";
    }
    void setModeStoresName()
    {
        QFETCH(DisplayMode, mode);
        QFETCH(QString, name);
        WorkspaceAppearance appearance;
        QCoro::waitFor(appearance.setMode(mode));
        QCOMPARE(m_store->entries().value(ModeKey), name);
        // And the next start reads it back.
        WorkspaceAppearance restarted;
        // The new object shares nothing with the first but the store, so the mode can only come
        // from the entry written.
        QCoro::waitFor(restarted.load());
        QCOMPARE(restarted.mode(), mode);
    }

    void failedWriteKeepsModeForThisRun()
    {
        m_store->setEntries({{ModeKey, QStringLiteral("light")}});
        m_store->failNextRequests(1, QStringLiteral("The keychain is locked."));
        WorkspaceAppearance appearance;
        QSignalSpy changed(&appearance, &WorkspaceAppearance::changed);
        QCoro::waitFor(appearance.setMode(DisplayMode::Dark));
        QCOMPARE(appearance.mode(), DisplayMode::Dark);
        QCOMPARE(changed.count(), 1);
        // The old name is still stored, so the chosen mode lasts only as long as this object.
        QCOMPARE(m_store->entries().value(ModeKey), QStringLiteral("light"));

        platform::install(nullptr);
        QCoro::waitFor(appearance.setMode(DisplayMode::Light));
        QCOMPARE(appearance.mode(), DisplayMode::Light);
    }

    void modeAppliesBeforeLateWriteFails()
    {
        LateFailingStore store;
        // Takes the place of the store from init(), so the write below waits at the gate.
        m_registry->registerSecureStore(&store);
        WorkspaceAppearance appearance;
        QSignalSpy changed(&appearance, &WorkspaceAppearance::changed);
        bool finished = false;
        // The coroutine uses the captures through the lambda object, so the lambda is kept in a
        // named variable that outlives the wait; a temporary would be gone once the coroutine
        // suspends.
        auto setDark = [&]() -> QCoro::Task<> {
            co_await appearance.setMode(DisplayMode::Dark);
            finished = true;
        };
        // A QCoro task runs at once up to its first suspension, so the checks below need no event
        // loop.
        QCoro::Task<> running = setDark();
        QVERIFY(store.writeStarted);
        QCOMPARE(appearance.mode(), DisplayMode::Dark);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!finished);
        store.release();
        QTRY_VERIFY(finished);
        QCOMPARE(appearance.mode(), DisplayMode::Dark);
    }

    // The first two rows pair the portal's answer with a window lightness that says the opposite,
    // so they pass only if the portal wins. Answer 0 leaves the choice to the palette: lightness
    // 20 gives Dark.
    void systemModeFollowsDesktop_data()
    {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<QVariant>("portal");  // null: no portal answer
        QTest::addColumn<int>("windowLightness");
        QTest::addColumn<Brightness>("brightness");
        QTest::newRow("portal prefers dark")
            << DisplayMode::System << QVariant(1u) << 240 << Brightness::Dark;
        QTest::newRow("portal prefers light")
            << DisplayMode::System << QVariant(2u) << 20 << Brightness::Light;
        QTest::newRow("portal has no preference")
            << DisplayMode::System << QVariant(0u) << 20 << Brightness::Dark;
        QTest::newRow("no portal, light palette")
            << DisplayMode::System << QVariant() << 239 << Brightness::Light;
        QTest::newRow("no portal, dark palette")
            << DisplayMode::System << QVariant() << 53 << Brightness::Dark;
        QTest::newRow("light ignores desktop")
            << DisplayMode::Light << QVariant(1u) << 20 << Brightness::Light;
        QTest::newRow("dark ignores desktop")
            << DisplayMode::Dark << QVariant(2u) << 240 << Brightness::Dark;
    }
    void systemModeFollowsDesktop()
    {
        QFETCH(DisplayMode, mode);
        QFETCH(QVariant, portal);
        QFETCH(int, windowLightness);
        QFETCH(Brightness, brightness);
        // Keeps "no answer" apart from the answer 0, which is a value of its own.
        const std::optional<uint> scheme =
            portal.isValid() ? std::optional<uint>(portal.toUInt()) : std::nullopt;
        QCOMPARE(
            brightnessFor(mode, DesktopColorScheme::isDark(scheme, windowLightness)), brightness);
    }

private:
    // Declared before the registry and so destroyed after it, because the registry holds a pointer
    // to this store.
    std::unique_ptr<MemorySecureStore> m_store;
    std::unique_ptr<PlatformRegistry> m_registry;
};

// No window is needed: the lightness is passed in as a number, and a core application's event loop
// is enough for the waits.
QTEST_GUILESS_MAIN(WorkspaceAppearanceTest)
#include "tst_workspace_appearance.moc"
