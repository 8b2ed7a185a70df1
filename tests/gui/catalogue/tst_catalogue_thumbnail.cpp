/*
 * Checks how a CatalogueThumbnail turns a product record into a pictogram, a decoded picture or a
 * missing-picture icon, and how often it decodes. Records are built as Json around PNG bytes made
 * in memory, so no image files are needed. Small pictures are expected to be ready as soon as the
 * constructor or setItem() returns; larger ones are decoded in the global thread pool and arrive
 * later through the event loop. Tests of the larger ones create a WorkerPoolHold first, look at
 * the state in between, then release the pool and wait for the outcome.
 */
#include <QBuffer>
#include <QPainter>
#include <QRandomGenerator>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <memory>

#include "gui/catalogue/catalogue_thumbnail.h"
#include "gui/kit/business_symbol.h"

using Content = CatalogueThumbnail::Content;

namespace {

QByteArray pngBytes(const QImage &image)
{
    // The buffer writes straight into this array, which is declared first so that it outlives the
    // buffer.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Random pixels do not compress, so this gives a PNG well above the inline decoding limit.
QImage noise(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // The fixed seed gives the same pixels, and so the same PNG size, on every run.
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y) {
        // Each pixel takes 32 bits, so a row can be written as QRgb values. bounded(0x1000000)
        // yields 0 to 0xFFFFFF, which fills red, green and blue and leaves the alpha byte at 0xFF.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xFF000000 | random.bounded(0x1000000u);
    }
    return image;
}

std::string base64(const QByteArray &bytes)
{
    return bytes.toBase64().toStdString();
}

// The thumbnail text goes in unchecked, so tests can also pass text that is not valid base64.
Json product(const char *id, const std::string &thumbnail, const char *kind = "goods")
{
    return Json{{"id", id},
                {"name", "Sugar 1 kg"},
                {"item_kind", kind},
                {"thumbnail_base64", thumbnail}};
}

// Keeps every worker of the shared pool busy until released, so a test sees the state while a
// picture is still waiting to be decoded, however fast the machine.
class WorkerPoolHold {
public:
    // Members are initialised in the order they are declared, so m_held copies m_workers once that
    // is set. It keeps the count for the destructor, because release() sets m_workers to zero.
    WorkerPoolHold() : m_workers(QThreadPool::globalInstance()->maxThreadCount()), m_held(m_workers)
    {
        // One blocking task per thread: with four threads, four tasks stop at the gate and a
        // fifth, such as a decode, stays queued. This needs the pool to be idle when the hold is
        // made.
        for (int i = 0; i < m_workers; ++i) {
            QThreadPool::globalInstance()->start([this] {
                m_gate.acquire();
                m_passed.release();
            });
        }
    }
    // Waits until every holding task has passed the gate: a task that had not yet started
    // would otherwise wait on a gate that no longer exists and keep its worker for good.
    ~WorkerPoolHold()
    {
        // Adds nothing if the test has already released the pool, but frees the workers when a
        // failed check left the test early.
        release();
        m_passed.acquire(m_held);
    }
    // Opens the gate for as many tasks as were started. A second call releases zero permits, so
    // calling it again is harmless.
    void release()
    {
        m_gate.release(m_workers);
        m_workers = 0;
    }

private:
    QSemaphore m_gate;
    QSemaphore m_passed;
    int m_workers;
    const int m_held;
};

const BusinessSymbol *symbolOf(const CatalogueThumbnail &thumbnail)
{
    return thumbnail.findChild<BusinessSymbol *>();
}

}  // namespace

class CatalogueThumbnailTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The label is expected even for rows that end in a picture, since symbolLabel() is compared
    // whatever the content.
    void recordDecidesBetweenPictureAndPictogram_data()
    {
        const std::string png = base64(pngBytes(filled(QSize(8, 8), Qt::red)));
        const QByteArray svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"/>)";

        QTest::addColumn<Json>("item");
        QTest::addColumn<Content>("content");
        QTest::addColumn<QString>("label");
        const auto row = [](const char *name, Json item, Content content, const char *label) {
            QTest::newRow(name) << std::move(item) << content << QString::fromUtf8(label);
        };
        row("no key, goods", Json{{"id", "p1"}, {"item_kind", "goods"}}, Content::Symbol, "Goods");
        row("no key, service", Json{{"item_kind", "service"}}, Content::Symbol, "Service");
        row("null text", Json{{"thumbnail_base64", nullptr}, {"item_kind", "service"}},
            Content::Symbol, "Service");
        row("number", Json{{"thumbnail_base64", 42}}, Content::Symbol, "Goods");
        row("object", Json{{"thumbnail_base64", {{"data", "iVBO"}}}}, Content::Symbol, "Goods");
        row("empty text", product("p1", "", "service"), Content::Symbol, "Service");
        row("not base64", product("p1", "not base64!!"), Content::Symbol, "Goods");
        // Base64 comes in groups of four characters; this has three, where one byte would be
        // written "QQ==".
        row("broken padding", product("p1", "QQ="), Content::Symbol, "Goods");
        // The break falls after eight characters, on a group boundary, so the newline itself is
        // the only reason for refusing the text.
        row("line breaks", product("p1", png.substr(0, 8) + "\n" + png.substr(8)), Content::Symbol,
            "Goods");
        row("kind compared exactly", product("p1", "", "Service"), Content::Symbol, "Goods");
        row("empty map", Json::object(), Content::Symbol, "Goods");
        row("not a map", Json::array(), Content::Symbol, "Goods");
        row("png", product("p1", png), Content::Picture, "Goods");
        row("photograph map", Json{{"thumbnail_base64", png}}, Content::Picture, "Goods");
        // This decodes as base64 but is no image, which gives MissingPicture. Text that fails as
        // base64 gives Symbol instead.
        row("text bytes", product("p1", base64("just some words")), Content::MissingPicture,
            "Goods");
        row("vector picture", product("p1", base64(svg)), Content::MissingPicture, "Goods");
    }
    void recordDecidesBetweenPictureAndPictogram()
    {
        QFETCH(Json, item);
        QFETCH(Content, content);
        QFETCH(QString, label);
        CatalogueThumbnail thumbnail(item, 40);
        QCOMPARE(thumbnail.content(), content);
        QCOMPARE(thumbnail.symbolLabel(), label);
        QCOMPARE(thumbnail.size(), QSize(40, 40));
        const BusinessSymbol *symbol = symbolOf(thumbnail);
        QVERIFY(symbol);
        // The thumbnail is never shown, so isVisible() would be false in every row; isVisibleTo()
        // tells whether the symbol would appear along with its parent.
        QCOMPARE(symbol->isVisibleTo(&thumbnail), content == Content::Symbol);
        if (content == Content::Symbol)
            QCOMPARE(symbol->label(), label);
    }

    void eachThumbnailTextIsDecodedOnce()
    {
        const std::string red = base64(pngBytes(filled(QSize(8, 8), Qt::red)));
        const std::string blue = base64(pngBytes(filled(QSize(8, 8), Qt::blue)));
        CatalogueThumbnail thumbnail(product("p1", red), 40);
        QCOMPARE(thumbnail.decodeCount(), 1);
        // The cache key identifies the image data itself, so an equal key later proves that the
        // picture was kept and not decoded again into an identical one.
        const qint64 first = thumbnail.picture().cacheKey();

        Json refreshed = product("p1", red);
        refreshed["name"] = "Sugar 2 kg";
        thumbnail.setItem(refreshed);
        QCOMPARE(thumbnail.decodeCount(), 1);
        QCOMPARE(thumbnail.picture().cacheKey(), first);

        thumbnail.setItem(product("p1", blue));
        QCOMPARE(thumbnail.decodeCount(), 2);
        QCOMPARE(thumbnail.picture().pixelColor(0, 0), QColor(Qt::blue));

        // Broken text is remembered too, so a refreshing list does not retry it.
        thumbnail.setItem(product("p1", "%%%"));
        // The count goes from 2 to 3 for the first broken text and stays there for the second.
        thumbnail.setItem(product("p1", "%%%"));
        QCOMPARE(thumbnail.decodeCount(), 3);
        QCOMPARE(thumbnail.content(), Content::Symbol);
    }

    void removedPictureSwitchesBackToPictogram()
    {
        const std::string red = base64(pngBytes(filled(QSize(8, 8), Qt::red)));
        CatalogueThumbnail thumbnail(product("p1", red, "service"), 70);
        QCOMPARE(thumbnail.content(), Content::Picture);
        // Erasing the key tests a record without any thumbnail entry, not one with empty text.
        Json withoutPicture = product("p1", "", "service");
        withoutPicture.erase("thumbnail_base64");
        thumbnail.setItem(withoutPicture);
        QCOMPARE(thumbnail.content(), Content::Symbol);
        QVERIFY(thumbnail.picture().isNull());
        QCOMPARE(symbolOf(thumbnail)->label(), QStringLiteral("Service"));
        QVERIFY(symbolOf(thumbnail)->isVisibleTo(&thumbnail));
    }

    void pictureFitsTheBoxKeepingItsProportions_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("till list") << 40;
        QTest::newRow("small grid") << 70;
        QTest::newRow("large grid") << 90;
    }
    void pictureFitsTheBoxKeepingItsProportions()
    {
        QFETCH(int, side);
        // Twice as wide as high: fills the width, leaves a quarter of the height empty above.
        const std::string wide = base64(pngBytes(filled(QSize(200, 100), Qt::red)));
        CatalogueThumbnail thumbnail(product("p1", wide), side);
        // For side 40 the picture is 40 by 20 and covers rows 10 to 29. The samples at rows 5 and
        // 34 therefore fall in the empty bands, and the one at column 1 shows that the width is
        // filled.
        const QImage shot = thumbnail.grab().toImage();
        QCOMPARE(shot.size(), QSize(side, side));
        QCOMPARE(shot.pixelColor(side / 2, side / 2), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(1, side / 2), QColor(Qt::red));
        QVERIFY(shot.pixelColor(side / 2, side / 8) != QColor(Qt::red));
        QVERIFY(shot.pixelColor(side / 2, side - 1 - side / 8) != QColor(Qt::red));
    }

    void undrawableBytesShowAnIconOfTheirOwn()
    {
        CatalogueThumbnail missing(product("p1", base64("not an image")), 90);
        CatalogueThumbnail goods(product("p1", ""), 90);
        const QImage shot = missing.grab().toImage();
        QVERIFY(shot != goods.grab().toImage());
        QVERIFY(shot.pixelColor(45, 45) != shot.pixelColor(0, 0));  // drawn across the box
    }

    void largePictureDecodesOffTheUiThreadAndIsKeptSmall()
    {
        const QByteArray big = pngBytes(noise(QSize(800, 400)));
        // Makes sure the picture is large enough to leave the inline path; otherwise the Decoding
        // check below would fail for the wrong reason.
        QVERIFY(big.size() > CatalogueThumbnail::InlineDecodeLimit);
        // Must come before the thumbnail, whose constructor already starts the decode.
        WorkerPoolHold hold;
        CatalogueThumbnail thumbnail(product("p1", base64(big)), 90);
        QSignalSpy decoded(&thumbnail, &CatalogueThumbnail::pictureDecoded);
        QCOMPARE(thumbnail.content(), Content::Decoding);
        hold.release();
        QTRY_COMPARE(decoded.count(), 1);
        QCOMPARE(thumbnail.content(), Content::Picture);
        // 800 by 400 is reduced by 0.64, so the longer side becomes 512 and the 2:1 shape stays.
        QCOMPARE(thumbnail.picture().size(), QSize(512, 256));
        QCOMPARE(thumbnail.decodeCount(), 1);
    }

    void sameItemKeepsItsPictureWhileTheNextDecodes()
    {
        CatalogueThumbnail thumbnail(product("p1", base64(pngBytes(filled(QSize(8, 8), Qt::red)))),
                                     90);
        QSignalSpy decoded(&thumbnail, &CatalogueThumbnail::pictureDecoded);
        WorkerPoolHold hold;
        // The id is still "p1", so the red picture stays up until the new one is ready.
        thumbnail.setItem(product("p1", base64(pngBytes(noise(QSize(400, 400))))));
        QCOMPARE(thumbnail.content(), Content::Picture);
        QCOMPARE(thumbnail.picture().pixelColor(0, 0), QColor(Qt::red));
        hold.release();
        QTRY_COMPARE(decoded.count(), 1);
        // Both sides are below 512, so this picture keeps its full size.
        QCOMPARE(thumbnail.picture().size(), QSize(400, 400));
    }

    void anotherItemDoesNotShowThePreviousPicture()
    {
        CatalogueThumbnail thumbnail(product("p1", base64(pngBytes(filled(QSize(8, 8), Qt::red)))),
                                     90);
        WorkerPoolHold hold;
        // The id changes to "p2", so the red picture must go at once, and the pictogram must not
        // appear in its place while decoding.
        thumbnail.setItem(product("p2", base64(pngBytes(noise(QSize(400, 400))))));
        QCOMPARE(thumbnail.content(), Content::Decoding);
        QVERIFY(thumbnail.picture().isNull());
        QVERIFY(!symbolOf(thumbnail)->isVisibleTo(&thumbnail));
        hold.release();
        QTRY_COMPARE(thumbnail.content(), Content::Picture);
    }

    void decodeFinishingLateIsDropped()
    {
        WorkerPoolHold hold;
        CatalogueThumbnail thumbnail(product("p1", base64(pngBytes(noise(QSize(400, 400))))),
                                     90);
        QSignalSpy decoded(&thumbnail, &CatalogueThumbnail::pictureDecoded);
        // The small green picture is decoded at once while the older, larger decode is still held,
        // so the older result arrives last.
        thumbnail.setItem(product("p1", base64(pngBytes(filled(QSize(8, 8), Qt::green)))));
        // A place closed while its picture decodes is left alone.
        auto closing = std::make_unique<CatalogueThumbnail>(
            product("p3", base64(pngBytes(noise(QSize(400, 400))))), 90);
        // Destroys the thumbnail while its decode is still queued.
        closing.reset();
        hold.release();
        // The tasks have to finish before their results can be delivered, so this wait comes
        // before sendPostedEvents().
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();  // delivers the finished decodes
        // Neither the dropped result nor the green picture decoded inline emits pictureDecoded.
        QCOMPARE(decoded.count(), 0);
        QCOMPARE(thumbnail.content(), Content::Picture);
        QCOMPARE(thumbnail.picture().pixelColor(0, 0), QColor(Qt::green));
    }
};

QTEST_MAIN(CatalogueThumbnailTest)
#include "tst_catalogue_thumbnail.moc"
