// The records browser over a catalogue of 50,000 products and 50,000 stock rows:
// - from a parsed list to the first rows on screen (the list model and its view);
// - one keystroke of the search while "cola 2l" is typed (the first keystroke makes the texts);
// - the record picker's dialog over 50,000 stock rows, from the call to its first paint.
// Each must stay under a frame (16 ms) or, for first rows and the picker, under 100 ms.
// Run from a Release build:
//   build-release/bench/bench_records_browser
#include <QApplication>
#include <QListView>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "base/records/record_format.h"
#include "base/records/record_search_index.h"
#include "base/session/session.h"
#include "base/util/compact_list_builder.h"
#include "gui/kit/apply_theme.h"
#include "gui/records/record_row_delegate.h"
#include "gui/records/record_selection_model.h"
#include "gui/records/searchable_record_picker.h"
#include "gui/records/sheet_dialog.h"

namespace {

constexpr int Count = 50000;

const char *brands[] = {"Jogoo", "Pembe", "Soko", "Kifaru", "Tausi", "Nyota", "Simba", "Baraka"};
const char *lines[] = {"Maize Flour", "Wheat Flour", "Pishori Rice", "Sugar", "Cooking Oil", "Tea Leaves",
                       "Long Life Milk", "White Bread", "Spaghetti", "Cola Soda", "Mineral Water", "Bar Soap",
                       "Washing Powder", "Toilet Paper", "Toothpaste", "Exercise Book", "Ballpoint Pen",
                       "Power Bank", "USB Charger", "LED Bulb"};
const char *sizes[] = {"250g", "500g", "1kg", "2kg", "5kg", "300ml", "500ml", "1L", "2L", "pack of 6"};

// Records shaped like the platform's.
CompactList makeProducts()
{
    Json products = Json::array();
    for (int i = 0; i < Count; ++i) {
        const QString name = QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(brands[i % 8]), QLatin1String(lines[(i / 8) % 20]),
                                      QLatin1String(sizes[(i / 160) % 10]));
        Json product = Json::object();
        product["id"] = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
        product["name"] = name.toStdString();
        product["display_name"] = name.toStdString();
        product["sku"] = QStringLiteral("BT-%1").arg(i + 1, 6, 10, QLatin1Char('0')).toStdString();
        product["barcode"] = QStringLiteral("616%1").arg(i, 10, 10, QLatin1Char('0')).toStdString();
        product["category"] = "Groceries";
        product["item_kind"] = "goods";
        product["unit"] = "pcs";
        product["selling_price"] = "120.00";
        product["buying_price"] = "86.40";
        product["minimum_price"] = nullptr;
        product["tax_rate"] = "16.00";
        product["archived"] = false;
        products.push_back(std::move(product));
    }
    return CompactList::fromJson(products, Session::productColumns());
}

CompactList makeStock(const CompactList &products)
{
    Json stock = Json::array();
    int i = 0;
    for (const CompactRecord product : products) {
        Json row = Json::object();
        row["id"] = QStringLiteral("s-%1").arg(i++).toStdString();
        row["product"] = json::toStd(product.id());
        row["product_name"] = json::toStd(product.text("name"));
        row["branch"] = "b-1";
        row["branch_name"] = i % 2 ? "Main Street" : "Airport Road";
        row["quantity"] = "42.000";
        row["average_cost"] = "86.40";
        stock.push_back(std::move(row));
    }
    return CompactList::fromJson(stock, Session::stockColumns());
}

const CompactList &products()
{
    static const CompactList list = makeProducts();
    return list;
}

const CompactList &stock()
{
    static const CompactList list = makeStock(products());
    return list;
}

// A fresh list object each time, as a load hands over: nothing made for the last list is reused.
CompactList freshCopy(const CompactList &list)
{
    return CompactListBuilder::fromText(list.text(), list.columns());
}

// From a list to its first rows painted: the search (empty), the model and the view's paint.
void BM_RecordsBrowser_FirstRows50k(benchmark::State &state)
{
    const AppTheme theme = currentWorkspaceTheme();
    for (auto _ : state) {
        state.PauseTiming();
        {
        const CompactList list = freshCopy(products());
        QListView view;
        view.resize(1000, 620);
        view.setUniformItemSizes(true);
        RecordSelectionModel model([](const Json &r) { return recordTitle(QStringLiteral("products"), r); },
                                   [](const Json &r) { return recordSummary(QStringLiteral("products"), r); });
        view.setModel(&model);
        view.setItemDelegate(new RecordRowDelegate(QIcon(), theme, &view));
        RecordSearchIndex index;
        state.ResumeTiming();
        model.setSelection(index.filter(list, QString()));
        benchmark::DoNotOptimize(view.grab());
        state.PauseTiming();
        view.setModel(nullptr);
        }  // everything made for this round is freed outside the measurement
        state.ResumeTiming();
    }
}

// The first keystroke on a newly loaded list whose texts the worker made meanwhile (the browser
// and the picker start it when the list arrives).
void BM_RecordSearch_FirstKeystroke50k(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            const CompactList list = freshCopy(products());
            RecordSearchIndex index;
            index.prepare(list);
            index.filter(list, QString());
            QThread::msleep(400);
            state.ResumeTiming();
            benchmark::DoNotOptimize(index.filter(list, QStringLiteral("c")).size());
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// Every keystroke of "cola 2l" after the first, and back to empty.
void BM_RecordSearch_TypingCola2l50k(benchmark::State &state)
{
    static const QStringList typed = {QStringLiteral("co"), QStringLiteral("col"), QStringLiteral("cola"),
                                      QStringLiteral("cola "), QStringLiteral("cola 2"), QStringLiteral("cola 2l")};
    RecordSearchIndex index;
    index.filter(products(), QStringLiteral("c"));
    for (auto _ : state) {
        for (const QString &text : typed)
            benchmark::DoNotOptimize(index.filter(products(), text).size());
        state.PauseTiming();
        index.filter(products(), QStringLiteral("c"));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * typed.size());
}

// The worst keystroke: a text that does not extend the last one, so all 50,000 texts are read.
void BM_RecordSearch_FullScanKeystroke50k(benchmark::State &state)
{
    RecordSearchIndex index;
    index.filter(products(), QStringLiteral("x"));
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(index.filter(products(), flip ? QStringLiteral("cola 2l") : QStringLiteral("maize")).size());
    }
}

// The picker's dialog over 50,000 stock rows, from the call to its first paint.
void BM_RecordPicker_Open50kStock(benchmark::State &state)
{
    QWidget window;
    window.resize(1200, 800);
    window.show();
    const auto label = [](const Json &row) {
        return json::textAt(row, "product_name") + QStringLiteral(" · ") + json::textAt(row, "branch_name");
    };
    for (auto _ : state) {
        auto choosing = chooseRecord(&window, QStringLiteral("Product and branch"), std::nullopt, stock(), label);
        auto *dialog = window.findChild<SheetDialog *>(QStringLiteral("record-picker"));
        benchmark::DoNotOptimize(dialog->grab());
        state.PauseTiming();
        dialog->finish(QDialog::Rejected);
        QCoro::waitFor(choosing);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}

// Making the search texts of 50,000 records, as the worker does once per list.
void BM_RecordSearch_Texts50k(benchmark::State &state)
{
    for (auto _ : state) {
        qsizetype total = 0;
        for (const CompactRecord record : products())
            total += RecordSearchIndex::searchText(record).size();
        benchmark::DoNotOptimize(total);
    }
}

BENCHMARK(BM_RecordSearch_Texts50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsBrowser_FirstRows50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSearch_FirstKeystroke50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSearch_TypingCola2l50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordSearch_FullScanKeystroke50k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordPicker_Open50kStock)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    stock();  // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
