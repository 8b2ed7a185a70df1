// Opening a large business until the shell's lists are loaded: wall time, the peak resident
// memory of this process and the longest stall of the UI thread while it runs. Targets: under
// 2 s on loopback, under 400 MB resident, no stall longer than one frame (16 ms).
//
// The real stand-in platform is started with the large business "Bulk Traders" (seeding is not
// timed), the admin signs in, and then
// - cloud:  the business is opened straight from the cloud, the way the Session does after an
//           engine attach (installation token, then the refresh of every list);
// - engine: the Session chooses the business with the stand-in engine; the first opening is the
//           first activation (the engine downloads the business), the later ones reopen a new
//           Session whose engine already holds it.
// Every run uses a new Session, so each one parses, copies and caches the lists afresh; then
// the same Session refreshes once more ("Refresh data"), which also lets go of the old lists.
// Each step reports its wall time, the CPU time of this process (the client's own work, on all
// its threads), the peak resident size and the UI thread's longest stall.
//
// The stand-in answers one request at a time and costs tens of milliseconds per page of a
// thousand products, so the time it needs to serve the lists alone is measured first: no
// opening can be quicker. Its pages hold 1,000 records here (its largest); with its default of
// 100 the stand-in, not the client, dominates by far (and each page of products waits about
// 40 ms for a delayed acknowledgement on loopback). The stand-in engine is given the same page
// size.
//
// Run from a Release build:
//   build-release/bench/bench_open_business [--mode cloud|engine|both] [--runs N]
//       [--sizes products=100000,stock=100000,customers=20000] [--page-size 1000]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/session/session.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"
#include "base/platform/platform_registry.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"
#include "support/standin_platform.h"

namespace {

const QString BusinessName = QStringLiteral("Bulk Traders");

// The longest time the UI thread did not get back to its event loop. A 1 ms timer notes the
// gap between its ticks; anything far above 1 ms is time some handler kept the thread.
class UiStallWatch {
public:
    UiStallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_longest = 0;
        m_overFrame = 0;
        m_since.start();
        m_timer.start();
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }

    double longestMs() const { return double(m_longest) / 1e6; }
    int stallsOverFrame() const { return m_overFrame; }

private:
    void tick()
    {
        const qint64 gap = m_since.nsecsElapsed();
        m_since.start();
        m_longest = std::max(m_longest, gap);
        if (gap > 16'000'000)
            ++m_overFrame;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    int m_overFrame = 0;
};

// Linux keeps the peak resident size of the process as VmHWM; writing 5 to clear_refs resets it
// to the current size, so every run measures its own peak.
bool resetPeakResident()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

double statusMiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct StepFigures {
    double seconds = 0;
    double cpuSeconds = 0;
    double residentBeforeMiB = 0;
    double peakMiB = 0;
    double longestStallMs = 0;
    int stallsOverFrame = 0;
    QString failure;
};

// Runs one step to its end: its wall time, the peak resident size while it ran and the UI
// thread's stalls.
template <typename Start>
StepFigures measure(UiStallWatch &watch, Start start)
{
    StepFigures figures;
    figures.residentBeforeMiB = statusMiB("VmRSS");
    const bool peakReset = resetPeakResident();
    QElapsedTimer clock;
    const double cpuAtStart = cpuSeconds();
    watch.start();
    clock.start();
    auto outcome = outcomeOf(start());
    figures.seconds = double(clock.nsecsElapsed()) / 1e9;
    figures.cpuSeconds = cpuSeconds() - cpuAtStart;
    watch.stop();
    figures.peakMiB = peakReset ? statusMiB("VmHWM") : -1;
    figures.longestStallMs = watch.longestMs();
    figures.stallsOverFrame = watch.stallsOverFrame();
    if (outcome.failure)
        figures.failure = describe(outcome.failure);
    return figures;
}

struct RunFigures {
    StepFigures opening;
    std::optional<StepFigures> refresh;
    std::size_t products = 0;
    std::size_t stock = 0;
    std::size_t customers = 0;
    QString failure;
};

Json businessNamed(const Session &session, const QString &name)
{
    const Json me = session.me().value_or(Json());
    for (const Json &business : json::at(me, "businesses")) {
        if (json::textAt(business, "name") == name)
            return business;
    }
    return Json();
}

// One opening with a new Session signed in as the admin; only the opening itself is measured.
// `open` starts the opening task for the session and the chosen business.
template <typename Open>
RunFigures measureOpening(StandinPlatform &platform, Open open, bool refreshAgain)
{
    RunFigures figures;
    std::optional<Session> session(std::in_place);
    auto signIn = outcomeOf(session->login(platform.baseUrl(), QString::fromLatin1(StandinPlatform::adminUsername),
                                           QString::fromLatin1(StandinPlatform::adminPassword)));
    if (signIn.failure) {
        figures.failure = QStringLiteral("sign-in: ") + describe(signIn.failure);
        return figures;
    }
    const Json business = businessNamed(*session, BusinessName);
    if (business.is_null()) {
        figures.failure = QStringLiteral("the admin has no business named ") + BusinessName;
        return figures;
    }

    UiStallWatch watch;
    figures.opening = measure(watch, [&] { return open(*session, business); });
    figures.failure = figures.opening.failure;
    if (figures.failure.isEmpty() && session->attention())
        figures.failure = *session->attention();
    figures.products = session->products().size();
    figures.stock = session->stock().size();
    figures.customers = session->customers().size();
    if (figures.failure.isEmpty() && refreshAgain) {
        // "Refresh data" on the opened business: the lists are loaded again and the old ones let go.
        figures.refresh = measure(watch, [&session] { return session->refresh(); });
        figures.failure = figures.refresh->failure;
    }
    // Closing the Session (and its engine) is not part of the opening.
    session.reset();
    QThreadPool::globalInstance()->waitForDone();
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Freed memory goes back to the system, so that the next run starts from what is still in use.
    malloc_trim(0);
    return figures;
}

QCoro::Task<> openFromCloud(Session &session, Json business)
{
    SessionFixture::selectBusiness(session, business);
    co_await session.prepareInstallation(true);
}

QByteArray fetch(QNetworkAccessManager &network, const QString &address, const StandinPlatform::Headers &headers)
{
    QNetworkRequest request{QUrl(address)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    reply->deleteLater();
    return body;
}

// How long the stand-in alone takes to serve the big lists, read page by page over one
// connection without decoding more than the first page. The stand-in answers one request at a
// time, so no opening can be quicker than this; the rest of an opening's time is the client's.
double servingSeconds(StandinPlatform &platform, int pageSize)
{
    const QString access = json::textAt(platform.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                                                        QString::fromLatin1(StandinPlatform::adminPassword)),
                                        "access");
    const StandinPlatform::Headers headers
        = StandinPlatform::authHeaders(access, platform.businessId(access, BusinessName));
    QNetworkAccessManager network;
    QElapsedTimer clock;
    clock.start();
    for (const char *kind : {"products", "stock", "customers"}) {
        const QString first = platform.baseUrl() + QStringLiteral("/api/%1/?page_size=%2").arg(QLatin1String(kind)).arg(pageSize);
        const qint64 count = json::parseOrDiscarded(fetch(network, first, headers)).value("count", qint64(0));
        for (qint64 page = 2; (page - 1) * pageSize < count; ++page)
            fetch(network, first + QStringLiteral("&page=%1").arg(page), headers);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

void reportStep(const QString &label, const StepFigures &step)
{
    std::printf("%-46s %7.3f s (CPU %6.3f s)  peak RSS %7.1f MiB (%6.1f MiB before)"
                "  longest UI stall %6.1f ms (%3d over 16 ms)\n",
                qPrintable(label), step.seconds, step.cpuSeconds, step.peakMiB, step.residentBeforeMiB,
                step.longestStallMs, step.stallsOverFrame);
}

void report(const QString &label, int run, const RunFigures &figures)
{
    const QString name = QStringLiteral("%1, run %2").arg(label).arg(run);
    reportStep(name + QStringLiteral(": opening"), figures.opening);
    if (figures.refresh)
        reportStep(name + QStringLiteral(": refresh again"), *figures.refresh);
    std::printf("    lists: %zu products, %zu stock, %zu customers%s%s\n", figures.products,
                figures.stock, figures.customers, figures.failure.isEmpty() ? "" : "  FAILED: ",
                qPrintable(figures.failure));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("cloud, engine or both"),
                                  QStringLiteral("mode"), QStringLiteral("both"));
    const QCommandLineOption runs(QStringLiteral("runs"), QStringLiteral("openings per mode"),
                                  QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption sizes(QStringLiteral("sizes"), QStringLiteral("the platform's --seed-size"),
                                   QStringLiteral("sizes"),
                                   QStringLiteral("products=100000,stock=100000,customers=20000"));
    const QCommandLineOption pageSize(QStringLiteral("page-size"),
                                      QStringLiteral("the platform's page size (1 to 1000)"),
                                      QStringLiteral("n"), QStringLiteral("1000"));
    parser.addOptions({mode, runs, sizes, pageSize});
    parser.process(app);
    const QString chosen = parser.value(mode);
    const int runCount = std::max(1, parser.value(runs).toInt());

    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", data.filePath(QStringLiteral("data")).toLocal8Bit());
    MemorySecureStore secure;
    PlatformRegistry registry;
    registry.registerSecureStore(&secure);
    platform::install(&registry);
    StandinEngineSettings engine;

    const QStringList arguments{QStringLiteral("--seed-size"), parser.value(sizes),
                                QStringLiteral("--page-size"), parser.value(pageSize)};
    StandinPlatform platform(arguments, false);
    platform.setStartTimeout(300'000);
    QElapsedTimer seeding;
    seeding.start();
    if (!platform.start()) {
        std::fprintf(stderr, "The stand-in platform did not start: %s\n", qPrintable(platform.errorText()));
        return 1;
    }
    qputenv("TAVOLY_DEFAULT_SERVER", platform.baseUrl().toUtf8());
    std::printf("platform with %s seeded and started in %.1f s%s\n", qPrintable(parser.value(sizes)),
                double(seeding.elapsed()) / 1000.0, resetPeakResident() ? "" : " (peak RSS cannot be reset here)");

    const int servedPageSize = parser.value(pageSize).toInt();
    qputenv("TAVOLY_ENGINE_TEST_PAGE_SIZE", QByteArray::number(servedPageSize));
    std::printf("stand-in serving the three big lists alone (pages of %d): %.3f s\n", servedPageSize,
                servingSeconds(platform, servedPageSize));
    std::fflush(stdout);

    int failures = 0;
    if (chosen == QLatin1String("cloud") || chosen == QLatin1String("both")) {
        for (int run = 1; run <= runCount; ++run) {
            const RunFigures figures = measureOpening(
                platform, [](Session &session, const Json &business) { return openFromCloud(session, business); },
                true);
            report(QStringLiteral("cloud"), run, figures);
            failures += figures.failure.isEmpty() ? 0 : 1;
        }
    }
    if (chosen == QLatin1String("engine") || chosen == QLatin1String("both")) {
        for (int run = 1; run <= runCount; ++run) {
            const RunFigures figures = measureOpening(
                platform, [](Session &session, const Json &business) { return session.choose(business); },
                true);
            report(run == 1 ? QStringLiteral("engine (1st activation)") : QStringLiteral("engine"), run,
                   figures);
            failures += figures.failure.isEmpty() ? 0 : 1;
        }
    }
    platform::install(nullptr);
    return failures == 0 ? 0 : 1;
}
