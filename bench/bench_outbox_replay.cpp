// Replaying the offline outbox: 1,000 sales queued on this device are delivered to the stand-in
// platform by the Session's synchronisation (post each sale, then take its row off the outbox).
// Its floor is a bare client posting the same kind of sales to the same server one after the
// other: the server's own time. Target: at most 1 ms per sale over that floor.
//
// Run from a Release build:
//   build-release/bench/bench_outbox_replay [--sales 1000] [--runs 3]
// The last line reads, for scripts:
//   outbox-replay: sales=1000 runs=3 wall_s=... wall_s_min=... floor_s=... per_sale_ms=...
//       over_floor_ms=... over_floor_ms_min=...
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/net/api.h"
#include "base/util/describe.h"
#include "base/store/local_store.h"
#include "base/session/session.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"

namespace {

const QString ShopName = QStringLiteral("Sample Shop");

// What every sale of the benchmark is made from, so that the replay and the floor post sales of
// the same content.
struct SaleShape {
    Json branch;
    Json product;
    QString total;  // of one unit, 16 % on top
};

// Returns a copy of the first match in list order, or nothing when no record matches or the list
// is empty.
std::optional<Json> firstOf(const Json &list, const std::function<bool(const Json &)> &wanted)
{
    for (const Json &record : list) {
        if (wanted(record))
            return record;
    }
    return std::nullopt;
}

// A goods product taxed on top at 16 %, and what one unit of it costs.
std::optional<SaleShape> saleShape(Session &session)
{
    auto products = outcomeOf(session.api()->list(QStringLiteral("/api/products/")));
    auto branches = outcomeOf(session.api()->list(QStringLiteral("/api/branches/")));
    // The values are read only once both requests have succeeded. An empty product list needs no
    // check here, since firstOf then finds nothing.
    if (products.failure || branches.failure || branches.value->empty())
        return std::nullopt;
    // tax_inclusive must be exactly false, whereas archived only must not be true, so a null there
    // still passes.
    const std::optional<Json> goods = firstOf(*products.value, [](const Json &p) {
        return json::textAt(p, "item_kind") == QLatin1String("goods") && json::at(p, "tax_inclusive") == Json(false)
               && json::textAt(p, "tax_rate") == QLatin1String("16.00") && json::at(p, "archived") != Json(true);
    });
    if (!goods)
        return std::nullopt;
    // Adding 0.5 before the cut to an integer rounds to the nearest cent: 19.99 * 100 is slightly
    // below 1999 as a double and would otherwise become 1998.
    const qint64 cents = qint64(json::textAt(*goods, "selling_price").toDouble() * 100 + 0.5);
    // Tax is worked out in whole cents, with the 50 rounding halves up: 1999 * 16 + 50 is 32034,
    // divided by 100 gives 320, so the total is 2319.
    const qint64 withTax = cents + (cents * 16 + 50) / 100;
    // The cents are padded to two digits, so 2319 becomes "23.19" and 2905 becomes "29.05" rather
    // than "29.5".
    return SaleShape{json::at(branches.value->front(), "id"), *goods,
                     QStringLiteral("%1.%2").arg(withTax / 100).arg(withTax % 100, 2, 10, QLatin1Char('0'))};
}

// Each call makes a sale with its own new id, so no two queued or posted sales share one. It sells
// one unit, and the cash payment is the total that saleShape worked out for one unit with its tax.
Json sale(const SaleShape &shape)
{
    return Json{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()},
                {"branch", shape.branch},
                {"device", nullptr},
                {"shift", nullptr},
                {"receipt", "TV-BENCH"},
                {"occurred_at", "2025-03-01T09:30:00.000Z"},
                {"lines", Json::array({{{"product", json::at(shape.product, "id")},
                                        {"quantity", "1"},
                                        {"unit_price", json::at(shape.product, "selling_price")}}})},
                {"payments", Json::array({{{"method", "cash"}, {"amount", shape.total.toStdString()}}})}};
}

// The floor: the same kind of sales posted by a bare client, one after the other, with the
// Session's own headers.
double bareClientSeconds(Session &session, const SaleShape &shape, int count, int &failures)
{
    QNetworkAccessManager network;
    QElapsedTimer clock;
    // The bodies are made before the clock starts, so creating ids and writing JSON do not add to
    // the floor.
    std::vector<QByteArray> bodies;
    for (int i = 0; i < count; ++i)
        bodies.push_back(json::toBytes(sale(shape)));
    const HttpHeaders &headers = session.api()->client().headers();
    clock.start();
    for (const QByteArray &body : bodies) {
        QNetworkRequest request(QUrl(session.api()->baseUrl() + QStringLiteral("/api/sales/")));
        for (const auto &[name, value] : headers.entries())
            request.setRawHeader(name, value.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
        QNetworkReply *reply = network.post(request, body);
        // Waiting in a local event loop until the reply has finished keeps the posts strictly one
        // after the other. The finished signal is delivered through the event loop, so connecting
        // after the post does not miss it.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        // Integer division keeps the status class: 201 gives 2 and passes, 404 gives 4. A request
        // that got no answer has no status, which reads as 0 and counts as a failure.
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 != 2)
            ++failures;
        reply->deleteLater();
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

// Takes its list by value, so sorting leaves the caller's order of runs alone. The list must not
// be empty; main makes sure of that with at least one run. Three values give the middle one, four
// give the mean of the second and third.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption salesOption(QStringLiteral("sales"), QStringLiteral("queued sales per run"),
                                         QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("runs"), QStringLiteral("n"),
                                        QStringLiteral("3"));
    parser.addOptions({salesOption, runsOption});
    parser.process(app);
    // Text that is not a number reads as 0 and is raised to 1, as are negative numbers. The
    // divisions by count and the medians below rely on both values being at least 1.
    const int count = std::max(1, parser.value(salesOption).toInt());
    const int runs = std::max(1, parser.value(runsOption).toInt());

    // The steps build on each other and stop at the first that fails: start the platform, sign in,
    // open the shop.
    SessionFixture fixture;
    if (!fixture.start() || !fixture.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                                            QString::fromLatin1(StandinPlatform::adminPassword))
        || !fixture.openBusiness(ShopName)) {
        std::fprintf(stderr, "The stand-in shop could not be opened: %s %s\n", qPrintable(fixture.errorText()),
                     qPrintable(fixture.failure()));
        return 1;
    }
    // The Session belongs to the fixture, so this reference is good only as long as the fixture
    // lives.
    Session &session = fixture.session();
    const std::optional<SaleShape> shape = saleShape(session);
    if (!shape) {
        std::fprintf(stderr, "The shop has no goods product taxed at 16 %% on top.\n");
        return 1;
    }

    std::vector<double> replays;
    std::vector<double> floors;
    // Each entry sets a replay against the floor of its own run, so the reported over_floor_ms is
    // the median of these differences, not the difference of the two medians.
    std::vector<double> overFloor;
    int failures = 0;
    for (int run = 1; run <= runs; ++run) {
        // Filling the outbox comes before the clock starts, so only the delivery is timed. A sale
        // that cannot be queued ends the program, because the run would no longer have the stated
        // number of sales.
        for (int i = 0; i < count; ++i) {
            if (outcomeOf(session.local().enqueue(session.scope(), sale(*shape))).failure) {
                std::fprintf(stderr, "A sale could not be queued.\n");
                return 1;
            }
        }
        QElapsedTimer clock;
        clock.start();
        auto synced = outcomeOf(session.sync(true));
        const double replay = double(clock.nsecsElapsed()) / 1e9;
        const int left = int(outcomeOf(session.local().pending(session.scope())).value.value_or(QList<OutboxRow>()).size());
        // A synchronisation can end without a failure and still leave rows in the outbox, so both
        // are checked. Without a failure to describe, the message shows the Session's status
        // instead.
        if (synced.failure || left != 0) {
            std::fprintf(stderr, "run %d: the replay left %d sales: %s\n", run, left,
                         synced.failure ? qPrintable(describe(synced.failure)) : qPrintable(session.status()));
            // The run goes on after this and its times still enter the summary; the count is
            // printed there and makes the exit code 1.
            ++failures;
        }
        // Posts as many sales as were just replayed, to the same server. Posts that were refused
        // add to the same failure count.
        const double floor = bareClientSeconds(session, *shape, count, failures);
        replays.push_back(replay);
        floors.push_back(floor);
        // Seconds for the whole run become milliseconds per sale: a replay of 3 s over a floor of
        // 2 s with 1,000 sales gives 1 ms. The value is negative if the replay was quicker than
        // the bare client.
        overFloor.push_back((replay - floor) / count * 1000);
        std::printf("run %d: replay of %d sales %.3f s (%.2f ms a sale), bare client %.3f s (%.2f ms a sale), "
                    "%.2f ms a sale over the floor\n",
                    run, count, replay, replay / count * 1000, floor, floor / count * 1000, overFloor.back());
        std::fflush(stdout);
    }
    std::printf("outbox-replay: sales=%d runs=%d wall_s=%.3f wall_s_min=%.3f floor_s=%.3f per_sale_ms=%.3f "
                "over_floor_ms=%.3f over_floor_ms_min=%.3f failures=%d\n",
                count, runs, median(replays), *std::min_element(replays.begin(), replays.end()), median(floors),
                median(replays) / count * 1000, median(overFloor), *std::min_element(overFloor.begin(), overFloor.end()),
                failures);
    return failures == 0 ? 0 : 1;
}
