// The till's product search over a catalogue of 100,000 cached products, per keystroke. The till
// searches on every change of the search field: a keystroke through the till page must cost at
// most twice a plain substring scan of the same texts (the floor), and the search lines of a new
// catalogue are built on a worker, never on the user-interface thread.
// Run from a Release build:
//   build-release/bench/bench_till_search
// After Google Benchmark's table it prints one line a script can read:
//   till-search: keystroke_ms=... scan_ms=... ratio=... index_build_ms=... (medians, with _min)
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_catalogue_view.h"
#include "base/checkout/till_search.h"
#include "base/session/session.h"
#include "base/platform/memory_secure_store.h"
#include "base/platform/platform.h"
#include "base/platform/platform_registry.h"

namespace {

constexpr int ProductCount = 100000;

const char *brands[] = {"Jogoo", "Pembe", "Soko", "Kifaru", "Tausi", "Nyota", "Simba", "Baraka"};
const char *lines[] = {"Maize Flour", "Wheat Flour", "Pishori Rice", "Sugar", "Cooking Oil", "Tea Leaves",
                       "Long Life Milk", "White Bread", "Spaghetti", "Cola Soda", "Mineral Water", "Bar Soap",
                       "Washing Powder", "Toilet Paper", "Toothpaste", "Exercise Book", "Ballpoint Pen",
                       "Power Bank", "USB Charger", "LED Bulb"};
const char *sizes[] = {"250g", "500g", "1kg", "2kg", "5kg", "300ml", "500ml", "1L", "2L", "pack of 6"};

// A catalogue shaped like the platform's: names of brand, line and size, SKUs and EAN-13 codes.
Json catalogue()
{
    Json products = Json::array();
    for (int i = 0; i < ProductCount; ++i) {
        const QString name = QStringLiteral("%1 %2 %3 No. %4")
                                 .arg(QLatin1String(brands[i % 8]), QLatin1String(lines[(i / 8) % 20]),
                                      QLatin1String(sizes[(i / 160) % 10]))
                                 .arg(i);
        Json product = Json::object();
        product["id"] = QStringLiteral("p-%1").arg(i).toStdString();
        product["name"] = name.toStdString();
        product["display_name"] = name.toStdString();
        product["sku"] = QStringLiteral("BT-%1").arg(i + 1, 6, 10, QLatin1Char('0')).toStdString();
        product["barcode"] = QStringLiteral("616%1").arg(i, 10, 10, QLatin1Char('0')).toStdString();
        product["item_kind"] = "goods";
        product["selling_price"] = "120.00";
        product["tax_rate"] = "16.00";
        product["archived"] = i % 97 == 0;
        products.push_back(std::move(product));
    }
    return products;
}

const CompactList &products()
{
    static const CompactList list = CompactList::fromJson(catalogue(), Session::productColumns());
    return list;
}

// The floor: the same texts, lower-cased, each searched with a plain substring find.
const std::vector<std::string> &plainTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> all;
        for (const CompactRecord product : products()) {
            std::string text = (product.text("display_name") + u' ' + product.text("sku") + u' ' + product.text("barcode")
                                + u' ' + product.text("style_code"))
                                   .toLower()
                                   .toStdString();
            all.push_back(std::move(text));
        }
        return all;
    }();
    return texts;
}

std::size_t plainScan(const std::string &needle)
{
    std::size_t found = 0;
    for (const std::string &text : plainTexts())
        found += text.find(needle) != std::string::npos;
    return found;
}

// A search whose lines are built (on a worker, as in the till), ready for keystrokes.
void waitUntilIndexed(TillSearch &search)
{
    search.matching(products(), QString());
    while (search.indexing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Typing a search, one keystroke at a time, then clearing it: most keystrokes narrow the
// previous answer.
const QStringList &typing()
{
    static const QStringList texts = {QStringLiteral("s"),       QStringLiteral("su"),       QStringLiteral("sug"),
                                      QStringLiteral("suga"),    QStringLiteral("sugar"),    QStringLiteral("sugar "),
                                      QStringLiteral("sugar 5"), QStringLiteral("sugar 50"), QStringLiteral("sugar 500"),
                                      QStringLiteral("")};
    return texts;
}

// A till page over the catalogue, its search lines built, ready for keystrokes.
class ReadyTillPage {
public:
    ReadyTillPage()
    {
        m_registry.registerSecureStore(&m_store);
        platform::install(&m_registry);
        m_session.emplace();
        m_session->setProducts(products());
        PageContext context;
        context.session = &*m_session;
        m_page.emplace(context);
        m_page->resize(1032, 620);
        field()->setText(QStringLiteral("x"));
        while (m_page->till().searchIndexing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    ~ReadyTillPage()
    {
        m_page.reset();
        m_session.reset();
        platform::install(nullptr);
    }
    Session &session() { return *m_session; }
    CheckoutPage &page() { return *m_page; }
    QLineEdit *field() { return m_page->catalogue()->searchField(); }

private:
    MemorySecureStore m_store;
    PlatformRegistry m_registry;
    std::optional<Session> m_session;
    std::optional<CheckoutPage> m_page;
};

// Building the search lines, which the till does on a worker.
void BM_TillSearch_IndexOf100k(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(TillSearch::linesOf(products()).text.size());
}

// The floor of a keystroke: a plain substring scan of the same texts.
void BM_PlainScan(benchmark::State &state)
{
    plainTexts();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(plainScan(flip ? "maize" : "soda"));
    }
}

// The worst keystroke: a text that does not extend the last one, so all 100,000 lines are read.
void BM_TillSearch_KeystrokeFullScan(benchmark::State &state)
{
    TillSearch search;
    waitUntilIndexed(search);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(search.matching(products(), flip ? QStringLiteral("maize") : QStringLiteral("soda")).size());
    }
}

void BM_TillSearch_KeystrokeTyping(benchmark::State &state)
{
    TillSearch search;
    waitUntilIndexed(search);
    for (auto _ : state) {
        for (const QString &text : typing())
            benchmark::DoNotOptimize(search.matching(products(), text).size());
    }
    state.SetItemsProcessed(state.iterations() * typing().size());
}

// A keystroke in the till page's search field: the search plus the products drawn from it.
void BM_TillPage_Keystroke(benchmark::State &state)
{
    ReadyTillPage till;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        till.field()->setText(flip ? QStringLiteral("maize") : QStringLiteral("soda"));
    }
}

// A change of the Session (a refresh, a sale) with 100,000 stock rows: the till redraws, reading
// the stock of its branch again; the search answer is kept.
void BM_TillPage_SessionChange(benchmark::State &state)
{
    ReadyTillPage till;
    Json stock = Json::array();
    for (const CompactRecord product : products()) {
        Json row = Json::object();
        row["product"] = json::toStd(product.id());
        row["branch"] = "b-1";
        row["quantity"] = "42.000";
        stock.push_back(std::move(row));
    }
    till.session().setStock(stock);
    till.session().setBranch(QStringLiteral("b-1"));
    till.field()->setText(QStringLiteral("sugar"));
    for (auto _ : state)
        till.session().notify();
}

BENCHMARK(BM_TillSearch_IndexOf100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillSearch_KeystrokeFullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillSearch_KeystrokeTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillPage_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillPage_SessionChange)->Unit(benchmark::kMillisecond);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds of each of count runs of work.
template <typename Work>
std::vector<double> timed(int count, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        work(i);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return times;
}

// The line for scripts: a keystroke through the till page against the plain scan, and the
// build of the search lines (on a worker in the till).
void summary()
{
    std::vector<double> keystrokes;
    {
        ReadyTillPage till;
        keystrokes = timed(201, [&till](int i) {
            till.field()->setText(i % 2 ? QStringLiteral("maize") : QStringLiteral("soda"));
        });
    }
    const std::vector<double> scans = timed(201, [](int i) { benchmark::DoNotOptimize(plainScan(i % 2 ? "maize" : "soda")); });
    const std::vector<double> builds = timed(7, [](int) { benchmark::DoNotOptimize(TillSearch::linesOf(products()).text.size()); });
    std::printf("till-search: keystroke_ms=%.3f keystroke_ms_min=%.3f scan_ms=%.3f scan_ms_min=%.3f ratio=%.2f "
                "index_build_ms=%.1f index_build_ms_min=%.1f\n",
                median(keystrokes), *std::min_element(keystrokes.begin(), keystrokes.end()), median(scans),
                *std::min_element(scans.begin(), scans.end()), median(keystrokes) / median(scans), median(builds),
                *std::min_element(builds.begin(), builds.end()));
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    products();  // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    return 0;
}
