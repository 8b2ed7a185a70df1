// "Billed orders" of the tables desk lists every billed order. 20,000 orders must be in the
// virtual card list and painted under 100 ms, and each scroll by a page must build, lay out and
// paint its cards within a 16 ms frame.
// Run from a Release build:
//   build-release/bench/bench_dining_orders
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <benchmark/benchmark.h>

#include "base/session/branch_access.h"
#include "base/util/json.h"
#include "gui/hospitality/dining_order_cards.h"
#include "gui/kit/virtual_card_list.h"

namespace {

constexpr int OrderCount = 20000;

// Billed orders of one branch, each with two to four lines and one or two bills.
const Json &billedOrders()
{
    static const Json orders = [] {
        Json list = Json::array();
        for (int i = 0; i < OrderCount; ++i) {
            Json lines = Json::array();
            for (int l = 0; l < 2 + i % 3; ++l)
                lines.push_back({{"product", "p-" + std::to_string(l)}, {"description", "Chicken Burger (Hot, Chips)"},
                                 {"quantity", "2"}, {"remaining_quantity", "0"}, {"unit_price", "650.00"},
                                 {"instructions", l == 0 ? "No onions" : ""}});
            Json bills = Json::array({{{"receipt", "LKS-" + std::to_string(i)}, {"sale", "s-" + std::to_string(i)}}});
            if (i % 2)
                bills.push_back({{"receipt", "LKS-" + std::to_string(i) + "b"}, {"sale", "s-" + std::to_string(i) + "b"}});
            list.push_back({{"id", "o-" + std::to_string(i)}, {"reference", "DO-" + std::to_string(i)},
                            {"status", "billed"}, {"allowed_states", Json::array()}, {"mode", "dine_in"},
                            {"branch", "b-1"}, {"branch_name", "Lakeside"}, {"table_name", "Table 3"},
                            {"waiter_name", "Achieng Otieno"}, {"lines", lines}, {"bills", bills}});
        }
        return list;
    }();
    return orders;
}

BranchAccess access()
{
    return BranchAccess::fromWorkspace(json::parse(R"({"branch_modules":{"b-1":["hospitality"]}})"));
}

struct Desk {
    VirtualCardList list;
    DiningOrderCards cards{QFontMetrics(QApplication::font()).lineSpacing() + 4, DiningOrderCards::Actions{}};
    BranchAccess branches = access();

    Desk()
    {
        list.resize(1000, 720);
        list.show();
    }
    void fill()
    {
        const Json &orders = billedOrders();
        list.setRows(
            int(orders.size()),
            [this, &orders](int row) { return cards.card(orders.at(std::size_t(row)), QStringLiteral("administrator"), branches, false); },
            [this, &orders](int row, int width) {
                return cards.estimatedHeight(orders.at(std::size_t(row)), QStringLiteral("administrator"), branches, width);
            });
    }
    // Everything a frame does: pending layouts, the cards coming into view, the paint.
    void settle()
    {
        QCoreApplication::processEvents();
        list.repaint();
    }
};

void BM_BilledOrders_Fill(benchmark::State &state)
{
    Desk desk;
    for (auto _ : state) {
        desk.fill();
        desk.settle();
    }
    state.counters["live cards"] = desk.list.liveCards();
}

void BM_BilledOrders_ScrollOnePage(benchmark::State &state)
{
    Desk desk;
    desk.fill();
    desk.settle();
    QScrollBar *bar = desk.list.verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next >= bar->maximum())
            next = 0;
        bar->setValue(next);
        desk.settle();
    }
    state.counters["live cards"] = desk.list.liveCards();
}

BENCHMARK(BM_BilledOrders_Fill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilledOrders_ScrollOnePage)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
