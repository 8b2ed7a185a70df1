// "Prepare sale for delivery" over a business of 20,000 recorded sales: keeping the sales of the
// branches that run delivery and filling the "Original sale receipt" drop-down must take less
// than 50 ms, or the form opens late. Run from a Release build:
//   build-release/bench/bench_delivery_preparation
#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include "base/service/delivery_preparation.h"
#include "base/session/branch_access.h"
#include "gui/service/delivery_forms.h"

namespace {

constexpr int SaleCount = 20000;
const char *branches[] = {"b-main", "b-airport", "b-westlands", "b-mombasa"};

// Sales shaped like the platform's: a receipt reference on most, lines and payments on all.
const Json &sales()
{
    static const Json list = [] {
        Json all = Json::array();
        for (int i = 0; i < SaleCount; ++i) {
            Json sale = Json::object();
            sale["id"] =
                QStringLiteral("5f0c3c52-3d64-4b8e-9a57-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
            sale["branch"] = branches[i % 4];
            sale["device"] = "till-1";
            if (i % 10 != 0)
                sale["receipt"] =
                    QStringLiteral("TV-%1").arg(i, 26, 36, QLatin1Char('A')).toUpper().toStdString();
            sale["occurred_at"] = "2026-03-01T09:30:00.000Z";
            sale["lines"] = Json::array({{{"product", "p-1"}, {"quantity", "2"}, {"unit_price", "250.00"}},
                                         {{"product", "p-2"}, {"quantity", "1"}, {"unit_price", "1200.00"}}});
            sale["payments"] = Json::array({{{"method", "cash"}, {"amount", "1700.00"}}});
            all.push_back(std::move(sale));
        }
        return all;
    }();
    return list;
}

// Two of the four branches run delivery.
BranchAccess access()
{
    return BranchAccess::fromWorkspace({{"branch_modules",
                                         {{"b-main", {"distribution"}},
                                          {"b-airport", Json::array()},
                                          {"b-westlands", {"distribution", "serials"}},
                                          {"b-mombasa", {"serials"}}}}});
}

void BM_DeliveryPreparation_OfferedSales(benchmark::State &state)
{
    const BranchAccess rules = access();
    for (auto _ : state) {
        auto offered = DeliveryPreparation::offeredSales(sales(), rules);
        benchmark::DoNotOptimize(offered);
    }
}

void BM_DeliveryPreparation_FillReceiptDropDown(benchmark::State &state)
{
    const BranchAccess rules = access();
    QComboBox choice;
    for (auto _ : state) {
        fillSaleChoice(&choice, DeliveryPreparation::offeredSales(sales(), rules));
        benchmark::DoNotOptimize(choice.count());
    }
    state.counters["offered"] = choice.count();
}

BENCHMARK(BM_DeliveryPreparation_OfferedSales)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeliveryPreparation_FillReceiptDropDown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sales();  // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
