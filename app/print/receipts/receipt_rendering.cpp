#include "print/receipts/receipt_rendering.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <exception>

#include "base/receipts/receipt_asset_cache.h"
#include "print/receipts/receipt_document.h"
#include "print/receipts/receipt_fonts.h"

QByteArray receiptPdfWorker(const ReceiptJob &job)
{
    return buildReceiptPdf(job.data, job.paper, job.assets);
}

QCoro::Task<QByteArray> receiptBytes(Json data, QString paper)
{
    ReceiptAssetCache &cache = ReceiptAssetCache::instance();
    QCoro::Task<QByteArray> rendering = receiptBytes(std::move(data), std::move(paper), cache);
    co_return co_await std::move(rendering);
}

QCoro::Task<QByteArray> receiptBytes(Json data, QString paper, ReceiptAssetCache &cache)
{
    // Awaited on its own line: GCC 12 mis-compiles a co_await inside a braced initialiser.
    QCoro::Task<ReceiptAssets> loading = cache.load();
    ReceiptAssets assets = co_await std::move(loading);
    ReceiptJob job{std::move(data), std::move(paper), std::move(assets)};
    // Font registration belongs on the main thread; the worker only looks the fonts up.
    registerReceiptFonts(job.assets.regular, job.assets.bold);

    struct Outcome {
        QByteArray bytes;
        std::exception_ptr error;
    };
    // The exception travels back as it was thrown (AppError, DecimalError), not wrapped. The
    // future is made on its own line: GCC 12 destroys a lambda temporary inside a co_await
    // operand twice.
    QFuture<Outcome> layout = QtConcurrent::run([job = std::move(job)]() -> Outcome {
        try {
            return {receiptPdfWorker(job), nullptr};
        } catch (...) {
            return {QByteArray(), std::current_exception()};
        }
    });
    const Outcome outcome = co_await layout;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.bytes;
}

QCoro::Task<> warmReceiptAssets()
{
    QCoro::Task<> warming = warmReceiptAssets(ReceiptAssetCache::instance());
    co_await std::move(warming);
}

QCoro::Task<> warmReceiptAssets(ReceiptAssetCache &cache)
{
    try {
        QCoro::Task<ReceiptAssets> loading = cache.load();
        const ReceiptAssets assets = co_await std::move(loading);
        registerReceiptFonts(assets.regular, assets.bold);
    } catch (...) {
        // The next receipt reads the assets again and reports its own failure.
    }
}
