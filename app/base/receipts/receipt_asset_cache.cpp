/*
 * Loads the receipt assets on a worker thread and lets concurrent callers await the same stored
 * future. A successful read stays in m_read for later calls, while a failed one is cleared.
 */
#include "base/receipts/receipt_asset_cache.h"

#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include "base/util/app_error.h"

ReceiptAssetCache::ReceiptAssetCache(QString folder) : m_folder(std::move(folder)) {}

ReceiptAssetCache &ReceiptAssetCache::instance()
{
    static ReceiptAssetCache cache;
    return cache;
}

QCoro::Task<ReceiptAssets> ReceiptAssetCache::load()
{
    if (!m_read) {
        const QString folder = m_folder.isEmpty() ? receiptAssetsFolder() : m_folder;
        // The outcome carries the failure as text: an exception would reach this thread only
        // as QUnhandledException.
        QFuture<Outcome> future = QtConcurrent::run([folder]() -> Outcome {
            try {
                return {readReceiptAssets(folder), QString()};
            } catch (const AppError &error) {
                return {{}, error.text()};
            }
        });
        m_read = PendingRead{future, ++m_reads};
    }
    // A copy is needed because another waiter may reset or replace m_read while this coroutine is
    // suspended.
    const PendingRead read = *m_read;
    const Outcome outcome = co_await read.future;
    if (!outcome.error.isEmpty()) {
        // Several callers can wait on one failed read. If the first clears it and a new read
        // starts, the number differs, so a later waiter does not discard the new read.
        if (m_read && m_read->number == read.number)
            m_read.reset();
        throw AppError(outcome.error);
    }
    co_return outcome.assets;
}
