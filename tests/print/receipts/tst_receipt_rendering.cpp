/*
 * Runs receipts through the asset cache and the PDF renderer and reads the resulting PDFs back to
 * check page width and text. The rendering tests hand a receipt to receiptBytes, the cache tests
 * call load directly, and the last test builds a PDF on a worker thread. Most tasks go through
 * caught before QCoro::waitFor, so a failure comes back as text in an Outcome. Tests that remove a
 * file or need a cold cache work on an AssetsCopy with a ReceiptAssetCache of their own, which
 * keeps the application's cache out of their results.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <optional>

#include "base/util/decimal.h"
#include "base/receipts/receipt_asset_cache.h"
#include "base/receipts/receipt_assets.h"
#include "print/receipts/receipt_document.h"
#include "print/receipts/receipt_rendering.h"
#include "support/receipt_samples.h"

using namespace receipt_samples;

namespace {

// QCoro::waitFor never returns when the task throws, so tasks are awaited through this, which
// hands back the failure's text instead.
template<typename T>
struct Outcome {
    // Empty after a failure; error then holds the text. On success it is the other way round.
    std::optional<T> value;
    QString error;
};

// Takes the task by value, so the coroutine frame keeps it alive until it finishes. AppError is
// the one type turned into text here; any other exception stays in the returned task.
template<typename T>
QCoro::Task<Outcome<T>> caught(QCoro::Task<T> task)
{
    try {
        // Not awaited inside the braces: GCC 12 mis-compiles that.
        T value = co_await std::move(task);
        co_return Outcome<T>{std::move(value), QString()};
    } catch (const AppError &error) {
        co_return Outcome<T>{std::nullopt, error.text()};
    }
}

// A copy of the assets folder that a test may damage.
class AssetsCopy {
public:
    AssetsCopy()
    {
        const QDir source(receiptAssetsFolder());
        for (const char *path : {ReceiptRegularFontPath, ReceiptBoldFontPath, ReceiptBrandLogoPath}) {
            const QString target = m_dir.filePath(QString::fromLatin1(path));
            // QFile::copy does not create folders, so the target's parent has to exist first.
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(source.filePath(QString::fromLatin1(path)), target);
        }
    }
    QString path() const { return m_dir.path(); }
    QString file(const char *path) const { return m_dir.filePath(QString::fromLatin1(path)); }

private:
    // Deletes the folder when the copy is destroyed. Tests declare the copy before the cache that
    // reads from it, so the folder outlives the cache.
    QTemporaryDir m_dir;
};

}  // namespace

class ReceiptRenderingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void assetsFolderIsBesideTheApplicationLibrary()
    {
        // canonicalPath is empty for a folder that does not exist, so two missing folders would
        // compare equal. The check for the bold font below rules that out.
        QCOMPARE(QDir(receiptAssetsFolder()).canonicalPath(),
                 QDir(QStringLiteral(TAVOLY_BUNDLE_DIR "/data/assets")).canonicalPath());
        QVERIFY(QFile::exists(QDir(receiptAssetsFolder()).filePath(QString::fromLatin1(ReceiptBoldFontPath))));
    }

    void warmedApplicationCacheServesReceipts()
    {
        // No cache is passed here or to receiptBytes below, unlike in the tests that follow.
        QCoro::waitFor(warmReceiptAssets());
        const Outcome<QByteArray> outcome = QCoro::waitFor(caught(receiptBytes(receipt(), QStringLiteral("58"))));
        QVERIFY2(outcome.value, qPrintable(outcome.error));
        PdfReader reader(*outcome.value);
        QVERIFY(reader.isValid());
        // A PDF point is about 0.35 mm, so 0.2 mm of tolerance admits a width rounded to the
        // nearest whole point.
        QVERIFY(qAbs(reader.pageSizeMm(0).width() - 58) < 0.2);
    }

    void receiptsOfEachPaperAtOnce()
    {
        AssetsCopy assets;
        ReceiptAssetCache cache(assets.path());
        const QStringList papers = {QStringLiteral("58"), QStringLiteral("80"), QStringLiteral("a4")};
        // QCoro tasks start when they are called, so the loop has all three receipts under way on
        // one cold cache before the first is awaited.
        std::vector<QCoro::Task<Outcome<QByteArray>>> tasks;
        for (const QString &paper : papers)
            tasks.push_back(caught(receiptBytes(receipt(), paper, cache)));
        const QList<double> widths = {58, 80, 210};
        for (int i = 0; i < 3; ++i) {
            const Outcome<QByteArray> outcome = QCoro::waitFor(tasks[i]);
            QVERIFY2(outcome.value, qPrintable(outcome.error));
            PdfReader reader(*outcome.value);
            QVERIFY(reader.isValid());
            QVERIFY(qAbs(reader.pageSizeMm(0).width() - widths[i]) < 0.2);
            QVERIFY(containsText(reader.text(0), QStringLiteral("TOTAL KES 17,008.00")));
        }
    }

    void layoutFailureReachesTheCallerAsThrown()
    {
        Json data = receipt();
        data["total"] = "seventeen";
        AssetsCopy assets;
        ReceiptAssetCache cache(assets.path());
        // Caught by its concrete type here, because an Outcome would keep just the text. Other
        // exceptions become an empty string, which fails the comparison instead of hanging the
        // wait. The lambda's captures live in the closure, not in the coroutine frame, so the
        // closure is a named local that outlasts the wait.
        auto task = [&]() -> QCoro::Task<QString> {
            try {
                co_await receiptBytes(data, QStringLiteral("80"), cache);
            } catch (const DecimalError &error) {
                co_return error.text();
            } catch (...) {
            }
            co_return QString();
        };
        QCOMPARE(QCoro::waitFor(task()),
                 QStringLiteral("The receipt's total is not a valid number: \"seventeen\"."));
    }

    void callersWhileLoadingShareOneRead()
    {
        AssetsCopy assets;
        ReceiptAssetCache cache(assets.path());
        // Both loads are requested before either is awaited; the third further down is requested
        // once they have finished.
        auto first = caught(cache.load());
        auto second = caught(cache.load());
        const Outcome<ReceiptAssets> a = QCoro::waitFor(first);
        const Outcome<ReceiptAssets> b = QCoro::waitFor(second);
        const Outcome<ReceiptAssets> later = QCoro::waitFor(caught(cache.load()));
        QVERIFY(a.value && b.value && later.value);
        QVERIFY(!a.value->regular.isEmpty() && !a.value->bold.isEmpty() && !a.value->logo.isEmpty());
        // One read: every caller holds the very same buffers.
        for (const Outcome<ReceiptAssets> *other : {&b, &later}) {
            QCOMPARE(other->value->regular.constData(), a.value->regular.constData());
            QCOMPARE(other->value->bold.constData(), a.value->bold.constData());
            QCOMPARE(other->value->logo.constData(), a.value->logo.constData());
        }
    }

    void failedReadIsTriedAgain()
    {
        AssetsCopy assets;
        // Keeps the font's bytes before the file is removed, so that the same content can be
        // written back.
        const QByteArray bold = [&] {
            QFile file(assets.file(ReceiptBoldFontPath));
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        QVERIFY(QFile::remove(assets.file(ReceiptBoldFontPath)));
        ReceiptAssetCache cache(assets.path());

        const Outcome<QByteArray> failed = QCoro::waitFor(caught(receiptBytes(receipt(), QStringLiteral("80"), cache)));
        QVERIFY(!failed.value);
        QCOMPARE(failed.error,
                 QStringLiteral("The receipt file fonts/DejaVuSans-Bold.ttf is missing or cannot be read."));

        // The same cache object serves the second attempt, which shows that it did not hold on to
        // the failure.
        QFile restored(assets.file(ReceiptBoldFontPath));
        QVERIFY(restored.open(QIODevice::WriteOnly) && restored.write(bold) == bold.size());
        // Closing flushes the bytes to disk before the cache reads the file again.
        restored.close();
        const Outcome<QByteArray> retried = QCoro::waitFor(caught(receiptBytes(receipt(), QStringLiteral("80"), cache)));
        QVERIFY2(retried.value, qPrintable(retried.error));
        QVERIFY(PdfReader(*retried.value).isValid());
    }

    void warmUpSurvivesMissingAssets()
    {
        ReceiptAssetCache cache(QDir::temp().filePath(QStringLiteral("no-such-receipt-assets")));
        QCoro::waitFor(warmReceiptAssets(cache));  // returns, and throws nothing
        const Outcome<ReceiptAssets> after = QCoro::waitFor(caught(cache.load()));
        QVERIFY(!after.value);
        // The bold font's file name does not contain this text, so it is the regular font that
        // must be reported.
        QVERIFY(after.error.contains(QStringLiteral("fonts/DejaVuSans.ttf")));
    }

    // Font registration stays on the main thread; a worker given fonts nobody registered
    // refuses instead of registering them itself.
    void workerNeedsFontsRegisteredFirst()
    {
        ReceiptAssets assets = readReceiptAssets(receiptAssetsFolder());
        assets.regular.append('\0');  // still a usable font, but not one registered before
        // The fonts are captured by value, so the worker does not depend on this function's
        // locals.
        QFuture<QString> future = QtConcurrent::run([assets]() -> QString {
            try {
                buildReceiptPdf(receipt(), QStringLiteral("80"), assets);
                return QString();
            } catch (const AppError &error) {
                return error.text();
            }
        });
        // Awaited, not future.result(): that may run a task that has not started on this thread.
        QCOMPARE(QCoro::waitFor(qCoro(future).waitForFinished()), QStringLiteral("The receipt fonts are not ready yet. Try again."));
    }
};

QTEST_MAIN(ReceiptRenderingTest)
#include "tst_receipt_rendering.moc"
