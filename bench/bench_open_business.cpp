// Opening a large business until the shell's lists are loaded: wall time, the CPU time of this
// process (the client's own work on all its threads), the peak resident memory and the longest
// stall of the UI thread. Targets with 100,000 products, 100,000 stock rows and 20,000 customers:
// at most 1 s and 3 x the floor, at most 0.5 s of client CPU, at most 300 MiB peak after opening
// (350 MiB during "Refresh data"), at most 400 bytes held per record, and through the engine at
// most 5 s for the first opening and 2 s for the later ones.
//
// The real stand-in platform is started with the large business "Bulk Traders" (seeding is not
// timed), the admin signs in, and then
// - cloud:  the business is opened straight from the cloud, the way the Session does after an
//           engine attach (installation token, then the refresh of every list);
// - engine: the Session chooses the business with the stand-in engine; the first opening is the
//           first activation (the engine downloads the business), the later ones reopen a new
//           Session whose engine already holds it.
// Every run uses a new Session, so each one parses and caches the lists afresh; then the same
// Session refreshes once more ("Refresh data"), which also lets go of the old lists.
//
// The floor, measured in the same run on the same bytes: the three lists' pages are read from
// the stand-in once and kept; then they are sent again over loopback by a bare server to a bare
// client (one request per page, as the client reads them) and parsed with simdjson's DOM parser
// on one thread. No opening can be quicker than receiving and parsing its bytes.
//
// Run from a Release build:
//   build-release/bench/bench_open_business [--mode cloud|engine|both] [--runs N]
//       [--sizes products=100000,stock=100000,customers=20000] [--page-size 1000]
// It ends with one line per measure that a script can read ("open-business cloud: wall_s=...").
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

#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <simdjson.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/net/http_address.h"
#include "base/session/session.h"
#include "base/store/local_store.h"
#include "base/util/freed_memory.h"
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
    double residentAfterMiB = 0;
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
    figures.residentAfterMiB = statusMiB("VmRSS");
    figures.longestStallMs = watch.longestMs();
    figures.stallsOverFrame = watch.stallsOverFrame();
    if (outcome.failure)
        figures.failure = describe(outcome.failure);
    return figures;
}

struct RunFigures {
    StepFigures opening;
    double residentTrimmedMiB = 0;
    std::optional<StepFigures> refresh;
    std::size_t products = 0;
    std::size_t stock = 0;
    std::size_t customers = 0;
    std::size_t listBytes = 0;  // what the three lists themselves hold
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
    figures.listBytes = session->products().heldBytes() + session->stock().heldBytes() + session->customers().heldBytes();
    // What the lists hold is read once their saving, which the opening leaves running, is done:
    // the saving's own buffers are not records held.
    outcomeOf(session->local().settled());
    // What the process holds once its workers are done (the Session gives freed memory back on
    // one of them), and what of that is the allocator's free memory still not given back.
    QThreadPool::globalInstance()->waitForDone();
    figures.opening.residentAfterMiB = statusMiB("VmRSS");
    malloc_trim(0);
    figures.residentTrimmedMiB = statusMiB("VmRSS");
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

// The three big lists as the stand-in serves them, page by page over one connection, following
// each page's next address. The stand-in answers one request at a time, so no opening can be
// quicker than this; the pages are kept for the floor.
struct ServedLists {
    double seconds = 0;
    std::vector<QByteArray> pages;
    qint64 bytes = 0;
};

ServedLists serveLists(StandinPlatform &platform, int pageSize)
{
    const QString access = json::textAt(platform.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                                                        QString::fromLatin1(StandinPlatform::adminPassword)),
                                        "access");
    const StandinPlatform::Headers headers
        = StandinPlatform::authHeaders(access, platform.businessId(access, BusinessName));
    QNetworkAccessManager network;
    ServedLists served;
    QElapsedTimer clock;
    clock.start();
    for (const char *kind : {"products", "stock", "customers"}) {
        QString address = platform.baseUrl() + QStringLiteral("/api/%1/?page_size=%2").arg(QLatin1String(kind)).arg(pageSize);
        while (!address.isEmpty()) {
            QByteArray page = fetch(network, address, headers);
            // Only the next address is read here; the pages are parsed by the floor below.
            const qsizetype at = page.indexOf("\"next\":");
            const qsizetype end = at < 0 ? -1 : page.indexOf(',', at);
            const Json next = end < 0 ? Json() : json::parseOrDiscarded(page.mid(at + 7, end - at - 7));
            address = next.is_string() ? http::resolve(platform.baseUrl(), json::text(next)).toString() : QString();
            served.bytes += page.size();
            served.pages.push_back(std::move(page));
        }
    }
    served.seconds = double(clock.nsecsElapsed()) / 1e9;
    return served;
}

// Receiving the pages over loopback with nothing in between: a bare server answers each
// one-byte request on one connection with the next page (its length first), a bare client reads
// it whole.
double loopbackSeconds(const std::vector<QByteArray> &pages)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 1) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return -1;
    const auto noDelay = [](int socket) {
        const int on = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    };
    const auto sendAll = [](int socket, const char *data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(socket, data, size, 0);
            if (sent <= 0)
                return false;
            data += sent;
            size -= std::size_t(sent);
        }
        return true;
    };
    const auto receiveAll = [](int socket, char *data, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::recv(socket, data, size, 0);
            if (got <= 0)
                return false;
            data += got;
            size -= std::size_t(got);
        }
        return true;
    };
    std::thread server([&] {
        const int connection = ::accept(listener, nullptr, nullptr);
        noDelay(connection);
        char request = 0;
        for (const QByteArray &page : pages) {
            const quint64 size = quint64(page.size());
            if (!receiveAll(connection, &request, 1) || !sendAll(connection, reinterpret_cast<const char *>(&size), sizeof size)
                || !sendAll(connection, page.constData(), std::size_t(page.size())))
                break;
        }
        ::close(connection);
    });
    const int client = ::socket(AF_INET, SOCK_STREAM, 0);
    noDelay(client);
    QElapsedTimer clock;
    clock.start();
    bool whole = ::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    QByteArray received;
    for (std::size_t i = 0; whole && i < pages.size(); ++i) {
        quint64 size = 0;
        whole = sendAll(client, "?", 1) && receiveAll(client, reinterpret_cast<char *>(&size), sizeof size);
        if (whole) {
            received.resize(qsizetype(size));
            whole = receiveAll(client, received.data(), std::size_t(size));
        }
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    ::close(client);
    server.join();
    ::close(listener);
    return whole ? seconds : -1;
}

// Parsing the pages with simdjson's DOM parser (its fastest code for this processor, chosen at
// run time), one after the other on one thread; the records are counted so nothing is skipped.
double parseSeconds(const std::vector<QByteArray> &pages, std::size_t &records)
{
    std::vector<simdjson::padded_string> padded;
    for (const QByteArray &page : pages)
        padded.emplace_back(page.constData(), std::size_t(page.size()));
    simdjson::dom::parser parser;
    records = 0;
    QElapsedTimer clock;
    clock.start();
    for (const simdjson::padded_string &page : padded) {
        simdjson::dom::element document;
        if (parser.parse(page).get(document))
            return -1;
        simdjson::dom::array results;
        if (!document["results"].get_array().get(results))
            records += results.size();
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

// The figures of one measure over its runs, summed up in one line a script can read.
struct Measure {
    std::vector<StepFigures> steps;
    std::vector<double> bytesPerRecord;
    std::vector<double> bytesPerRecordTrimmed;
    std::vector<double> listBytesPerRecord;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename Field>
std::vector<double> column(const Measure &measure, Field field)
{
    std::vector<double> values;
    for (const StepFigures &step : measure.steps)
        values.push_back(field(step));
    return values;
}

void summarise(const char *name, const Measure &measure, double floorSeconds)
{
    if (measure.steps.empty())
        return;
    const std::vector<double> walls = column(measure, [](const StepFigures &s) { return s.seconds; });
    const std::vector<double> cpus = column(measure, [](const StepFigures &s) { return s.cpuSeconds; });
    const std::vector<double> peaks = column(measure, [](const StepFigures &s) { return s.peakMiB; });
    const std::vector<double> stalls = column(measure, [](const StepFigures &s) { return s.longestStallMs; });
    std::printf("open-business %s: runs=%zu wall_s=%.3f wall_s_min=%.3f cpu_s=%.3f cpu_s_min=%.3f "
                "peak_rss_mib=%.0f peak_rss_mib_max=%.0f",
                name, walls.size(), median(walls), *std::min_element(walls.begin(), walls.end()), median(cpus),
                *std::min_element(cpus.begin(), cpus.end()), median(peaks), *std::max_element(peaks.begin(), peaks.end()));
    if (!measure.bytesPerRecord.empty())
        std::printf(" bytes_per_record=%.0f bytes_per_record_trimmed=%.0f list_bytes_per_record=%.0f",
                    median(measure.bytesPerRecord), median(measure.bytesPerRecordTrimmed),
                    median(measure.listBytesPerRecord));
    std::printf(" longest_stall_ms=%.1f", *std::max_element(stalls.begin(), stalls.end()));
    if (floorSeconds > 0)
        std::printf(" floor_s=%.3f ratio=%.2f ratio_min=%.2f", floorSeconds, median(walls) / floorSeconds,
                    *std::min_element(walls.begin(), walls.end()) / floorSeconds);
    std::printf("\n");
}

// What opening holds per record: the resident size it added, over the records it loaded; or
// the same once the allocator has given its free memory back.
double bytesPerRecord(const RunFigures &figures, bool trimmed = false)
{
    const std::size_t records = figures.products + figures.stock + figures.customers;
    if (records == 0)
        return -1;
    const double after = trimmed ? figures.residentTrimmedMiB : figures.opening.residentAfterMiB;
    return (after - figures.opening.residentBeforeMiB) * 1024 * 1024 / double(records);
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // As the application's start does.
    freed_memory::placeBigBlocksApart();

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
    // Engines started from now on serve pages of the same size.
    engine.setSwitch(QStringLiteral("PAGE_SIZE"), QString::number(servedPageSize));
    ServedLists served = serveLists(platform, servedPageSize);
    std::size_t floorRecords = 0;
    const double transfer = loopbackSeconds(served.pages);
    const double parse = parseSeconds(served.pages, floorRecords);
    const double floorSeconds = transfer + parse;
    std::printf("stand-in serving the three big lists alone (pages of %d): %.3f s; %zu pages, %.1f MiB\n"
                "floor: loopback transfer %.3f s + simdjson parse %.3f s = %.3f s for %zu records\n",
                servedPageSize, served.seconds, served.pages.size(), double(served.bytes) / 1048576.0, transfer, parse,
                floorSeconds, floorRecords);
    std::fflush(stdout);
    // The floor's pages are the benchmark's, not the application's: let go of before the runs, so
    // the resident sizes measured are the application's own.
    std::vector<QByteArray>().swap(served.pages);
    malloc_trim(0);

    std::map<std::string, Measure> measures;
    const auto keep = [&measures](const char *opening, const char *refresh, const RunFigures &figures) {
        if (!figures.failure.isEmpty())
            return;
        measures[opening].steps.push_back(figures.opening);
        measures[opening].bytesPerRecord.push_back(bytesPerRecord(figures));
        measures[opening].bytesPerRecordTrimmed.push_back(bytesPerRecord(figures, true));
        const std::size_t records = figures.products + figures.stock + figures.customers;
        measures[opening].listBytesPerRecord.push_back(records ? double(figures.listBytes) / double(records) : -1);
        if (figures.refresh)
            measures[refresh].steps.push_back(*figures.refresh);
    };
    int failures = 0;
    if (chosen == QLatin1String("cloud") || chosen == QLatin1String("both")) {
        for (int run = 1; run <= runCount; ++run) {
            const RunFigures figures = measureOpening(
                platform, [](Session &session, const Json &business) { return openFromCloud(session, business); },
                true);
            report(QStringLiteral("cloud"), run, figures);
            keep("cloud", "cloud refresh", figures);
            failures += figures.failure.isEmpty() ? 0 : 1;
        }
    }
    if (chosen == QLatin1String("engine") || chosen == QLatin1String("both")) {
        // One more run: the first is the first activation, measured apart.
        for (int run = 1; run <= runCount + 1; ++run) {
            const RunFigures figures = measureOpening(
                platform, [](Session &session, const Json &business) { return session.choose(business); },
                true);
            report(run == 1 ? QStringLiteral("engine (1st activation)") : QStringLiteral("engine"), run,
                   figures);
            keep(run == 1 ? "engine first" : "engine", "engine refresh", figures);
            failures += figures.failure.isEmpty() ? 0 : 1;
        }
    }
    std::printf("open-business floor: floor_s=%.3f transfer_s=%.3f parse_s=%.3f served_s=%.3f mib=%.1f records=%zu "
                "json_bytes_per_record=%.0f\n",
                floorSeconds, transfer, parse, served.seconds, double(served.bytes) / 1048576.0, floorRecords,
                floorRecords ? double(served.bytes) / double(floorRecords) : 0.0);
    for (const char *name : {"cloud", "cloud refresh", "engine first", "engine", "engine refresh"}) {
        const auto found = measures.find(name);
        if (found != measures.end())
            summarise(name, found->second, std::string(name).find("refresh") == std::string::npos ? floorSeconds : 0);
    }
    std::fflush(stdout);
    platform::install(nullptr);
    return failures == 0 ? 0 : 1;
}
