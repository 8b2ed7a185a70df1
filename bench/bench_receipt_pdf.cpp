// Receipt PDF layout times: a 50-line sale on 80 mm roll paper (target under 50 ms) and a
// 1,000-line receipt on A4 (target under 1 s). Run from a Release build:
//   build-release/bench/bench_receipt_pdf
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include "base/receipts/receipt_assets.h"
#include "print/receipts/receipt_document.h"
#include "print/receipts/receipt_fonts.h"
#include "support/receipt_samples.h"

namespace {

const ReceiptAssets &assets()
{
    // Filled on the first call, not at program start, so the reading and font registration run
    // after main has made the QGuiApplication, and once however often layout is called.
    static const ReceiptAssets loaded = [] {
        ReceiptAssets read = readReceiptAssets(receiptAssetsFolder());
        registerReceiptFonts(read.regular, read.bold);
        return read;
    }();
    return loaded;
}

void layout(benchmark::State &state, int lines, const char *paper)
{
    // Built before the loop, so making the sample data is not timed.
    const Json data = receipt_samples::longReceipt(lines);
    const QString paperText = QString::fromLatin1(paper);
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = buildReceiptPdf(data, paperText, assets());
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.constData());
    }
    // Size of the last round's PDF, as each one is freed with its round; 51,200 bytes show as 50.
    // The cast keeps the fraction.
    state.counters["pdf_kib"] = double(bytes) / 1024;
}

void BM_ReceiptPdf_50Lines_80mm(benchmark::State &state) { layout(state, 50, "80"); }
void BM_ReceiptPdf_1000Lines_A4(benchmark::State &state) { layout(state, 1000, "a4"); }

BENCHMARK(BM_ReceiptPdf_50Lines_80mm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReceiptPdf_1000Lines_A4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    // Must come before the QGuiApplication, which picks its platform while being constructed. A
    // value already set wins; offscreen needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Takes the flags it knows out of argv, so whatever is left counts as unrecognized and ends
    // the run with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
