// The stock sheet import: a 10,000-line, 10-column CSV with quoted cells read to its end (it is
// then refused with "Import up to 200 rows at a time.", after every record was read), and 200
// rows matched against 100,000 products through the product index (built once per product
// list, on a worker when the page opens).
// Run from a Release build:
//   build-release/bench/bench_import_parse
// After Google Benchmark's table it prints one line a script can read:
//   import-parse: parse_ms=... match_ms=... index_ms=... (medians)
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/catalogue/import_text.h"
#include "base/catalogue/product_matcher.h"
#include "base/session/session.h"
#include "base/util/format_error.h"

namespace {

// Each record has ten cells. The first holds a comma and doubled quotes and the cost holds a
// comma, so the reader can't simply split at commas. One arg(i) fills every %1: record 41 gets
// SKU-41, B-41, barcode 6000000041 and quantity 2.
QString sheet(int lines)
{
    QString text = QStringLiteral("Product,SKU,Barcode,Unit,Qty,Cost,Price,minimum_price,batch_number,expires_on\n");
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("\"Maize flour, 2 kg \"\"Jogoo\"\" no. %1\",SKU-%1,600%2,bag,%3,\"1,250.50\",1500.00,1400,"
                               "B-%1,2027-01-31\n")
                    .arg(i)
                    .arg(i, 7, 10, QLatin1Char('0'))
                    .arg(i % 40 + 1);
    }
    return text;
}

// Name, SKU and barcode all derive from the index, which lets rowsToMatch aim at known products:
// product 457 has SKU-457 and barcode 6001000457. Every fiftieth product, starting with 0, is
// archived.
CompactList catalogue(int count)
{
    Json products = Json::array();
    for (int i = 0; i < count; ++i) {
        products.push_back(Json{{"id", "p" + std::to_string(i)},
                                {"name", "Catalogue item " + std::to_string(i)},
                                {"display_name", "Catalogue item " + std::to_string(i)},
                                {"sku", "SKU-" + std::to_string(i)},
                                {"barcode", "600" + std::to_string(1000000 + i)},
                                {"unit", "bag"},
                                {"archived", i % 50 == 0}});
    }
    return CompactList::fromJson(products, Session::productColumns());
}

// Rows take turns carrying a SKU, a barcode or a name alone. The largest index used is 199 * 479 =
// 95321, so the keys exist only in a catalogue of at least that size. Apart from row 0, a row's
// code and name belong to different products: row 1 has the name of 431 and the barcode of 457.
Json rowsToMatch()
{
    Json rows = Json::array();
    for (int i = 0; i < 200; ++i) {
        Json row{{"name", "Catalogue item " + std::to_string(i * 431)}, {"sku", ""}, {"barcode", ""}};
        if (i % 3 == 0)
            row["sku"] = "SKU-" + std::to_string(i * 479);
        else if (i % 3 == 1)
            row["barcode"] = "600" + std::to_string(1000000 + i * 457);
        rows.push_back(row);
    }
    return rows;
}

// Sorts its own copy, so the caller's samples keep their order. The list must not be empty; with
// an even count the upper of the two middle values is returned.
double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

void BM_ParseTenThousandLines(benchmark::State &state)
{
    const QString text = sheet(10000);
    for (auto _ : state) {
        // The refusal of so long a sheet is the expected end of the read, so it is swallowed and
        // its cost counts in the time.
        try {
            benchmark::DoNotOptimize(import_text::importTextRows(text));
        } catch (const FormatError &) {
        }
    }
}
BENCHMARK(BM_ParseTenThousandLines)->Unit(benchmark::kMillisecond);

void BM_MatchTwoHundredRows(benchmark::State &state)
{
    // Built before the loop, so the time covers lookups alone.
    const ProductMatcher matcher(catalogue(100000));
    const Json rows = rowsToMatch();
    for (auto _ : state) {
        // The reported time is for all 200 rows together, not for one.
        for (const Json &row : rows)
            benchmark::DoNotOptimize(matcher.match(row));
    }
}
BENCHMARK(BM_MatchTwoHundredRows)->Unit(benchmark::kMicrosecond);

void BM_IndexHundredThousandProducts(benchmark::State &state)
{
    const CompactList products = catalogue(100000);
    // The temporary matcher is also destroyed inside the loop, so freeing the index is part of the
    // time.
    for (auto _ : state)
        benchmark::DoNotOptimize(ProductMatcher(products));
}
BENCHMARK(BM_IndexHundredThousandProducts)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    const QString text = sheet(10000);
    const CompactList products = catalogue(100000);
    const Json rows = rowsToMatch();
    std::vector<double> parse, match, index;
    // Optional, so that each run can build a fresh matcher in place. From the second run on,
    // emplace first destroys the old one, within the index time.
    std::optional<ProductMatcher> matcher;
    // An odd number of runs gives the median a true middle sample, the fifth of nine.
    for (int run = 0; run < 9; ++run) {
        QElapsedTimer timer;
        timer.start();
        try {
            import_text::importTextRows(text);
        } catch (const FormatError &) {
        }
        parse.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        matcher.emplace(products);
        index.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        int matched = 0;
        // Uses the matcher built earlier in the same run, so the index step has to stay ahead of
        // this one.
        for (const Json &row : rows)
            matched += matcher->match(row).has_value();
        match.push_back(double(timer.nsecsElapsed()) / 1e6);
        // Consuming the count keeps the compiler from dropping the lookups.
        benchmark::DoNotOptimize(matched);
    }
    std::printf("import-parse: parse_ms=%.2f match_ms=%.3f index_ms=%.1f\n", medianMs(parse), medianMs(match),
                medianMs(index));
    return 0;
}
