// The till's picker over 100,000 products and the customer display's publishing of a large cart.
// The picker works out its categories and filter on every change of the search, and paints the
// visible grid; the till publishes the public cart after every redraw and compares its text.
// Run from a Release build:
//   build-release/bench/bench_till_extras
#include <QApplication>

#include <benchmark/benchmark.h>

#include "base/checkout/cart.h"
#include "base/checkout/catalogue_filter.h"
#include "base/customer_display/checkout_customer_display.h"
#include "base/customer_display/public_cart.h"
#include "base/session/session.h"
#include "gui/checkout/checkout_catalogue.h"

namespace {

constexpr int ProductCount = 100000;

// The list as the Session holds it: compact, with the Session's product columns.
const CompactList &products()
{
    static const CompactList list = [] {
        Json made = Json::array();
        for (int i = 0; i < ProductCount; ++i) {
            Json product = Json::object();
            product["id"] = QStringLiteral("p-%1").arg(i).toStdString();
            product["display_name"] = QStringLiteral("Product number %1").arg(i).toStdString();
            product["sku"] = QStringLiteral("SKU-%1").arg(i).toStdString();
            product["category"] = QStringLiteral("Category %1").arg(i % 40).toStdString();
            product["item_kind"] = i % 5 == 0 ? "service" : "goods";
            product["selling_price"] = "120.00";
            product["minimum_price"] = "100.00";
            made.push_back(std::move(product));
        }
        return CompactList::fromJson(made, Session::productColumns());
    }();
    return list;
}

std::vector<qsizetype> everyOther(int offset)
{
    std::vector<qsizetype> matches;
    for (qsizetype i = offset; i < ProductCount; i += 2)
        matches.push_back(i);
    return matches;
}

// A new search result: categories worked out again, then the chosen kind and category applied.
void BM_Picker_CategoriesAndFilterPerSearch(benchmark::State &state)
{
    const std::vector<qsizetype> first = everyOther(0);
    const std::vector<qsizetype> second = everyOther(1);
    CatalogueFilter filter;
    filter.setItemKind(QStringLiteral("goods"));
    filter.setCategory(QStringLiteral("Category 7"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        const std::vector<qsizetype> &matches = flip ? first : second;
        benchmark::DoNotOptimize(filter.categories(products(), matches).size());
        benchmark::DoNotOptimize(filter.shown(products(), matches).size());
    }
}

// Painting the grid in view (1280 x 720 worth of tiles).
void BM_Picker_PaintVisibleGrid(benchmark::State &state)
{
    std::vector<qsizetype> all(ProductCount);
    for (int i = 0; i < ProductCount; ++i)
        all[std::size_t(i)] = i;
    CheckoutCatalogue picker;
    picker.resize(860, 620);
    picker.setProducts(products(), all, QStringLiteral("KES"), {});
    picker.show();
    QApplication::processEvents();
    QPixmap target(picker.size());
    for (auto _ : state) {
        picker.render(&target);
    }
}

// One publish of a 500-line cart: the public cart built and its text compared with the last.
void BM_PublicCart_500Lines(benchmark::State &state)
{
    Cart cart;
    for (int i = 0; i < 500; ++i) {
        CartLine line;
        line.name = QStringLiteral("Item %1").arg(i);
        line.quantity = Decimal(1 + i % 3);
        line.price = Decimal::parse("149.99");
        line.taxRate = Decimal(16);
        line.taxInclusive = i % 2 == 0;
        cart.put(QStringLiteral("p-%1").arg(i), line);
    }
    CheckoutCustomerDisplay display([](const QUrl &) { return true; });
    for (auto _ : state)
        display.publish(publicCart(QStringLiteral("Main Street"), QStringLiteral("KES"), cart, QStringLiteral("Shop")));
}

BENCHMARK(BM_Picker_CategoriesAndFilterPerSearch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Picker_PaintVisibleGrid)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PublicCart_500Lines)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    products();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
