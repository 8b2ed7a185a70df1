// The membership class place picker over 20,000 membership terms: keeping the active terms of
// the class's branch (and offer) and filling the "Member and paid term" choice must stay under
// 50 ms, so "Reserve member place" opens without a visible pause once the terms are loaded.
// Run from a Release build:
//   build-release/bench/bench_class_place_picker
#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include "base/memberships/member_class_rules.h"
#include "base/util/json.h"

namespace {

constexpr int TermCount = 20000;

const char *statuses[] = {"active", "active", "active", "pending", "suspended", "cancelled"};

// Terms spread over four branches and three offers per branch, most of them active.
Json terms()
{
    Json list = Json::array();
    for (int i = 0; i < TermCount; ++i) {
        Json term = Json::object();
        term["id"] = QStringLiteral("t-%1").arg(i).toStdString();
        term["customer"] = QStringLiteral("c-%1").arg(i % 5000).toStdString();
        term["customer_name"] = QStringLiteral("Member %1 Wanjiku").arg(i).toStdString();
        term["name"] = "Monthly gym";
        term["offer"] = QStringLiteral("o-%1-%2").arg(i % 4).arg(i % 3).toStdString();
        term["branch"] = QStringLiteral("b-%1").arg(i % 4).toStdString();
        term["status"] = statuses[i % 6];
        term["effective_status"] = statuses[i % 6];
        term["reference"] = QStringLiteral("MEM-%1").arg(i + 1, 5, 10, QLatin1Char('0')).toStdString();
        term["ends_on"] = "2025-04-30";
        term["revision"] = 1;
        list.push_back(std::move(term));
    }
    return list;
}

const Json &loaded()
{
    static const Json list = terms();
    return list;
}

void fill(QComboBox &choice, const Json &options)
{
    choice.clear();
    QStringList names;
    names.reserve(static_cast<qsizetype>(options.size()));
    for (const Json &option : options)
        names << json::textAt(option, "name");
    choice.addItems(names);
}

void BM_PlacePicker_AnyOffer(benchmark::State &state)
{
    const Json session{{"id", "k-1"}, {"branch", "b-1"}, {"offer", nullptr}};
    QComboBox choice;
    for (auto _ : state) {
        const Json options = member_class_rules::placeChoices(loaded(), session);
        fill(choice, options);
        benchmark::DoNotOptimize(choice.count());
    }
}

void BM_PlacePicker_OneOffer(benchmark::State &state)
{
    const Json session{{"id", "k-1"}, {"branch", "b-1"}, {"offer", "o-1-1"}};
    QComboBox choice;
    for (auto _ : state) {
        const Json options = member_class_rules::placeChoices(loaded(), session);
        fill(choice, options);
        benchmark::DoNotOptimize(choice.count());
    }
}

BENCHMARK(BM_PlacePicker_AnyOffer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlacePicker_OneOffer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    loaded();  // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
