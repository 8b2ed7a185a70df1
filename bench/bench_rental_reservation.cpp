// The rentals desk's reservation dialog over a large fleet and customer list: the dialog must be
// ready (built, its branch's assets listed, shown) within 300 ms of the lists arriving, and the
// proposed hire charge, recomputed on every redraw (each tick and each moved time), must cost
// under 2 ms with 500 assets ticked. Run from a Release build:
//   build/bench/bench_rental_reservation
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QSet>

#include <benchmark/benchmark.h>

#include "base/rentals/rental_desk.h"
#include "base/rentals/rental_pricing.h"
#include "gui/rentals/reservation_dialog.h"

namespace {

constexpr int AssetCount = 5000;
constexpr int CustomerCount = 20000;
constexpr int Ticked = 500;

const char *periods[] = {"hour", "day", "week", "30_days"};

ReservationSetup largeSetup()
{
    ReservationSetup setup;
    setup.branches = Json::array({Json{{"id", "b-1"}, {"name", "Main Street"}}, Json{{"id", "b-2"}, {"name", "Airport Road"}}});
    setup.assets = Json::array();
    for (int i = 0; i < AssetCount; ++i) {
        Json asset = Json::object();
        asset["id"] = QStringLiteral("a-%1").arg(i).toStdString();
        asset["tag"] = QStringLiteral("EQ-%1").arg(i, 5, 10, QLatin1Char('0')).toStdString();
        asset["name"] = "Scaffold set";
        asset["branch"] = "b-1";
        asset["status"] = i % 10 == 0 ? "on_hire" : "available";
        asset["daily_rate"] = QStringLiteral("%1.50").arg(100 + i % 900).toStdString();
        asset["late_daily_rate"] = "250.00";
        asset["billing_period"] = periods[i % 4];
        asset["late_billing_period"] = "day";
        asset["required_deposit"] = "5000.00";
        setup.assets.push_back(std::move(asset));
    }
    Json customers = Json::array();
    for (int i = 0; i < CustomerCount; ++i)
        customers.push_back(Json{{"id", QStringLiteral("c-%1").arg(i).toStdString()},
                                 {"name", QStringLiteral("Customer number %1").arg(i).toStdString()}});
    setup.customers = CompactList::fromJson(customers, {"id", "name"});
    setup.start = *UtcInstant::parse(u"2025-03-01T08:00:00Z");
    setup.due = *UtcInstant::parse(u"2025-03-09T09:30:00Z");
    return setup;
}

const ReservationSetup &setup()
{
    static const ReservationSetup made = largeSetup();
    return made;
}

// From the lists to a dialog on screen with the branch's 5,000 assets listed.
void BM_ReservationDialog_Ready(benchmark::State &state)
{
    QWidget page;
    page.resize(1200, 800);
    page.show();
    for (auto _ : state) {
        auto *dialog = new ReservationDialog(&page, setup());
        QComboBox *branch = dialog->branchChoice();
        branch->setCurrentIndex(0);
        emit branch->activated(0);
        dialog->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(dialog->assetList()->count());
        state.PauseTiming();
        delete dialog;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// One redraw's proposal with 500 of the 5,000 assets ticked.
void BM_ReservationProposal_500Ticked(benchmark::State &state)
{
    const rental_pricing::ReservationProposal proposal(setup().assets);
    QSet<QString> chosen;
    for (int i = 0; i < AssetCount && chosen.size() < Ticked; i += AssetCount / Ticked)
        chosen.insert(QStringLiteral("a-%1").arg(i));
    for (auto _ : state)
        benchmark::DoNotOptimize(proposal.line(chosen, setup().start, setup().due));
}

// The same through the dialog: a tick on the list, as the user makes it, with 500 ticked.
void BM_ReservationDialog_Tick(benchmark::State &state)
{
    QWidget page;
    auto *dialog = new ReservationDialog(&page, setup());
    dialog->branchChoice()->setCurrentIndex(0);
    emit dialog->branchChoice()->activated(0);
    QListWidget *assets = dialog->assetList();
    for (int i = 0; i < Ticked; ++i)
        assets->item(i * (assets->count() / Ticked))->setCheckState(Qt::Checked);
    QListWidgetItem *toggled = assets->item(1);
    for (auto _ : state) {
        toggled->setCheckState(toggled->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        benchmark::DoNotOptimize(dialog->proposalLine()->text());
    }
    delete dialog;
}

BENCHMARK(BM_ReservationDialog_Ready)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ReservationProposal_500Ticked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReservationDialog_Tick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    setup();  // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
