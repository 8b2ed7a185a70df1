/*
 * Runs the till's side features in a real checkout page and checks what reaches the cart, the
 * message line and the customer display. One shop with an open shift serves the tests, except the
 * pack test, which starts a second shop of its own. Two seams replace what a test cannot operate:
 * a scanner factory that yields a prepared reading, and an answerer that picks in choice dialogs.
 * Both must be set before the click that needs them, and results that arrive through the event
 * loop are polled with the QTRY macros.
 */
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "base/checkout/held_carts.h"
#include "base/checkout/product_lookup.h"
#include "base/customer_display/checkout_customer_display.h"
#include "base/session/session.h"
#include "gui/checkout/camera_scanner.h"
#include "gui/checkout/checkout_page.h"
#include "gui/checkout/till_catalogue_view.h"
#include "gui/checkout/till_extras.h"
#include "gui/kit/choice_dialog.h"
#include "support/gui/till_fixture.h"
#include "support/gui/till_probe.h"

// The till's extras against the stand-in platform: holding and resuming a cart, label and pack
// scans, a camera reading, and the customer display.
namespace {

// A camera that reads what the test hands it as soon as it starts.
class ReadingScanner : public CameraScanner {
public:
    using CameraScanner::CameraScanner;
    QCoro::Task<> start() override
    {
        m_running = true;
        // The codes are copied now and sent through the event loop, so detected() is emitted after
        // start() has returned, and a later change of next cannot alter a reading already under
        // way.
        const QStringList codes = next;
        QMetaObject::invokeMethod(this, [this, codes] { Q_EMIT detected(codes); }, Qt::QueuedConnection);
        co_return;
    }
    QCoro::Task<> stop() override
    {
        m_running = false;
        co_return;
    }
    void switchCamera() override {}
    void toggleTorch() override {}
    bool isInitialised() const override { return true; }
    bool isRunning() const override { return m_running; }
    bool permissionRefused() const override { return false; }
    QWidget *view() override { return &m_view; }

    // Static because the scanner is made through the factory, so the test has no object to hand
    // the codes to. Fill it before the camera button is clicked.
    inline static QStringList next;

private:
    bool m_running = false;
    QWidget m_view;
};

QString lastMessage(CheckoutPage *page)
{
    // The empty answer lets callers poll before the first message appears; last() must not be
    // called on an empty list.
    const QStringList messages = till_probe::messages(page);
    return messages.isEmpty() ? QString() : messages.last();
}

}  // namespace

class TillExtrasTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TillFixture> m_shop;

private Q_SLOTS:
    void initTestCase()
    {
        m_shop = std::make_unique<TillFixture>();
        QVERIFY2(m_shop->start(), qPrintable(m_shop->failure()));
        QVERIFY2(m_shop->openShift(), qPrintable(m_shop->failure()));
        CameraScanner::setFactory([](QObject *parent) { return new ReadingScanner(parent); });
    }
    void cleanup()
    {
        // An answerer may hold references to a test's local variables, which are gone by now even
        // when a check ended the test early, so it is dropped first.
        choice_dialog_seam::setAnswerer({});
        m_shop->closeTill();
    }

    // Hold empties the cart into the device's list; resume brings the lines back at today's
    // prices and removes the held cart; a customer on the sale refuses holding.
    void holdAndResume()
    {
        CheckoutPage *page = m_shop->openTill();
        const Json goods = m_shop->stockedGoods(3);
        const QString id = productLookup::id(goods);
        QVERIFY(page->till().add(goods));
        // The second add raises the quantity of the same line to 2, which is why the cart's size
        // is 1 below.
        QVERIFY(page->till().add(goods));
        TillExtras *extras = page->extras();
        QVERIFY(extras->holdButton()->isEnabled());
        QVERIFY(!extras->resumeButton()->isEnabled());

        page->till().chooseCustomer(QStringLiteral("someone"));
        extras->holdButton()->click();
        QTRY_VERIFY(lastMessage(page).startsWith(QStringLiteral("Hold supports direct walk-in carts")));
        QCOMPARE(page->till().cart().size(), 1);
        page->till().chooseCustomer(std::nullopt);

        extras->holdButton()->click();
        QTRY_VERIFY(page->till().cart().isEmpty());
        QTRY_COMPARE(lastMessage(page),
                     QStringLiteral("Cart held on this device. No stock reserved; current prices apply when resumed."));
        QVERIFY(extras->resumeButton()->isEnabled());

        // Closing the choice changes nothing.
        Json offered;
        // Returning nothing stands for closing the dialog; the title check keeps any other choice
        // dialog from filling offered.
        choice_dialog_seam::setAnswerer([&](const QString &title, const Json &choices) -> std::optional<QString> {
            if (title != QLatin1String("Held carts on this device"))
                return std::nullopt;
            offered = choices;
            return std::nullopt;
        });
        extras->resumeButton()->click();
        QTRY_COMPARE(int(offered.size()), 1);
        // The entry counts lines, not pieces: a quantity of 2 of one product is 1 item.
        QVERIFY(json::textAt(offered[0], "name").endsWith(QStringLiteral(" · 1 items")));
        // The cart was empty before the click as well, so the next check only means something once
        // the till has finished.
        QTRY_VERIFY(!page->till().recording());
        QVERIFY(page->till().cart().isEmpty());

        choice_dialog_seam::setAnswerer([](const QString &, const Json &choices) -> std::optional<QString> {
            return json::textAt(choices[0], "id");
        });
        extras->resumeButton()->click();
        QTRY_COMPARE(page->till().cart().size(), 1);
        QCOMPARE(page->till().cart().find(id)->quantity, Decimal(2));
        QCOMPARE(page->till().inputs().method, QStringLiteral("cash"));
        // The held cart is gone from the device.
        offered = Json();
        choice_dialog_seam::setAnswerer([&](const QString &, const Json &choices) -> std::optional<QString> {
            offered = choices;
            return std::nullopt;
        });
        page->till().remove(id);
        extras->resumeButton()->click();
        // offered was reset to null, so turning into an array shows that the choice was put again;
        // its size of 0 then means an empty list, not an unanswered click.
        QTRY_VERIFY(offered.is_array());
        QCOMPARE(int(offered.size()), 0);
    }

    // A label QR typed into the scan field adds its product; the camera's reading goes the same way.
    void labelAndCameraScans()
    {
        CheckoutPage *page = m_shop->openTill(std::nullopt, QSize(700, 720));
        const Json goods = m_shop->stockedGoods(3);
        const QString sku = json::textAt(goods, "sku");
        QVERIFY(!sku.isEmpty());
        QLineEdit *scan = page->catalogue()->scanField();
        scan->setText(QStringLiteral(R"({"type":"tavoly_product","sku":"%1"})").arg(sku));
        Q_EMIT scan->returnPressed();
        QCOMPARE(page->till().cart().find(productLookup::id(goods))->quantity, Decimal(1));
        QVERIFY(page->catalogue()->hintText().startsWith(QStringLiteral("Added ")));
        QVERIFY(scan->text().isEmpty());

        QVERIFY(page->extras()->cameraButton()->isVisibleTo(page));
        ReadingScanner::next = {QStringLiteral("https://shop.example/p?sku=") + sku};
        page->extras()->cameraButton()->click();
        // The reading carries the same sku in a web address, so it raises the label's line from 1
        // to 2. It comes through the event loop and has to be awaited.
        QTRY_COMPARE(page->till().cart().find(productLookup::id(goods))->quantity, Decimal(2));
    }

    // The phone-free parts of the customer display from the till: publishing follows the cart,
    // and a window under 900 pixels shows the display inside the application, without a server.
    void customerDisplayFollowsTheCart()
    {
        // One pixel below the limit of 900, the widest window that still shows the display inside
        // the application.
        CheckoutPage *page = m_shop->openTill(std::nullopt, QSize(899, 720));
        const Json goods = m_shop->stockedGoods(3);
        QVERIFY(page->till().add(goods));
        CheckoutCustomerDisplay &display = page->extras()->customerDisplay();
        QTRY_COMPARE(int(json::at(display.state(), "items").size()), 1);
        QCOMPARE(json::textAt(display.state(), "shop"), QStringLiteral("Sample Shop"));
        page->extras()->displayButton()->click();
        QTRY_VERIFY(page->window()->findChild<QDialog *>(QStringLiteral("customerDisplayPage")));
        QCOMPARE(display.bridge().port(), quint16(0));
    }

    // Lakeside Cafe sells crates: a pack barcode adds the crate's bottles to the line.
    void packBarcodeAddsTheWholePack()
    {
        // This shop is local to the test: cleanup() closes only the shared shop's till, so this
        // one is closed at the end of the test.
        TillFixture cafe;
        QVERIFY2(cafe.start(QStringLiteral("admin"), QStringLiteral("admin123"), QStringLiteral("Lakeside Cafe")),
                 qPrintable(cafe.failure()));
        QVERIFY2(cafe.openShift(), qPrintable(cafe.failure()));
        CheckoutPage *page = cafe.openTill();
        std::optional<Json> lager;
        for (const CompactRecord product : cafe.session().products())
            if (product.text("name") == QLatin1String("Lager 500ml"))
                lager = product.json();
        QVERIFY(lager);
        QVERIFY(page->till().add(*lager));
        QVERIFY(page->till().add(*lager));
        QLineEdit *scan = page->catalogue()->scanField();
        scan->setText(QStringLiteral("6161000024018"));  // the seed's "Crate of 24"
        Q_EMIT scan->returnPressed();
        QTRY_COMPARE(page->catalogue()->hintText(), QStringLiteral("Crate of 24 added: 24 bottles/units"));
        // The 2 bottles added by hand and the 24 of the crate make 26 on one line.
        QCOMPARE(page->till().cart().find(productLookup::id(*lager))->quantity, Decimal(26));
        QTRY_VERIFY(scan->text().isEmpty());

        scan->setText(QStringLiteral("0000000000000"));
        Q_EMIT scan->returnPressed();
        // The unknown code must replace the crate's hint, or it would read as if another crate had
        // been added; the quantity stays at 26.
        QTRY_VERIFY(!page->catalogue()->hintText().startsWith(QStringLiteral("Crate of 24")));
        QVERIFY(scan->text().isEmpty());
        QCOMPARE(page->till().cart().find(productLookup::id(*lager))->quantity, Decimal(26));
        cafe.closeTill();
    }
};

QTEST_MAIN(TillExtrasTest)
#include "tst_till_extras.moc"
