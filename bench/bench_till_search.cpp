// The till's product search over a catalogue of 100,000 cached products, per keystroke. The till
// searches on every change of the search field, so a keystroke must cost less than a frame
// (16 ms): the search alone, and the search with the catalogue list drawn from its answer.
// Run from a Release build:
//   build-release/bench/bench_till_search
#include <QApplication>
#include <QLineEdit>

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

const Json &products()
{
    static const Json list = catalogue();
    return list;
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

void BM_TillSearch_IndexOf100k(benchmark::State &state)
{
    for (auto _ : state) {
        TillSearch search;
        benchmark::DoNotOptimize(search.matching(products(), QString()).size());
    }
}

// The worst keystroke: a text that does not extend the last one, so all 100,000 lines are read.
void BM_TillSearch_KeystrokeFullScan(benchmark::State &state)
{
    TillSearch search;
    search.matching(products(), QString());
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(search.matching(products(), flip ? QStringLiteral("maize") : QStringLiteral("soda")).size());
    }
}

void BM_TillSearch_KeystrokeTyping(benchmark::State &state)
{
    TillSearch search;
    search.matching(products(), QString());
    for (auto _ : state) {
        for (const QString &text : typing())
            benchmark::DoNotOptimize(search.matching(products(), text).size());
    }
    state.SetItemsProcessed(state.iterations() * typing().size());
}

// A keystroke in the till page's search field: the search plus the products drawn from it.
void BM_TillPage_Keystroke(benchmark::State &state)
{
    MemorySecureStore store;
    PlatformRegistry registry;
    registry.registerSecureStore(&store);
    platform::install(&registry);
    {
        Session session;
        session.setProducts(products());
        PageContext context;
        context.session = &session;
        CheckoutPage page(context);
        page.resize(1032, 620);
        QLineEdit *field = page.catalogue()->searchField();
        field->setText(QStringLiteral("x"));
        bool flip = false;
        for (auto _ : state) {
            flip = !flip;
            field->setText(flip ? QStringLiteral("maize") : QStringLiteral("soda"));
        }
    }
    platform::install(nullptr);
}

// A change of the Session (a refresh, a sale) with 100,000 stock rows: the till redraws, reading
// the stock of its branch again; the search answer is kept.
void BM_TillPage_SessionChange(benchmark::State &state)
{
    MemorySecureStore store;
    PlatformRegistry registry;
    registry.registerSecureStore(&store);
    platform::install(&registry);
    {
        Session session;
        session.setProducts(products());
        Json stock = Json::array();
        for (const Json &product : products()) {
            Json row = Json::object();
            row["product"] = product["id"];
            row["branch"] = "b-1";
            row["quantity"] = "42.000";
            stock.push_back(std::move(row));
        }
        session.setStock(std::move(stock));
        session.setBranch(QStringLiteral("b-1"));
        PageContext context;
        context.session = &session;
        CheckoutPage page(context);
        page.resize(1032, 620);
        page.catalogue()->searchField()->setText(QStringLiteral("sugar"));
        for (auto _ : state)
            session.notify();
    }
    platform::install(nullptr);
}

BENCHMARK(BM_TillSearch_IndexOf100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillSearch_KeystrokeFullScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillSearch_KeystrokeTyping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillPage_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TillPage_SessionChange)->Unit(benchmark::kMillisecond);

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
    return 0;
}
