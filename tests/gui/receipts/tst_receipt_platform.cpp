/*
 * Follows a sale from being recorded to its receipt, once through the platform, the checkout
 * dialog and the PDF, and then through the local engine, whose answers are compared with the
 * platform's. Each test starts its own fixture or world, so nothing carries over between them. The
 * order inside a test matters: session and business, or an activated bridge, come first, then the
 * sale, and after that the receipt that is asked for by the sale's id. The last test covers a sale
 * that the engine records although no receipt can be made from it.
 */
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "gui/receipts/checkout_receipt_dialog.h"
#include "print/receipts/checkout_receipt_state.h"
#include "gui/receipts/checkout_receipts.h"
#include "gui/receipts/fast_receipt_preview.h"
#include "print/receipts/receipt_rendering.h"
#include "support/receipt_samples.h"
#include "base/receipts/till_receipt_store.h"
#include "support/http_test_task.h"
#include "support/session_fixture.h"
#include "support/standin_engine.h"

namespace {

// Returns a pointer into the records passed in, or null if no id matches, so the caller must keep
// that list alive for as long as it uses the result. A record without an id counts as having a
// null one.
const Json *byId(const Json &records, const Json &id)
{
    for (const Json &record : records) {
        if (record.value("id", Json()) == id)
            return &record;
    }
    return nullptr;
}

}  // namespace

// The receipt paths of the stand-in platform and engine, as the receipt screens use them.
class ReceiptPlatformTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void receiptsOfARecordedSaleComeFromThePlatform()
    {
        SessionFixture fixture;
        QVERIFY2(fixture.start(), qPrintable(fixture.errorText()));
        QVERIFY2(fixture.signIn(QString::fromLatin1(StandinPlatform::cashierUsername),
                                QString::fromLatin1(StandinPlatform::cashierPassword)),
                 qPrintable(fixture.failure()));
        QVERIFY2(fixture.openBusiness(QString::fromLatin1(StandinPlatform::sampleShopName)), qPrintable(fixture.failure()));
        Session &session = fixture.session();
        const std::shared_ptr<Api> api = session.api();

        // The session's refresh caches the profile of the business.
        QVERIFY(outcomeOf(cacheTillReceiptProfile(api)).succeeded());
        // Two layers are unwrapped: the outcome of the read, then the profile, which may be
        // absent. That is why caching comes first.
        const Json profile = outcomeOf(TillReceiptStore(api).profile()).value.value().value();
        QCOMPARE(json::textAt(profile, "id"), api->businessId().value());
        QCOMPARE(json::textAt(profile, "name"), QStringLiteral("Sample Shop"));
        QCOMPARE(json::textAt(profile, "currency"), QStringLiteral("KES"));
        QCOMPARE(json::textAt(profile, "timezone"), QStringLiteral("Africa/Nairobi"));
        QVERIFY(!json::textAt(profile, "address").isEmpty());
        // One P, nine digits and a capital letter, with nothing before or after.
        QVERIFY(QRegularExpression(QStringLiteral("^P\\d{9}[A-Z]$")).match(json::textAt(profile, "tax_pin")).hasMatch());

        // A sale as the till records it: in the cashier's open shift, two goods with 16 % tax on
        // top, paid in cash that covers the total.
        const QString branch = session.branch().value_or(QString());
        const Json *product = nullptr;
        // Kept in a named variable because the product pointer refers into it until the end of the
        // test.
        const Json products = session.products().toJson();
        for (const Json &row : session.stock().toJson()) {
            const Json *candidate = byId(products, row["product"]);
            // Goods at 16.00 % with the tax not included in the price: the amounts of the sale
            // below are worked out for exactly such a product.
            if (json::textAt(row, "branch") == branch && candidate
                && json::textAt(*candidate, "item_kind") == "goods" && json::textAt(*candidate, "tax_rate") == "16.00"
                && json::at(*candidate, "tax_inclusive") == Json(false)) {
                product = candidate;
                break;
            }
        }
        QVERIFY(product);
        // The sale names this shift by its id, so the shift has to be opened first.
        const auto shift = outcomeOf(api->post(QStringLiteral("/api/shifts/"),
                                               Json{{"branch", json::toStd(branch)}, {"opening_cash", "0"}}));
        QVERIFY(shift.succeeded());
        const Json customer = session.customers()[0].json();
        // The caller makes up the sale's id, which lets the receipt be requested later without
        // reading it from the reply.
        const QString saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Two at 50 make 100, and 16 % on top gives the 116.00 paid in cash. With 500.00 tendered
        // the change is 384.00, which the receipt data and the PDF have to show further down. A
        // session without a device sends null for it.
        const Json sale{{"id", json::toStd(saleId)},
                        {"branch", json::toStd(branch)},
                        {"device", session.device() ? Json(json::toStd(*session.device())) : Json()},
                        {"shift", json::at(*shift.value, "id")},
                        {"receipt", "TV-SAMPLE"},
                        {"occurred_at", "2025-03-01T11:22:05.123Z"},
                        {"lines", Json::array({Json{{"product", json::at(*product, "id")},
                                                    {"quantity", "2"},
                                                    {"unit_price", "50"}}})},
                        {"customer", customer["id"]},
                        {"cash_tendered", "500.00"},
                        {"payments", Json::array({Json{{"method", "cash"}, {"amount", "116.00"}}})}};
        QVERIFY(outcomeOf(api->post(QStringLiteral("/api/sales/"), sale)).succeeded());

        QWidget till;
        till.resize(1000, 800);
        till.show();
        ReceiptRequest request;
        request.saleId = saleId;
        request.userId = session.userId();
        // The dialog is already there when this call returns, so it is looked up without polling.
        // The task itself goes on until the dialog is closed, and its outcome is collected there.
        auto running = captureOutcome(openCheckoutReceipt(&till, api, request));
        auto *dialog = till.findChild<CheckoutReceiptDialog *>();
        QVERIFY(dialog);
        // The receipt data may be read once the dialog has switched to its preview; before that,
        // state().data() may have no value.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->contentName(), QStringLiteral("preview"), 10000);
        const Json data = dialog->state().data().value();
        QCOMPARE(json::textAt(data, "receipt"), QStringLiteral("TV-SAMPLE"));
        // The sale was sent as 11:22:05.123 in UTC; the business is in Africa/Nairobi, three hours
        // ahead, so the receipt gives 14:22:05.123+03:00.
        QCOMPARE(json::textAt(data, "occurred_at"), QStringLiteral("2025-03-01T14:22:05.123+03:00"));
        QCOMPARE(json::textAt(data, "cashier"), QString::fromLatin1(StandinPlatform::cashierUsername));
        QCOMPARE(json::textAt(data, "customer"), json::textAt(customer, "name"));
        QCOMPARE(json::textAt(data["lines"][0], "description"), json::textAt(*product, "display_name"));
        QCOMPARE(json::textAt(data, "cash_change"), QStringLiteral("384.00"));
        QVERIFY(dialog->preview()->texts().contains(QStringLiteral("Receipt TV-SAMPLE")));

        const auto pdf = outcomeOf(receiptBytes(data, QStringLiteral("80")));
        QVERIFY(pdf.succeeded());
        receipt_samples::PdfReader reader(*pdf.value);
        const QString text = reader.allText();
        // The PDF words the same facts its own way: the time without milliseconds or offset but
        // with the zone's name, and the change with its currency.
        for (const QString &expected : {QStringLiteral("2025-03-01 14:22:05 (Africa/Nairobi)"), QStringLiteral("Sample Shop"),
                                        QStringLiteral("Customer: ") + json::textAt(customer, "name"),
                                        QStringLiteral("Change given KES 384.00")})
            QVERIFY2(receipt_samples::containsText(text, expected), qPrintable(expected));
        // Closing the dialog is what lets the task finish. It is awaited here so that it does not
        // outlive the window and session it works with.
        dialog->closeButton()->click();
        QVERIFY(QCoro::waitFor(std::move(running)).succeeded());

        // A sale the platform does not hold is a load failure, never another sale's receipt.
        const auto missing = outcomeOf(api->get(http::apiPath({QStringLiteral("sales"), saleId + QStringLiteral("/x"),
                                                               QStringLiteral("receipt-data")})));
        QCOMPARE(missing.httpFailure().value().status(), 404);
    }

    void engineMakesTheSameReceipts()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        // The bridge may come back null, so it is checked before it is dereferenced below.
        const std::shared_ptr<NativeBridge> bridge = world.activatedBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        const QString saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        QCOMPARE(world.postSaleToEngine(*bridge, saleId, QStringLiteral("3")).status, 201);

        const StandinPlatform::Reply local = world.getFromEngine(*bridge, QStringLiteral("/api/sales/receipt-profile/"));
        // The platform is asked directly, without a session, so the test signs in itself and sends
        // the token and the business id as headers.
        const Json tokens = world.platform.signIn(QString::fromLatin1(StandinPlatform::adminUsername),
                                                  QString::fromLatin1(StandinPlatform::adminPassword));
        const StandinPlatform::Reply cloud = world.platform.request(
            "GET", QStringLiteral("/api/sales/receipt-profile/"), Json(),
            StandinPlatform::authHeaders(json::textAt(tokens, "access"), world.businessId));
        QCOMPARE(local.status, 200);
        QCOMPARE(cloud.status, 200);
        // Comparing as text is stricter than comparing values: the order of the fields and the way
        // amounts are written have to agree too.
        QCOMPARE(json::toText(local.json), json::toText(cloud.json));

        const StandinPlatform::Reply receipt =
            world.getFromEngine(*bridge, http::apiPath({QStringLiteral("sales"), saleId, QStringLiteral("receipt-data")}));
        QCOMPARE(receipt.status, 200);
        QCOMPARE(json::textAt(receipt.json, "id"), saleId);
        QCOMPARE(json::textAt(receipt.json["lines"][0], "quantity"), QStringLiteral("3"));
        // The receipt embeds the same business block that the profile address returns, so one
        // platform reply serves as the reference for both.
        QCOMPARE(json::toText(receipt.json["business"]), json::toText(cloud.json));
        NativeTestWorld::close(bridge);
    }

    // The engine checks a sale's quantities but not its prices: a price it cannot read leaves
    // the recorded sale recorded, without an inline receipt, and the receipt data says why.
    void engineSaleStandsWhenItsReceiptCannotBeMade()
    {
        NativeTestWorld world;
        QVERIFY2(world.start(), qPrintable(world.errorText()));
        const std::shared_ptr<NativeBridge> bridge = world.activatedBridge();
        QVERIFY2(bridge, qPrintable(world.errorText()));
        // An existing stock row supplies a branch and a product that belong together, which leaves
        // the price as the sole unusual value in the sale.
        const Json stock = world.firstStockRow();
        const QString saleId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Json sale{{"id", json::toStd(saleId)},
                        {"branch", stock["branch"]},
                        {"lines", Json::array({Json{{"product", stock["product"]},
                                                    {"quantity", "1"},
                                                    {"unit_price", "ten"}}})},
                        {"payments", Json::array()}};
        // Posted straight to the engine's address with the bridge's local secret in the header.
        // The query asks for the receipt inside the reply, so its absence there is a result and
        // not just something that was not requested.
        const StandinPlatform::Reply posted =
            world.platform.request("POST", bridge->engineUrl() + QStringLiteral("/api/sales/?receipt=inline"), sale,
                                   {{"X-Native-Local", bridge->localSecret().toUtf8()}});
        QCOMPARE(posted.status, 201);
        QCOMPARE(json::textAt(posted.json, "id"), saleId);
        QVERIFY(!posted.json.contains("checkout_receipt"));
        const QString receiptPath = http::apiPath({QStringLiteral("sales"), saleId, QStringLiteral("receipt-data")});
        const StandinPlatform::Reply receipt = world.getFromEngine(*bridge, receiptPath);
        // The same sale that was accepted with 201 answers 400 here: recording it and making its
        // receipt fail separately.
        QCOMPARE(receipt.status, 400);
        QVERIFY2(json::textAt(receipt.json, "detail").contains(QStringLiteral("unit price")), receipt.body.constData());
        NativeTestWorld::close(bridge);
    }
};

QTEST_MAIN(ReceiptPlatformTest)
#include "tst_receipt_platform.moc"
