// The catalogue studio over 100,000 products:
// - typing and deleting "sol" in the search, each keystroke with the page's update (the count
//   line, the rows and the cards in view built again): under a frame (16 ms) each;
// - a 12-megapixel JPEG under 2 MB read, put into Base64 and decoded to its 200-pixel preview on a
//   worker: aim under 150 ms, with the user-interface thread's share (starting the read and
//   taking the result) under 1 ms.
// Run from a Release build:
//   build-release/bench/bench_catalogue_studio
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "base/net/api.h"
#include "base/session/session.h"
#include "gui/catalogue/catalogue_studio_page.h"
#include "gui/catalogue/photo_file.h"

namespace {

// Every index stays below 100000, so the zero-padded fields in makeItems keep their width: even
// the last SKU, made from i + 1, is exactly six digits.
constexpr int Count = 100000;

// The brand changes with each item and the entry of lines after every eight, so a pair comes back
// after 96 items and only the number in the name keeps names distinct. Item 8 is "Jogoo Solar Lamp
// No. 8".
const char *brands[] = {"Jogoo", "Pembe", "Soko", "Kifaru", "Tausi", "Nyota", "Simba", "Baraka"};
// "Solar Lamp" is the one entry containing "sol", which puts those letters in 8,336 of the 100,000
// names. The last two entries are the services; makeItems picks them by position, so their order
// matters.
const char *lines[] = {"Maize Flour", "Solar Lamp", "Sugar", "Cooking Oil", "Cola Soda", "Bar Soap",
                       "Toothpaste", "Power Bank", "USB Charger", "LED Bulb", "Phone Repair", "Lamination"};

CompactList makeItems()
{
    Json items = Json::array();
    for (int i = 0; i < Count; ++i) {
        const QString name = QStringLiteral("%1 %2 No. %3").arg(QLatin1String(brands[i % 8]), QLatin1String(lines[(i / 8) % 12])).arg(i);
        Json item = Json::object();
        item["id"] = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString();
        item["name"] = name.toStdString();
        item["display_name"] = name.toStdString();
        item["sku"] = QStringLiteral("BT-%1").arg(i + 1, 6, 10, QLatin1Char('0')).toStdString();
        item["barcode"] = QStringLiteral("616%1").arg(i, 10, 10, QLatin1Char('0')).toStdString();
        // Positions 10 and 11 of lines become services, for example items 80 to 95.
        item["item_kind"] = (i / 8) % 12 >= 10 ? "service" : "goods";
        item["unit"] = "pcs";
        item["selling_price"] = "120.00";
        item["archived"] = false;
        items.push_back(std::move(item));
    }
    return CompactList::fromJson(items, Session::productColumns());
}

// One iteration is the whole cycle of six searches, from "s" to "sol" and back to no text, so it
// ends in the state it began in.
void BM_Studio_TypeAndDeleteSol100k(benchmark::State &state)
{
    PageContext context;
    context.api = std::make_shared<Api>(QStringLiteral("http://127.0.0.1:9"));
    context.describe = describeFunction();
    CatalogueStudioPage page(context);
    page.resize(1000, 760);
    page.show();
    page.studio()->setItemsForTest(makeItems(), {QStringLiteral("services"), QStringLiteral("catalogue_photos"),
                                                 QStringLiteral("units"), QStringLiteral("catalogue_fields")});
    page.studio()->setSearchText(QStringLiteral("x"));  // the texts are made once, outside
    // Clearing the text gives the first measured cycle the same empty search that later cycles
    // start from.
    page.studio()->setSearchText(QString());
    static const QStringList typed = {QStringLiteral("s"), QStringLiteral("so"), QStringLiteral("sol"),
                                      QStringLiteral("so"), QStringLiteral("s"), QString()};
    for (auto _ : state) {
        for (const QString &text : typed)
            page.studio()->setSearchText(text);
    }
    state.SetItemsProcessed(state.iterations() * typed.size());
    state.counters["ms_per_keystroke"] = benchmark::Counter(
        double(state.iterations() * typed.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The folder must outlive every use of the returned path, because QTemporaryDir removes its files
// when it is destroyed.
QString twelveMegapixelJpeg(const QTemporaryDir &folder)
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 4000, 3000);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(image.rect(), gradient);
    // The patches give the JPEG hard edges that a plain gradient lacks. The remainders keep each
    // one inside the image: x is at most 3899 and the patch 100 wide, and patch 50 lands at x 950,
    // y 2650.
    for (int i = 0; i < 400; ++i)
        painter.fillRect((i * 97) % 3900, (i * 53) % 2900, 100, 60, QColor::fromHsv((i * 37) % 360, 200, 220));
    // Painting has to be finished before the image is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 85);
    const QString path = folder.filePath(QStringLiteral("photo.jpg"));
    // The file is closed, and its data flushed, when this object goes out of scope, so the caller
    // sees the full size.
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

void BM_Photo_ReadEncodePreview12MP(benchmark::State &state)
{
    QTemporaryDir folder;
    const QString path = twelveMegapixelJpeg(folder);
    state.counters["file_bytes"] = double(QFile(path).size());
    double uiNanoseconds = 0;
    for (auto _ : state) {
        QElapsedTimer ui;
        ui.start();
        // The call comes back at the first suspension, so the ui timer covers the start of the
        // read and not the wait below.
        QCoro::Task<PhotoFile> reading = readPhotoFile(path, 200);  // runs until it waits for the worker
        uiNanoseconds += double(ui.nsecsElapsed());
        // waitFor runs an event loop until the task is done, which needs the application object
        // made in main.
        const PhotoFile file = QCoro::waitFor(std::move(reading));
        benchmark::DoNotOptimize(file.preview.width());
    }
    // Nanoseconds summed over the run become mean milliseconds per read: 5,000,000 ns over 10
    // reads gives 0.5.
    state.counters["ui_share_ms"] = uiNanoseconds / 1e6 / double(state.iterations());
}

BENCHMARK(BM_Studio_TypeAndDeleteSol100k)->Unit(benchmark::kMillisecond);
// Wall-clock time is used because the decoding happens on a worker, which the main thread's CPU
// time would not include.
BENCHMARK(BM_Photo_ReadEncodePreview12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    // Qt reads this variable when the application object is constructed, so it is set first. A
    // platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
