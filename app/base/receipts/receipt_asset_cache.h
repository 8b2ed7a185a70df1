#pragma once

#include <QFuture>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "base/receipts/receipt_assets.h"

// The receipt fonts and brand logo, read from the assets folder once per process and shared by
// every receipt. Touched only on the main thread; the one stored pending read keeps callers
// that arrive while it runs from reading the files again.
class ReceiptAssetCache {
public:
    // Reads from folder; an empty folder means receiptAssetsFolder() at the time of the read.
    explicit ReceiptAssetCache(QString folder = QString());

    // The three assets, read on a worker thread the first time. Throws AppError when a file is
    // missing or unreadable; the failed read is forgotten so that the next call reads again.
    QCoro::Task<ReceiptAssets> load();

    // The application's one cache.
    static ReceiptAssetCache &instance();

private:
    struct Outcome {
        ReceiptAssets assets;
        QString error;  // empty on success
    };
    struct PendingRead {
        QFuture<Outcome> future;
        quint64 number = 0;
    };

    QString m_folder;
    std::optional<PendingRead> m_read;
    quint64 m_reads = 0;
};
