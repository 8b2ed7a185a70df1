/*
 * Tests the parts that start the program: window placement, command line conversion and plugin
 * registration, and then the built executable itself. The first groups call the functions directly
 * with tables of expected values. The last two tests run the executable as a child process and
 * judge it by its exit code and, when its library is absent, by what it writes to standard error.
 */
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "command_line.h"
#include "engine.h"
#include "base/platform/sqlite_library.h"
#include "plugins/native_plugins.h"
#include "window_geometry.h"

class RunnerTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void windowScalesWithMonitorDpi_data()
    {
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("96") << 96.0 << QRect(10, 10, 1280, 720);
        // The scale is dpi / 96, here 1.25. Size grows to 1600 x 900, and the position 12.5 is cut
        // to 12.
        QTest::newRow("120") << 120.0 << QRect(12, 12, 1600, 900);
        QTest::newRow("144") << 144.0 << QRect(15, 15, 1920, 1080);
        // 1280 * 100 / 96 is 1333.3 and the position becomes 10.4; both lose their fraction.
        QTest::newRow("fractions are cut") << 100.0 << QRect(10, 10, 1333, 750);
    }
    void windowScalesWithMonitorDpi()
    {
        QFETCH(double, dpi);
        QFETCH(QRect, geometry);
        QCOMPARE(windowGeometryForDpi(QPoint(10, 10), QSize(1280, 720), dpi), geometry);
    }

    // The DPI table's window on a screen too small for it stays inside the screen's usable area.
    void windowIsClampedToTheUsableArea_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QRect>("clamped");
        QTest::newRow("fits: unchanged") << QRect(10, 10, 1280, 720) << QRect(0, 0, 1920, 1040) << QRect(10, 10, 1280, 720);
        // The position is kept and the size gives way: 1280 - 10 leaves 1270, and 720 - 10 leaves
        // 710.
        QTest::newRow("1280x720 screen") << QRect(10, 10, 1280, 720) << QRect(0, 0, 1280, 720) << QRect(10, 10, 1270, 710);
        QTest::newRow("1366x768 with a task bar")
            << QRect(10, 10, 1280, 720) << QRect(0, 0, 1366, 728) << QRect(10, 10, 1280, 718);
        QTest::newRow("150 % on 1920x1080") << QRect(15, 15, 1920, 1080) << QRect(0, 0, 1920, 1040)
                                            << QRect(15, 15, 1905, 1025);
        // The left edge moves from 10 to 60. The full width still fits, since 60 + 1280 = 1340
        // lies within the area's right edge at 1366.
        QTest::newRow("task bar on the left") << QRect(10, 10, 1280, 720) << QRect(60, 0, 1306, 768)
                                              << QRect(60, 10, 1280, 720);
        // The area ends at 1280 + 1024 = 2304, which leaves 2304 - 1290 = 1014 for the width.
        QTest::newRow("second screen") << QRect(1290, 10, 1280, 720) << QRect(1280, 0, 1024, 768)
                                       << QRect(1290, 10, 1014, 720);
    }
    void windowIsClampedToTheUsableArea()
    {
        QFETCH(QRect, window);
        QFETCH(QRect, area);
        QFETCH(QRect, clamped);
        const QRect placed = clampWindowToArea(window, area);
        QCOMPARE(placed, clamped);
        // Guards the table too: an expected rectangle that left the area would fail here even if
        // the function returned it.
        QVERIFY(area.contains(placed));
    }

    void argumentsBecomeUtf8InTheirPlace()
    {
        // A surrogate is valid UTF-16 just as a high one followed by a low one. This one stands
        // alone, the next two are in the wrong order, and the last pair encodes U+1F600.
        const std::u16string lone{u'a', char16_t(0xD800), u'b'};
        const std::u16string reversed{char16_t(0xDC00), char16_t(0xD800)};
        const std::u16string pair{u'x', char16_t(0xD83D), char16_t(0xDE00)};
        const QStringList converted = command_line::fromUtf16Arguments(
            {u"C:\\tavoly_pos.exe", u"--first", lone, u"caf\u00e9", reversed, pair, u""});
        // The program path is dropped. Invalid arguments become empty strings instead of
        // disappearing, so the ones after them keep their positions.
        QCOMPARE(converted, (QStringList{QStringLiteral("--first"), QString(),
                                         QStringLiteral("caf\u00e9"), QString(),
                                         QStringLiteral("x\U0001F600"), QString()}));
    }

    void longArgumentsAreCut()
    {
        // Each "a" is one UTF-16 unit and one UTF-8 byte, so the limit reads the same in either
        // measure.
        const std::u16string longArgument(40000, u'a');
        QCOMPARE(command_line::utf8FromUtf16(longArgument).size(), command_line::MaxArgumentUnits);
    }

    void argvSkipsProgramAndEmptiesInvalidText()
    {
        // The bytes 0xFF and 0xFE cannot occur in UTF-8, so this argument is invalid and must come
        // out empty.
        const char *argv[] = {"/opt/tavoly/tavoly_pos", "--mode", "\xff\xfe", "ok", nullptr};
        QCOMPARE(command_line::fromArgv(4, argv),
                 (QStringList{QStringLiteral("--mode"), QString(), QStringLiteral("ok")}));
        // With a count of 1 there is just the program path, although the array holds more.
        QCOMPARE(command_line::fromArgv(1, argv), QStringList());
    }

    void pluginsRegisterInFixedOrder()
    {
        QString error;
        auto engine = Engine::create(
            EngineProject::fromDataFolder(QStringLiteral(TAVOLY_BUNDLE_DIR "/data"), {}), &error);
        QVERIFY2(engine, qPrintable(error));
        NativePlugins plugins;
        plugins.registerWith(*engine);
        // The order is compared as well as the names, so a plugin that is added or moved has to be
        // changed here too.
        QCOMPARE(engine->registry().registrationOrder(),
                 (QStringList{QStringLiteral("file_selector"), QStringLiteral("secure_storage"),
                              QStringLiteral("printing"), QStringLiteral("sqlite3_library")}));
        QVERIFY(engine->registry().secureStore());
        QVERIFY(engine->registry().sqliteLibrary()->isAvailable());
    }

    void bundleRunsFromAnyFolderAndExitsZeroWhenClosed_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::newRow("offscreen") << QStringLiteral("offscreen");
        QTest::newRow("X server") << QStringLiteral("xcb");
    }
    void bundleRunsFromAnyFolderAndExitsZeroWhenClosed()
    {
        QFETCH(QString, platform);
        QString executable = QStringLiteral(TAVOLY_BUNDLE_DIR "/tavoly_pos");
        QStringList arguments{QStringLiteral("--some-flag")};
        if (platform == QLatin1String("xcb")) {
            const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
            if (xvfb.isEmpty())
                QSKIP("xvfb-run is not installed");
            // Prepending reverses the order, so xvfb-run receives "-a", then the program, then the
            // program's own flag. The option -a makes it pick a free display number.
            arguments.prepend(executable);
            arguments.prepend(QStringLiteral("-a"));
            executable = xvfb;
        }
        // Serves as working folder and as data and configuration home, so the run neither finds
        // files relative to the bundle nor touches the user's own.
        QTemporaryDir elsewhere;
        QProcess program;
        program.setWorkingDirectory(elsewhere.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing in the test closes the program, so it has to end by itself before the wait below
        // gives up.
        environment.insert(QStringLiteral("TAVOLY_POS_AUTOCLOSE_MS"), QStringLiteral("200"));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), elsewhere.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), elsewhere.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        program.setProcessEnvironment(environment);
        program.start(executable, arguments);
        QVERIFY(program.waitForFinished(60000));
        // Checked before the exit code, which has a meaning just for a process that did not crash.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void missingApplicationLibraryExitsOneWithMessage()
    {
        QTemporaryDir bundle;
        // The executable is copied alone, so the library it expects beside it is absent and the
        // message must name it.
        const QString copy = bundle.filePath(QStringLiteral("tavoly_pos"));
        QVERIFY(QFile::copy(QStringLiteral(TAVOLY_BUNDLE_DIR "/tavoly_pos"), copy));
        QProcess program;
        program.start(copy, {});
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 1);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(error.contains(QStringLiteral("cannot start")) && error.contains(QStringLiteral("app.so")),
                 qPrintable(error));
    }
};

QTEST_MAIN(RunnerTest)
#include "tst_runner.moc"
