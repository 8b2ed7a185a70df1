// The stand-in local business engine. The application starts it without arguments and writes
// one handshake line to its standard input; it answers on standard output with one JSON line
// holding its loopback port and its state, serves until its standard input closes, then exits.

#include <QCoreApplication>
#include <QDir>
#include <QHostAddress>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

#include "common/server_clock.h"
#include "common/standin_server.h"

#include "engine_handshake.h"
#include "engine_service.h"

namespace {

// Standard output is fully buffered when it is a pipe, so without the flush the application would
// keep waiting for a line still held in this process.
void printLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Builds the handshake reply. An empty port switch gives the real port, "absent" leaves the key
// out, and other text is parsed as JSON, so 70000 becomes a number and a quoted word a string. The
// state is merged last, so a state entry named "port" would replace the one set here.
QByteArray answer(const EngineService &service, quint16 port, const EngineTestSwitches &switches)
{
    Json reply = Json::object();
    if (switches.port.isEmpty())
        reply["port"] = port;
    else if (switches.port != "absent")
        reply["port"] = Json::parse(switches.port.constBegin(), switches.port.constEnd());
    const Json state = service.stateMap();
    for (const auto &[key, value] : state.items())
        reply[key] = value;
    return json_value::toBytes(reply);
}

// Flushes first because close() works on the descriptor and would strand whatever stdio still
// buffers. The process keeps running; a reader of the pipe just sees the end of the output.
void closeStandardOutput()
{
    std::fflush(stdout);
    ::close(STDOUT_FILENO);
}

// Standard input closing is the application's way of saying stop.
void watchStandardInput(bool ignoreClose)
{
    // Reading blocks, so it gets a thread of its own, detached because nothing joins it at exit.
    // Lines after the handshake are discarded. The quit is queued to the main thread, so it also
    // takes effect when the input closes before exec() has begun.
    std::thread([ignoreClose] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        if (!ignoreClose)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                      Qt::QueuedConnection);
    }).detach();
}

int run(const EngineHandshake &handshake, const EngineTestSwitches &switches)
{
    if (!QDir().mkpath(handshake.stateFolder)) {
        std::fprintf(stderr, "TAVOLY_Business_Engine: cannot create the state folder\n");
        return 2;
    }
    ServerClock clock;
    StandinServer server(clock);
    if (switches.control) {
        server.enableControl();
        // Ends the engine at once, as the system killing it would: nothing is answered, flushed
        // or closed.
        StandinServer::addControlRoute(server.controlRouter(), {"POST"}, QStringLiteral("/__control/exit"),
                                       [](const HttpRequest &) -> HttpReply { std::_Exit(9); });
    }
    EngineService service(server, handshake, switches);
    service.install();
    // Port 0 lets the system pick a free port, which is read back from the base URL below. The
    // routes are installed before this, so no request can arrive ahead of them.
    if (!server.listenOn(QHostAddress(QHostAddress::LocalHost), 0)) {
        std::fprintf(stderr, "TAVOLY_Business_Engine: cannot listen on loopback\n");
        return 2;
    }
    const quint16 port = static_cast<quint16>(QUrl(server.baseUrl()).port());
    // Runs from the event loop, so even with a delay of 0 the line is printed only once exec() is
    // under way. Capturing by reference holds because exec() keeps this function's locals alive.
    QTimer::singleShot(switches.handshakeDelayMs, [&] {
        if (switches.closeStdout == "before") {
            std::fprintf(stderr, "engine %lld closed its output\n", QCoreApplication::applicationPid());
            closeStandardOutput();
            return;
        }
        if (switches.banner)
            printLine("TAVOLY stand-in engine starting");
        printLine(answer(service, port, switches));
        if (switches.banner)
            printLine("{\"port\": 1}");
        if (switches.closeStdout == "after")
            closeStandardOutput();
    });
    watchStandardInput(switches.ignoreStdinClose);
    return QCoreApplication::exec();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("TAVOLY_Business_Engine"));

    std::string line;
    if (!std::getline(std::cin, line)) {
        std::fprintf(stderr, "TAVOLY_Business_Engine: no handshake on standard input\n");
        return 2;
    }
    const EngineTestSwitches switches = EngineTestSwitches::fromEnvironment();
    if (switches.pageSize < 1 || switches.pageSize > ListSettings().maxPageSize) {
        std::fprintf(stderr, "TAVOLY_Business_Engine: TAVOLY_ENGINE_TEST_PAGE_SIZE needs a whole number from 1 to %d\n",
                     ListSettings().maxPageSize);
        return 2;
    }
    if (switches.exitWithStderrLines >= 0) {
        for (int i = 1; i <= switches.exitWithStderrLines; ++i) {
            const QByteArray line = QByteArray("engine failure line ") + QByteArray::number(i);
            std::fprintf(stderr, "%s\n", line.leftJustified(switches.stderrWidth, '.').constData());
        }
        return 3;
    }
    EngineHandshake handshake;
    QString error;
    if (!EngineHandshake::parse(QByteArray::fromStdString(line), handshake, error)) {
        std::fprintf(stderr, "TAVOLY_Business_Engine: %s\n", qPrintable(error));
        return 2;
    }
    try {
        return run(handshake, switches);
    } catch (const std::exception &failure) {
        std::fprintf(stderr, "TAVOLY_Business_Engine: %s\n", failure.what());
        return 2;
    }
}
