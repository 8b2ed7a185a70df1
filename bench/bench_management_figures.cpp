// The management figures:
// - the dashboard body for a year of daily figures (365 trend rows, 50 recent sales, 8 low-stock
//   rows, 20 best sellers), built, laid out and rendered at 1280x720 offscreen: under 50 ms;
// - the stand-in's profit figures for a year over 10,000 sales of the bulk business, answered
//   (over loopback HTTP) in under 100 ms;
// - the profit report page applying a held reply and drawing it: under 16 ms.
// Run from a Release build (the stand-in seeds its sales first, which takes a while):
//   build/bench/bench_management_figures
// The bulk business gets 400 products to sell (the sales need goods) and 10,000 sales.
#include <QApplication>
#include <QDate>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

#include "base/util/describe.h"
#include "gui/management/finance_dashboard_body.h"
#include "gui/management/profit_report_page.h"
#include "support/session_fixture.h"
#include "support/standin_platform.h"

namespace {

// Pads the cents to two digits, so 300005 becomes "3000.05". The amount must not be negative: the
// remainder would carry a minus sign of its own.
std::string money(int cents)
{
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0')).toStdString();
}

// A dashboard reply shaped like the platform's, for a year.
Json yearReply()
{
    Json reply = Json::object();
    // A fixed date makes the reply the same on every run.
    const QDate end(2026, 12, 17);
    // Both ends count, so going back 364 days gives 365: 18 December 2025 to 17 December 2026.
    const QDate start = end.addDays(-364);
    reply["start"] = start.toString(Qt::ISODate).toStdString();
    reply["end"] = end.toString(Qt::ISODate).toStdString();
    reply["business_today"] = reply["end"];
    reply["business_name"] = "Sample Shop";
    reply["branch_name"] = "All accessible branches";
    reply["currency"] = "KES";
    reply["presentation"] = Json{{"widgets", Json::array({"sales", "net_profit", "expenses", "trends", "payments", "recent",
                                                           "stock_alerts", "activity", "top_products"})}};
    reply["dashboard_modules"] = Json::array({"catalogue_photos", "commissions"});
    reply["total"] = "1843220.50";
    reply["gross_profit"] = "512004.10";
    reply["expenses"] = "88200.00";
    reply["loyalty_rewards"] = "1200.00";
    // Agrees with the figures above: 512004.10 less 88200.00 expenses and 1200.00 rewards.
    reply["net_operating_profit"] = "422604.10";
    reply["stock_value"] = "340500.00";
    reply["sale_count"] = 10000;
    reply["refund_count"] = 12;
    // Equals the number of low_stock rows made below; change the two together.
    reply["low_stock_count"] = 8;
    reply["out_of_stock_count"] = 2;
    reply["stock_product_count"] = 300;
    Json trend = Json::array();
    // The remainder makes the days rise and fall without a random source, between 3000.00 and
    // 5499.99. Day 1 is 300000 + 7919 cents, or "3079.19".
    for (int i = 0; i < 365; ++i)
        trend.push_back(Json{{"date", start.addDays(i).toString(Qt::ISODate).toStdString()},
                             {"sales", money(300000 + (i * 7919) % 250000)}});
    reply["sales_trend"] = std::move(trend);
    // The three amounts add up to the total of 1843220.50.
    reply["payment_mix"] = Json::array({Json{{"method", "cash"}, {"amount", "902100.00"}},
                                        Json{{"method", "mpesa"}, {"amount", "700120.50"}},
                                        Json{{"method", "card"}, {"amount", "241000.00"}}});
    Json recent = Json::array();
    // Receipt numbers count down from R-10000 to R-9951, while the totals climb from 120.00 to
    // 138.13.
    for (int i = 0; i < 50; ++i)
        recent.push_back(Json{{"id", std::to_string(i)}, {"receipt", "R-" + std::to_string(10000 - i)},
                              {"occurred_at", "2026-12-17T08:00:00Z"}, {"branch", "Main"}, {"cashier", "cashier"},
                              {"total", money(12000 + i * 37)}});
    reply["recent_sales"] = std::move(recent);
    Json low = Json::array();
    for (int i = 0; i < 8; ++i)
        low.push_back(Json{{"product", std::to_string(i)}, {"product_name", "Maize Flour 2kg " + std::to_string(i)},
                           {"branch_name", "Main"}, {"quantity", "2"}, {"reorder_level", "10"}});
    reply["low_stock"] = std::move(low);
    Json top = Json::array();
    // Sales and profit both fall with the index, so the rows are already in best-seller order,
    // from 9000.00 down to 8810.00.
    for (int i = 0; i < 20; ++i)
        top.push_back(Json{{"product", std::to_string(i)}, {"product_name", "Cola Soda 500ml " + std::to_string(i)},
                           {"sku", "SKU-" + std::to_string(i)}, {"quantity", "120"}, {"net_sales", money(900000 - i * 1000)},
                           {"gross_profit", money(200000 - i * 500)}});
    reply["top_products"] = std::move(top);
    reply["industry_cards"] = Json::array({Json{{"key", "unpaid_commissions"}, {"title", "Unpaid commissions"}, {"scope", "Owed to staff"},
                                                {"value", "1200.00"}, {"route", "Staff commissions"}}});
    return reply;
}

// Builds and destroys a new body in each iteration, so construction and layout are measured along
// with painting. The reply and the canvas are made once, outside the loop.
void BM_DashboardBodyForAYear(benchmark::State &state)
{
    const Json reply = yearReply();
    QImage canvas(1280, 720, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        FinanceDashboardBody body(reply, [](const QString &) {});
        // Lets show() go through its usual steps, layout included, without putting a window on the
        // screen.
        body.setAttribute(Qt::WA_DontShowOnScreen);
        // heightForWidth is -1 for a widget whose height doesn't depend on its width; 720 is used
        // then. Otherwise the body gets its full height, even if that is more than the canvas
        // shows.
        body.resize(1280, body.heightForWidth(1280) > 0 ? body.heightForWidth(1280) : 720);
        body.show();
        // Declared after the body and ended with each iteration, since an image accepts only one
        // active painter at a time.
        QPainter painter(&canvas);
        // The region limits drawing to the top 720 pixels, although the layout was done for the
        // whole body.
        body.render(&painter, QPoint(), QRegion(0, 0, 1280, 720));
        benchmark::DoNotOptimize(canvas.bits());
    }
    state.SetLabel("365 days, 50 recent, 8 low stock, 20 best sellers");
}
BENCHMARK(BM_DashboardBodyForAYear)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Google Benchmark may call a benchmark function several times while it settles the iteration
// count. Keeping the platform, token and business here means the costly seeding is done once.
std::unique_ptr<StandinPlatform> g_bulk;
QString g_bulkToken;
QString g_bulkBusiness;

void BM_StandinProfitFiguresOver10000Sales(benchmark::State &state)
{
    if (!g_bulk) {
        g_bulk = std::make_unique<StandinPlatform>(QStringList{QStringLiteral("--seed-size"), QStringLiteral("products=400,stock=400,sales=10000")},
                                                   false);
        // The start has to wait for the seeding of 10,000 sales, hence the long limit.
        g_bulk->setStartTimeout(600'000);
        if (!g_bulk->start()) {
            state.SkipWithError(qPrintable(g_bulk->errorText()));
            return;
        }
        // The token comes first because the business lookup needs it, and each report request then
        // sends both.
        g_bulkToken = json::textAt(g_bulk->signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        g_bulkBusiness = g_bulk->businessId(g_bulkToken, QStringLiteral("Bulk Traders"));
    }
    // Takes the real date, unlike yearReply, and again spans 365 days with both ends counted. The
    // path is built once, so a run that passes midnight keeps asking for the same days.
    const QDate today = QDate::currentDate();
    const QString path = QStringLiteral("/api/reports/?start=%1&end=%2")
                             .arg(today.addDays(-364).toString(Qt::ISODate), today.toString(Qt::ISODate));
    qint64 sales = 0;
    for (auto _ : state) {
        const StandinPlatform::Reply reply =
            g_bulk->request("GET", path, Json(), StandinPlatform::authHeaders(g_bulkToken, g_bulkBusiness));
        // An error reply could come back much faster than a report, so one refusal ends the
        // benchmark instead of blending into the average.
        if (reply.status != 200) {
            state.SkipWithError("the report was refused");
            return;
        }
        // Kept from the last reply for the label, where a reader can check that the year really
        // held the expected number of sales.
        sales = json::at(reply.json, "sale_count").get<qint64>();
    }
    state.SetLabel(QStringLiteral("%1 sales in the year").arg(sales).toStdString());
}
BENCHMARK(BM_StandinProfitFiguresOver10000Sales)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ProfitReportPageAppliesAndDrawsAReply(benchmark::State &state)
{
    SessionFixture fixture;
    // The steps depend on each other in this order, and the first one to fail stops the rest.
    if (!fixture.start() || !fixture.signIn(QStringLiteral("admin"), QStringLiteral("admin123"))
        || !fixture.openBusiness(QStringLiteral("Sample Shop"))) {
        state.SkipWithError("the sample business did not open");
        return;
    }
    PageContext context;
    // Points into the fixture, which is declared before the page and therefore outlives it.
    context.session = &fixture.session();
    context.api = fixture.session().api();
    context.role = QStringLiteral("administrator");
    context.describe = describeFunction();
    ProfitReportPage page(context);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1280, 720);
    page.show();
    // Runs the event loop for up to 20 seconds until a report is held. Not being busy isn't enough
    // alone, as that could also be true before loading starts or after it fails.
    if (!QTest::qWaitFor([&] { return !page.report().busy() && page.report().report().has_value(); }, 20000)) {
        state.SkipWithError("the report did not load");
        return;
    }
    QImage canvas(1280, 720, QImage::Format_ARGB32_Premultiplied);
    // Works on the report loaded above, so the wait for the first reply stays out of the time.
    for (auto _ : state) {
        // What the page does when a reply arrives: redraw from the model, then paint.
        Q_EMIT page.report().changed();
        QPainter painter(&canvas);
        page.render(&painter);
        benchmark::DoNotOptimize(canvas.bits());
    }
}
BENCHMARK(BM_ProfitReportPageAppliesAndDrawsAReply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Has to exist before any benchmark runs, because they create widgets and wait on the event
    // loop.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_bulk.reset();
    return 0;
}
