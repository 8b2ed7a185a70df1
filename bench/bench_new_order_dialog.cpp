// The new dining order dialog over 100,000 products and 20,000 customers must be ready (the
// menu items sorted out, the form built and shown) under 300 ms once the lists have arrived.
// Run from a Release build:
//   build-release/bench/bench_new_order_dialog
#include <QApplication>

#include <benchmark/benchmark.h>

#include "base/hospitality/dining_order_form.h"
#include "base/session/session.h"
#include "base/util/json.h"
#include "gui/hospitality/dining_create_dialog.h"
#include "support/http_test_task.h"

namespace {

constexpr int ProductCount = 100000;
constexpr int CustomerCount = 20000;

// The lists are built on the first call and kept in a static, so the benchmark library can call
// the benchmark function several times without making 120,000 records again. Callers get a copy.
DiningOrderForm::Lists arrivedLists()
{
    static const DiningOrderForm::Lists lists = [] {
        DiningOrderForm::Lists made;
        made.workspace = json::parse(R"({"branch_modules":{"b-1":["hospitality"]}})");
        made.branches = Json::array({{{"id", "b-1"}, {"name", "Lakeside"}}});
        Json products = Json::array();
        // Every 50th product is archived (0, 50, 100 and so on), which makes 2,000 of the 100,000,
        // so the dialog also has archived records to deal with.
        for (int i = 0; i < ProductCount; ++i)
            products.push_back({{"id", "p-" + std::to_string(i)}, {"name", "Menu item " + std::to_string(i)},
                                {"display_name", "Menu item " + std::to_string(i)}, {"selling_price", "250.00"},
                                {"archived", i % 50 == 0}});
        made.products = CompactList::fromJson(products, Session::productColumns());
        Json customers = Json::array();
        for (int i = 0; i < CustomerCount; ++i)
            customers.push_back({{"id", "c-" + std::to_string(i)}, {"name", "Customer " + std::to_string(i)}});
        made.customers = CompactList::fromJson(customers, Session::customerColumns());
        Json tables = Json::array();
        for (int i = 0; i < 40; ++i)
            tables.push_back({{"id", "t-" + std::to_string(i)}, {"name", "Table " + std::to_string(i)},
                              {"branch", "b-1"}, {"active", true}});
        made.tables = std::move(tables);
        return made;
    }();
    return lists;
}

void BM_NewOrderDialog_ReadyAfterLists(benchmark::State &state)
{
    const DiningOrderForm::Lists lists = arrivedLists();
    for (auto _ : state) {
        // A new dialog for each iteration keeps its construction inside the measured time.
        auto *dialog = new DiningCreateDialog(nullptr, nullptr, nullptr, false);
        dialog->show();
        outcomeOf(dialog->form().offer(lists));
        // Events still waiting after the offer are handled here, so their work counts towards the
        // time as well.
        QCoreApplication::processEvents();
        // SkipWithError only marks the benchmark as failed and does not leave the loop body, so
        // the delete below still runs.
        if (!dialog->ready())
            state.SkipWithError("the dialog did not show its form");
        delete dialog;
    }
}

BENCHMARK(BM_NewOrderDialog_ReadyAfterLists)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Widgets need the QApplication, so it must exist before any benchmark runs.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
