/*
 * Checks that barcode pictures are read back to their text, and that the camera page closes, stays
 * open or offers another try by what its scanner reports. Pictures are drawn by ZXing itself, so
 * no image files are needed. The page tests run on a fake scanner that the factory hands out, and
 * its static switches reach it before it exists and after it is gone. The factory must be set
 * before a page is made.
 */
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#define ZX_USE_UTF8 1
#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include "base/util/app_error.h"
#include "gui/checkout/camera_code_reader.h"
#include "gui/checkout/camera_scan_page.h"
#include "gui/checkout/camera_scanner.h"

// Reading codes from camera pictures, and the camera page's rules around what it reads.
namespace {

QImage codePicture(ZXing::BarcodeFormat format, const std::string &text, int width, int height)
{
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(format).setMargin(10).encode(text, width, height);
    const auto matrix = ZXing::ToMatrix<uint8_t>(bits);
    QImage picture(matrix.width(), matrix.height(), QImage::Format_Grayscale8);
    // Copied row by row because QImage pads its scan lines to four bytes: a row of 90 grey pixels
    // takes 92 bytes, so one copy of the whole matrix would shear the picture.
    for (int y = 0; y < matrix.height(); ++y)
        memcpy(picture.scanLine(y), matrix.data() + y * matrix.width(), matrix.width());
    return picture.convertToFormat(QImage::Format_RGB32);
}

// A scanner without a camera: the test says what it reads and whether it starts.
class FakeScanner : public CameraScanner {
public:
    using CameraScanner::CameraScanner;
    QCoro::Task<> start() override
    {
        // Counted before the failure, so isInitialised() turns true after a failed start as well.
        // The exception leaves running untouched and reaches whoever awaits the task.
        ++starts;
        if (failStart)
            throw AppError(QStringLiteral("no camera"));
        running = true;
        lastRunning = true;
        co_return;
    }
    QCoro::Task<> stop() override
    {
        running = false;
        lastRunning = false;
        ++stops;
        co_return;
    }
    void switchCamera() override {}
    void toggleTorch() override {}
    bool isInitialised() const override { return starts > 0; }
    bool isRunning() const override { return running; }
    bool permissionRefused() const override { return false; }
    QWidget *view() override { return &m_view; }

    // Static, so a test can set it before the page has made its scanner.
    inline static bool failStart = false;
    // Whether the last scanner made was left running; outlives the scanner, which its page deletes.
    inline static bool lastRunning = false;
    int starts = 0;
    int stops = 0;
    bool running = false;

private:
    QWidget m_view;
};

}  // namespace

class CameraScanTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        CameraScanner::setFactory([](QObject *parent) { return new FakeScanner(parent); });
    }

    void readsCodesFromPictures_data()
    {
        QTest::addColumn<QImage>("picture");
        QTest::addColumn<QStringList>("codes");
        // The last digit has to be the right check digit: the first twelve, weighted 1 and 3 in
        // turn, add up to 101, and 9 brings that to 110.
        const QImage ean = codePicture(ZXing::BarcodeFormat::EAN13, "6001234567899", 400, 160);
        const std::string label = R"({"type":"tavoly_product","sku":"A1"})";
        const QImage qr = codePicture(ZXing::BarcodeFormat::QRCode, label, 240, 240);
        // A gap of 40 pixels separates the codes and 10 are left above and below: pictures of
        // 400x160 and 240x240 need 680x260.
        QImage both(ean.width() + qr.width() + 40, std::max(ean.height(), qr.height()) + 20, QImage::Format_RGB32);
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawImage(0, 10, ean);
        painter.drawImage(ean.width() + 40, 10, qr);
        // Drawing ends here, before the table takes its copy of the image.
        painter.end();
        QImage blank(320, 240, QImage::Format_RGB32);
        blank.fill(Qt::white);
        QTest::newRow("EAN-13") << ean << QStringList{QStringLiteral("6001234567899")};
        QTest::newRow("label QR") << qr << QStringList{QString::fromStdString(label)};
        QTest::newRow("two codes") << both << QStringList{QStringLiteral("6001234567899"), QString::fromStdString(label)};
        QTest::newRow("blank") << blank << QStringList{};
    }
    void readsCodesFromPictures()
    {
        QFETCH(QImage, picture);
        QFETCH(QStringList, codes);
        QStringList read = readCameraCodes(picture);
        // The order in which codes are found does not matter, but a code reported twice would
        // still fail.
        read.sort();
        codes.sort();
        QCOMPARE(read, codes);
    }

    void detectionRules_data()
    {
        QTest::addColumn<QStringList>("report");
        QTest::addColumn<QString>("code");          // empty: the page stays open
        QTest::addColumn<QString>("instruction");
        const QString start = QString::fromLatin1(CameraScanPage::kInstruction);
        QTest::newRow("same value twice, spaces trimmed") << QStringList{QStringLiteral(" A1 "), QStringLiteral("A1")}
                                                           << "A1" << start;
        QTest::newRow("two values") << QStringList{QStringLiteral("A1"), QStringLiteral("B2")} << ""
                                    << QString::fromLatin1(CameraScanPage::kSeveralCodes);
        QTest::newRow("only empty values") << QStringList{QString(), QStringLiteral("  ")} << "" << start;
    }
    void detectionRules()
    {
        QFETCH(QStringList, report);
        QFETCH(QString, code);
        QFETCH(QString, instruction);
        QWidget window;
        window.resize(800, 700);
        window.show();
        // Neither a code nor empty, so both comparisons below prove that the result was really
        // set.
        std::optional<QString> result = QStringLiteral("not finished");
        bool ended = false;
        auto scanning = [&]() -> QCoro::Task<> {
            QCoro::Task<std::optional<QString>> reading = scanWithCamera(&window);
            result = co_await std::move(reading);
            ended = true;
        };
        // The coroutine runs at once up to its first wait, which is why the page can be looked up
        // on the next line. It refers to locals of this function, so both branches wait for ended
        // before returning.
        scanning();
        CameraScanPage *page = window.findChild<CameraScanPage *>();
        QVERIFY(page);
        auto *scanner = static_cast<FakeScanner *>(page->scanner());
        QTRY_VERIFY(scanner->running);
        Q_EMIT scanner->detected(report);
        if (code.isEmpty()) {
            // Gives a page that closes wrongly the time to do so.
            QTest::qWait(20);
            QVERIFY(!ended);
            QCOMPARE(page->instruction(), instruction);
            // Leaving without a code answers nothing.
            page->reject();
            QTRY_VERIFY(ended);
            QCOMPARE(result, std::nullopt);
        } else {
            QTRY_VERIFY(ended);
            QCOMPARE(result, std::optional<QString>(code));
            // Read from the static copy, since the scanner may be deleted together with its page
            // by now.
            QCOMPARE(FakeScanner::lastRunning, false);
        }
    }

    void failedStartOffersTryAgain()
    {
        FakeScanner::failStart = true;
        QWidget window;
        window.show();
        CameraScanPage page(&window);
        page.show();
        QTRY_COMPARE(page.startError(), QString::fromLatin1(CameraScanPage::kStartError));
        QVERIFY(page.retryButton()->isVisibleTo(&page));
        // Put back before the click, so the second start gets through and has to clear the error.
        FakeScanner::failStart = false;
        page.retryButton()->click();
        QTRY_VERIFY(page.scanner()->isRunning());
        QCOMPARE(page.startError(), QString());
    }
};

QTEST_MAIN(CameraScanTest)
#include "tst_camera_scan.moc"
