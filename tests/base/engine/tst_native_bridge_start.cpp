#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <csignal>

#include "base/util/describe.h"
#include "base/net/http_client.h"
#include "base/engine/native_bridge.h"
#include "support/http_test_task.h"
#include "support/manual_clock.h"
#include "support/standin_engine.h"

using namespace std::chrono_literals;

namespace {

const QString CloudUrl = QStringLiteral("http://127.0.0.1:9");
const QString BusinessId = QStringLiteral("business-7");
const QString DeviceToken = QString(64, QLatin1Char('d'));
// 32 key bytes become 44 Base64 characters, the last one being padding.
const QString JournalKey = QString::fromLatin1(QByteArray(32, 'j').toBase64());
// Ends with a space because the engine's last error lines are appended directly; when there are
// none, the expected text still ends with that space.
const QString StartFailed =
    QStringLiteral("Local business engine could not start. Close other TAVOLY windows and retry. ");

QCoro::Task<std::shared_ptr<NativeBridge>> startEngine()
{
    return createNativeBridge(BusinessId, JournalKey, CloudUrl, DeviceToken, 7);
}

// Starts the engine from a plain coroutine, as a model would, and sets done once the start ended.
QCoro::Task<TaskOutcome<std::shared_ptr<NativeBridge>>> watchedStart(bool &done)
{
    // captureOutcome turns a thrown failure into a value, so done is set after a failed start as
    // well. The flag is held by reference and must outlive the coroutine.
    QCoro::Task<TaskOutcome<std::shared_ptr<NativeBridge>>> starting = captureOutcome(startEngine());
    auto outcome = co_await std::move(starting);
    done = true;
    co_return outcome;
}

// Whether a process of that id exists (a reaped process does not).
bool processRuns(qint64 pid)
{
    // Signal 0 delivers nothing and only checks that the id exists. An error other than ESRCH,
    // such as missing permission, still means there is a process, and so does a zombie that its
    // parent has not reaped yet.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

// Whether the engine still answers on its port.
bool engineAnswers(const QString &engineUrl, const QString &secret)
{
    HttpClient probe(engineUrl);
    // Both limits keep a dead or silent port from holding up the test; whatever is not a
    // successful reply counts as no answer.
    probe.setConnectTimeout(2s);
    probe.setReceiveTimeout(2s);
    probe.setHeader("X-Native-Local", secret);
    return outcomeOf(probe.get(QStringLiteral("/native-control/state"))).succeeded();
}

}  // namespace

// Qt Test runs each private slot as a test and takes the slot with the same name plus _data as its
// table of rows, so the two must be renamed together.
class NativeBridgeStartTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startFailsWithItsText_data()
    {
        QTest::addColumn<QString>("setting");  // "engine switch=value", "no program", "no data folder"
        QTest::addColumn<QString>("expected");

        QTest::newRow("program folder without native-engine")
            << "no program"
            << "The complete Windows package is required, including native-engine. Do not copy only the EXE.";
        QTest::newRow("no data folder") << "no data folder"
                                        << "Windows local application data folder is unavailable.";
        // Of 20 lines the last 8 are numbers 13 to 20, since 20 - 8 + 1 = 13. They are expected
        // oldest first, joined by single spaces behind the fixed text.
        QStringList lastEight;
        for (int line = 13; line <= 20; ++line)
            lastEight.append(QStringLiteral("engine failure line %1").arg(line));
        QTest::newRow("exit with 20 error lines keeps the last 8")
            << "EXIT_WITH_STDERR=20" << StartFailed + lastEight.join(QLatin1Char(' '));
        QTest::newRow("exit without error lines") << "EXIT_WITH_STDERR=0" << StartFailed;
        // A port must be a number from 1 to 65535. The rows take the values just outside both
        // ends, a string (the quotes belong to the switch's value), a negative number and a
        // missing key, and all give the same text.
        QTest::newRow("port 0") << "PORT=0" << "Invalid local engine handshake.";
        QTest::newRow("port 65536") << "PORT=65536" << "Invalid local engine handshake.";
        QTest::newRow("port as text") << "PORT=\"8080\"" << "Invalid local engine handshake.";
        QTest::newRow("port -1") << "PORT=-1" << "Invalid local engine handshake.";
        QTest::newRow("no port") << "PORT=absent" << "Invalid local engine handshake.";
    }
    void startFailsWithItsText()
    {
        QFETCH(QString, setting);
        QFETCH(QString, expected);

        // The two rows without an equals sign change the folders the start works with. Other rows
        // are split at the first equals sign, so "EXIT_WITH_STDERR=20" sets the switch
        // EXIT_WITH_STDERR to "20".
        StandinEngineSettings engine;
        QTemporaryDir emptyHost;
        if (setting == QLatin1String("no program"))
            engine.settings().hostFolder = emptyHost.path();
        else if (setting == QLatin1String("no data folder"))
            engine.settings().dataFolder.clear();
        else
            engine.setSwitch(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        engine.apply();

        const auto outcome = outcomeOf(startEngine());
        QVERIFY(!outcome.succeeded());
        QCOMPARE(describe(outcome.failure), expected);
        // The missing program has to be noticed before the state folder is created, so that a
        // failed start leaves nothing behind.
        if (setting == QLatin1String("no program"))
            QVERIFY2(!QDir(engine.dataFolder() + QStringLiteral("/TAVOLY_POS")).exists(), "nothing was prepared");
    }

    void errorTailIsCutTo500Characters()
    {
        StandinEngineSettings engine;
        engine.setSwitch(QStringLiteral("EXIT_WITH_STDERR"), QStringLiteral("20"));
        engine.setSwitch(QStringLiteral("STDERR_WIDTH"), QStringLiteral("200"));
        const auto outcome = outcomeOf(startEngine());
        QVERIFY(!outcome.succeeded());
        const QString text = describe(outcome.failure);
        QVERIFY(text.startsWith(StartFailed));
        // The limit of 500 applies to the error tail alone; the fixed text in front of it is not
        // counted.
        QCOMPARE(text.size(), StartFailed.size() + 500);
        QVERIFY(text.mid(StartFailed.size()).startsWith(QLatin1String("engine failure line 13.")));
    }

    void startGivesUpAfter45Seconds()
    {
        StandinEngineSettings engine;
        // Ten minutes is far beyond the 45-second limit, so the engine's answer cannot arrive
        // during the test.
        engine.setSwitch(QStringLiteral("HANDSHAKE_DELAY_MS"), QStringLiteral("600000"));
        ManualClock clock;
        // Has to be installed before the start begins, or the deadline would be set on the real
        // clock and advance would not reach it.
        const ManualClock::Installed installed(clock);

        bool finished = false;
        QCoro::Task<TaskOutcome<std::shared_ptr<NativeBridge>>> running = watchedStart(finished);
        // Starting the process takes real time. The clock may move only once the start has set its
        // deadline, otherwise the 44 seconds would not count towards it.
        QTRY_COMPARE(clock.activeTimers(), 1);
        clock.advance(44s);
        QCOMPARE(clock.activeTimers(), 1);  // the 45-second deadline has not fired
        // Lets a start that wrongly ended early resume and set finished, so the next check can
        // catch it.
        QCoreApplication::processEvents();
        QVERIFY2(!finished, "still waiting before 45 s");
        // 44 s + 1 s reaches the limit exactly: the deadline fires at 45 seconds, not some time
        // after.
        clock.advance(1s);
        QTRY_VERIFY(finished);
        const auto outcome = QCoro::waitFor(std::move(running));
        QCOMPARE(describe(outcome.failure),
                 QStringLiteral("The local business engine did not answer within 45 seconds."));
    }

    // An engine whose output ends without an answer can never answer: the start fails at once
    // with the start-failure text, without waiting for the time-out (the manual clock never moves
    // here), also when it is awaited from a plain coroutine; an engine still running is killed.
    void startWithoutAnswerFailsAtOnce_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("exits") << "EXIT_WITH_STDERR=0";
        QTest::newRow("exits with error lines") << "EXIT_WITH_STDERR=3";
        QTest::newRow("closes its output and keeps running") << "CLOSE_STDOUT=before";
    }
    void startWithoutAnswerFailsAtOnce()
    {
        QFETCH(QString, setting);
        StandinEngineSettings engine;
        engine.setSwitch(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        ManualClock clock;
        const ManualClock::Installed installed(clock);

        bool finished = false;
        QCoro::Task<TaskOutcome<std::shared_ptr<NativeBridge>>> running = watchedStart(finished);
        // This limit runs in real time and is longer than the macro's default of 5 seconds, as a
        // real process has to start and end. It is also well below 45 seconds, so waiting for the
        // time-out could not pass.
        QTRY_VERIFY_WITH_TIMEOUT(finished, 10000);
        const auto outcome = QCoro::waitFor(std::move(running));
        QVERIFY(!outcome.succeeded());
        const QString failure = describe(outcome.failure);
        QVERIFY2(failure.startsWith(StartFailed), qPrintable(failure));
        // The engine that kept running named its process on standard error: it is gone.
        const QRegularExpressionMatch named =
            QRegularExpression(QStringLiteral("engine (\\d+) closed its output")).match(failure);
        // Ties the match to the one row whose engine keeps running; without this, a changed
        // message would silently skip the check that the process is gone.
        QCOMPARE(named.hasMatch(), setting.startsWith(QLatin1String("CLOSE_STDOUT")));
        if (named.hasMatch())
            QVERIFY2(!processRuns(named.captured(1).toLongLong()), "the engine was killed and reaped");
    }

    // Lines after the answer are ignored, and so is the output's end: the engine serves on.
    void outputClosedAfterTheAnswerKeepsTheEngine()
    {
        StandinEngineSettings engine;
        engine.setSwitch(QStringLiteral("CLOSE_STDOUT"), QStringLiteral("after"));
        const auto outcome = outcomeOf(startEngine());
        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        const std::shared_ptr<NativeBridge> bridge = *outcome.value;
        // The spy starts counting after the start, and the count must still be 0 after close: a
        // stop that the caller asked for is not reported through exited.
        QSignalSpy exited(bridge.get(), &NativeBridge::exited);
        // The engine closed its output before it could take this request.
        QVERIFY(engineAnswers(bridge->engineUrl(), bridge->localSecret()));
        QVERIFY(outcomeOf(bridge->state()).succeeded());
        QVERIFY(bridge->running());
        QCOMPARE(exited.count(), 0);
        QVERIFY(outcomeOf(bridge->close()).succeeded());
        QVERIFY(!engineAnswers(bridge->engineUrl(), bridge->localSecret()));
        QCOMPARE(exited.count(), 0);
    }

    // Compares the line byte for byte: fixed key order, no spaces, the user as a number and not as
    // text, and a newline at the end that completes the line.
    void handshakeLineHasItsKeysInOrder()
    {
        QCOMPARE(nativeHandshakeLine(QStringLiteral("/s"), QStringLiteral("pk"), QStringLiteral("b"), 7,
                                     QStringLiteral("dt"), QStringLiteral("ls"), QStringLiteral("jk"),
                                     QStringLiteral("https://cloud.example")),
                 QByteArray("{\"state\":\"/s\",\"public_key\":\"pk\",\"business\":\"b\",\"user\":7,"
                            "\"device_token\":\"dt\",\"local_secret\":\"ls\",\"journal_key\":\"jk\","
                            "\"cloud\":\"https://cloud.example\"}\n"));
    }

    void engineReceivesTheHandshakeAndAnswersItsPort()
    {
        StandinEngineSettings engine;
        engine.setSwitch(QStringLiteral("ECHO_HANDSHAKE"));
        engine.setSwitch(QStringLiteral("BANNER"));  // a banner line first, a second object after
        const auto outcome = outcomeOf(startEngine());
        QVERIFY2(outcome.succeeded(), qPrintable(describe(outcome.failure)));
        const std::shared_ptr<NativeBridge> bridge = *outcome.value;

        // The engine reports the keys in the order in which it received them, so this checks what
        // really went through the pipe and not just what nativeHandshakeLine builds.
        QCOMPARE(json::toText(json::at(bridge->stateMap(), "handshake_keys")),
                 QStringLiteral("[\"state\",\"public_key\",\"business\",\"user\",\"device_token\","
                                "\"local_secret\",\"journal_key\",\"cloud\"]"));
        QVERIFY(bridge->engineUrl().startsWith(QLatin1String("http://127.0.0.1:")));
        // An address ending in port 1 would mean that the later object had replaced the first one.
        QVERIFY2(!bridge->engineUrl().endsWith(QLatin1String(":1")), "the first JSON object answers");
        QCOMPARE(bridge->localSecret().size(), 72);
        // A start alone does not activate the engine: it runs and answers, but it is not ready and
        // has no role.
        QVERIFY(!bridge->ready());
        QCOMPARE(bridge->role(), std::nullopt);
        // Each pair of server and business has its own folder, in which the engine must have
        // created its database by the time the start returns.
        const QString folder = engine.dataFolder() + QStringLiteral("/TAVOLY_POS/businesses/")
                               + NativeEngineSettings::folderName(CloudUrl, BusinessId);
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/engine.sqlite3")));

        const auto state = outcomeOf(bridge->state());
        QVERIFY(state.succeeded());
        QCOMPARE(json::textAt(*state.value, "business"), BusinessId);
        NativeTestWorld::close(bridge);
    }

    void stateFolderNameFollowsServerAndBusiness_data()
    {
        QTest::addColumn<QString>("otherServer");
        QTest::addColumn<QString>("otherBusiness");
        QTest::addColumn<bool>("same");
        QTest::newRow("same server and business") << CloudUrl << BusinessId << true;
        // The address is used as written and not normalised, so the same server with a slash at
        // the end gets a different folder and with it separate local records.
        QTest::newRow("trailing slash") << CloudUrl + QLatin1Char('/') << BusinessId << false;
        QTest::newRow("other business") << CloudUrl << QStringLiteral("business-8") << false;
    }
    void stateFolderNameFollowsServerAndBusiness()
    {
        QFETCH(QString, otherServer);
        QFETCH(QString, otherBusiness);
        QFETCH(bool, same);
        const QString name = NativeEngineSettings::folderName(CloudUrl, BusinessId);
        // The name is 64 lowercase hexadecimal digits, so no character of the address or the
        // business id can end up in the path.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(name).hasMatch());
        QCOMPARE(NativeEngineSettings::folderName(otherServer, otherBusiness) == name, same);
    }

    void closeStopsTheEngine()
    {
        StandinEngineSettings engine;
        const auto outcome = outcomeOf(startEngine());
        QVERIFY(outcome.succeeded());
        const std::shared_ptr<NativeBridge> bridge = *outcome.value;
        QVERIFY(engineAnswers(bridge->engineUrl(), bridge->localSecret()));
        QVERIFY(outcomeOf(bridge->close()).succeeded());
        QVERIFY(!engineAnswers(bridge->engineUrl(), bridge->localSecret()));
        // A request made after close ends as cancelled, which callers can tell apart from a lost
        // connection.
        QCOMPARE(outcomeOf(bridge->state()).httpFailure()->kind(), HttpFailure::Kind::Cancel);
    }

    void closeKillsAnEngineThatKeepsRunningAfter5Seconds()
    {
        StandinEngineSettings engine;
        engine.setSwitch(QStringLiteral("IGNORE_STDIN_CLOSE"));
        const auto outcome = outcomeOf(startEngine());
        QVERIFY(outcome.succeeded());
        const std::shared_ptr<NativeBridge> bridge = *outcome.value;

        // Installed only after the start has finished, so the single timer awaited below is the
        // one that close sets.
        ManualClock clock;
        const ManualClock::Installed installed(clock);
        bool closed = false;
        // The lambda captures nothing and takes the bridge by value: the parameter is copied into
        // the coroutine's frame and keeps the bridge alive until close has ended.
        auto closing = [](std::shared_ptr<NativeBridge> target, bool &done) -> QCoro::Task<> {
            co_await target->close();
            done = true;
        };
        QCoro::Task<> running = closing(bridge, closed);
        QTRY_COMPARE(clock.activeTimers(), 1);
        // At 4.9 s the engine must still be serving; the next 100 ms complete the 5 seconds, after
        // which it is killed and close returns.
        clock.advance(4900ms);
        QVERIFY(engineAnswers(bridge->engineUrl(), bridge->localSecret()));
        QVERIFY(!closed);
        clock.advance(100ms);
        QTRY_VERIFY(closed);
        QVERIFY(!engineAnswers(bridge->engineUrl(), bridge->localSecret()));
        QCoro::waitFor(std::move(running));
    }
};

// Provides an event loop without a GUI. The moc file is included below because the class with
// Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(NativeBridgeStartTest)
#include "tst_native_bridge_start.moc"
