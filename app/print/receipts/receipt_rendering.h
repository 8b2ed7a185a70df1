#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include "base/util/json.h"
#include "base/receipts/receipt_assets.h"

class ReceiptAssetCache;

// Everything one receipt layout needs, handed to its worker thread as a copy: the worker
// shares nothing else with the application.
struct ReceiptJob {
    Json data;
    QString paper;
    ReceiptAssets assets;
};

// The PDF bytes of a receipt data map for a paper ("58", "80" or "a4"). Waits for the receipt
// assets (reading them the first time), makes sure their fonts are registered on this (the
// main) thread, then lays the receipt out on a worker thread of its own. Layout failures
// arrive here as the same exceptions buildReceiptPdf throws.
QCoro::Task<QByteArray> receiptBytes(Json data, QString paper);
QCoro::Task<QByteArray> receiptBytes(Json data, QString paper, ReceiptAssetCache &cache);

// The worker's entry: lays out the job's receipt. Runs on any thread once the job's fonts are
// registered.
QByteArray receiptPdfWorker(const ReceiptJob &job);

// Reads the receipt assets and registers their fonts ahead of the first receipt, so the first
// sale's receipt does not wait for them. Never fails: a failure leaves the cache empty and
// the next receipt tries again.
QCoro::Task<> warmReceiptAssets();
QCoro::Task<> warmReceiptAssets(ReceiptAssetCache &cache);
