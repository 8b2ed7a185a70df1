/*
 * Pins down the exact bytes a sale is sent as: key order, which keys are left out or written as
 * null, number text and time format. The tests fill a SaleDraft, pass it to SalePayload::build and
 * compare the bytes or the JSON, several of them starting from one shared walk-in draft. The
 * expected texts are literal, so a reordered key or a changed decimal format fails here. The built
 * payload must also stay as it was when the draft changes afterwards.
 */
#include <QTest>
#include <QTimeZone>

#include "base/checkout/sale_payload.h"

namespace {

// The expected texts below repeat both constants literally, so a new value here has to be entered
// there too.
const QString kSaleId = QStringLiteral("0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b");
const QString kReceipt = QStringLiteral("TV-B6HCYGR3JVHF7CU3BQOS4P2KLM");

// The name and tax rate are filled in, yet the expected payload lines carry neither; only
// quantity, price and the optional keys are sent.
CartLine line(const char *quantity, const char *price)
{
    CartLine result;
    result.name = QStringLiteral("item");
    result.quantity = Decimal::parse(quantity);
    result.price = Decimal::parse(price);
    result.taxRate = Decimal(16);
    return result;
}

// A walk-in cash sale of two lines, the second with every optional line key.
SaleDraft walkInCashSale()
{
    // The shift is left unset on purpose: the payload then has to write it as null instead of
    // dropping the key.
    SaleDraft draft;
    draft.id = kSaleId;
    draft.branch = QStringLiteral("b1");
    draft.device = QStringLiteral("d1");
    draft.receipt = kReceipt;
    draft.occurredAt = QDateTime(QDate(2025, 3, 1), QTime(9, 30, 0, 250), Qt::UTC);
    // The zeros after the point do not survive: 2.000 is sent as "2" and 150.00 as "150", while
    // payment amounts keep two decimals.
    draft.cart.put(QStringLiteral("p1"), line("2.000", "150.00"));
    CartLine special = line("1.5", "99.99");
    // Out of order so that sorting shows. The payload lists S1, S10, S2, which is text order;
    // sorting by number would put S2 before S10.
    special.serials = QStringList{"S2", "S10", "S1"};
    special.saleUnit = QStringLiteral("u1");
    special.priceRule = Json{{"id", 3}, {"kind", "bulk"}};
    // Only the id reaches the payload, as performed_by; the name stays on this side.
    special.setServiceStaff(QStringLiteral("s1"), QStringLiteral("Jane"));
    draft.cart.put(QStringLiteral("p2"), special);
    // The total is given by hand: 2 x 150.00 + 1.5 x 99.99 = 449.985, rounded up to 449.99. With
    // no parts listed, the whole of it goes on the cash method, and the 500 handed over appears
    // separately as cash_tendered.
    draft.plan = checkoutPaymentPlan({}, QStringLiteral("500"), Decimal::parse("449.99"),
                                     QStringLiteral("cash"), false);
    return draft;
}

// Amounts are text, as in the desk's maps. The null customer lets a test show that the payload
// takes the customer from the draft.
Json rentalMap(const char *deposit)
{
    return Json{{"_kind", "rental"}, {"id", "h-1"}, {"reference", "HR-7"}, {"customer", nullptr},
                {"deposit_to_apply", deposit},
                {"lines", Json::array({Json{{"product", "bike"}, {"description", "Bike hire"},
                                            {"quantity", "1"}, {"unit_price", "1000"},
                                            {"tax_rate", "0"}}})}};
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the table of rows for
// the slot of the same name.
class SalePayloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void walkInSaleBytesFollowKeyOrder()
    {
        const SalePayload sale = SalePayload::build(walkInCashSale());
        // The first line has no serials, unit, rule or staff, and its keys for them are missing,
        // not null. The same holds for the customer and age check of the sale.
        QCOMPARE(sale.bytes(),
                 QByteArray(R"({"id":"0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b","branch":"b1","device":"d1",)"
                            R"("shift":null,"receipt":"TV-B6HCYGR3JVHF7CU3BQOS4P2KLM",)"
                            R"("occurred_at":"2025-03-01T09:30:00.250Z","lines":[)"
                            R"({"product":"p1","quantity":"2","unit_price":"150"},)"
                            R"({"product":"p2","quantity":"1.5","unit_price":"99.99",)"
                            R"("serials":["S1","S10","S2"],"sale_unit":"u1",)"
                            R"("price_rule":{"id":3,"kind":"bulk"},"performed_by":"s1"}],)"
                            R"("cash_tendered":"500.00","payments":[{"method":"cash","amount":"449.99"}]})"));
        QCOMPARE(sale.id(), kSaleId);
        QCOMPARE(json::toBytes(sale.json()), sale.bytes());
    }

    // The amounts add up to the bill of 1000: 20 from reward points, 500 security, 300 cash and
    // 180 mpesa. Rewards and deposit are listed ahead of the entries of the payment plan.
    void billedHireCarriesEveryConditionalKey()
    {
        const CheckoutHandOver hire = CheckoutHandOver::read(rentalMap("500"));
        SaleDraft draft;
        draft.id = QStringLiteral("7d444840-9dc0-41d1-b245-5ffdce74fad2");
        draft.branch = QStringLiteral("b1");
        draft.shift = QStringLiteral("sh1");
        draft.receipt = QStringLiteral("TV-PVCEQQE5YBA5DMSFL76445H22I");
        draft.occurredAt = QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC);
        draft.ageVerified = true;
        draft.cart = hire.cart();
        draft.customerId = QStringLiteral("c1");
        // The draft keeps only this address, so the hand-over has to outlive the call to build.
        draft.handOver = &hire;
        draft.rewardPoints = 20;
        draft.rewardAmount = Decimal(20);
        // 480 is what remains of 1000 after 20 in rewards and 500 in security; the two parts, 300
        // and 180, have to cover exactly that.
        draft.plan = checkoutPaymentPlan({{"cash", "300"}, {"mpesa", "180"}}, QStringLiteral("300"),
                                         Decimal(480), QStringLiteral("cash"), true);
        // Typed with spaces and in small letters; the payload carries it trimmed and in capitals.
        draft.mpesaCode = QStringLiteral("  qwe123rty9 ");
        QCOMPARE(SalePayload::build(draft).bytes(),
                 QByteArray(R"({"id":"7d444840-9dc0-41d1-b245-5ffdce74fad2","branch":"b1","device":null,)"
                            R"("shift":"sh1","receipt":"TV-PVCEQQE5YBA5DMSFL76445H22I",)"
                            R"("occurred_at":"2025-12-31T23:59:59.000Z","age_verified":true,)"
                            R"("lines":[{"product":"bike","quantity":"1","unit_price":"1000"}],)"
                            R"("customer":"c1","rental_contract":"h-1","reward_points":20,)"
                            R"("cash_tendered":"300.00","payments":[{"method":"rewards","amount":"20.00"},)"
                            R"({"method":"deposit","amount":"500.00"},{"method":"cash","amount":"300.00"},)"
                            R"({"method":"mpesa","amount":"180.00","reference":"QWE123RTY9",)"
                            R"("reference_kind":"mpesa_code"}]})"));
    }

    // A walk-in sale without a customer has no customer key at all, whereas a desk record without
    // one writes customer as null. The record's kind decides the name of the link key.
    void customerAndLinkKeyPresence_data()
    {
        QTest::addColumn<QByteArray>("map");       // empty: walk-in till
        QTest::addColumn<QString>("customer");     // "-": none chosen
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QByteArray>("tail");      // the payload from "lines" on
        const QByteArray lines = R"("lines":[],)";
        QTest::newRow("walk-in") << QByteArray() << "-" << false
                                 << lines + R"("payments":[]})";
        QTest::newRow("walk-in customer") << QByteArray() << "c2" << false
                                          << lines + R"("customer":"c2","payments":[]})";
        // Same tail as the row above: selling on credit adds no key of its own here.
        QTest::newRow("credit") << QByteArray() << "c2" << true
                                << lines + R"("customer":"c2","payments":[]})";
        QTest::newRow("desk without customer") << QByteArray(R"({"_kind":"dining","id":"o-5","lines":[]})")
                                               << "-" << false
                                               << lines + R"("customer":null,"dining_order":"o-5","payments":[]})";
        // A map without _kind is a job card, so its id goes out as work_order.
        QTest::newRow("job card") << QByteArray(R"({"id":"j-1","customer":"c3","lines":[]})")
                                  << "c3" << false
                                  << lines + R"("customer":"c3","work_order":"j-1","payments":[]})";
        // Security of "0" gives no deposit entry, so the payments stay empty.
        QTest::newRow("hire without security") << QByteArray(R"({"_kind":"rental","id":"h-2","deposit_to_apply":"0","lines":[]})")
                                               << "-" << false
                                               << lines + R"("customer":null,"rental_contract":"h-2","payments":[]})";
    }
    void customerAndLinkKeyPresence()
    {
        QFETCH(QByteArray, map);
        QFETCH(QString, customer);
        QFETCH(bool, credit);
        QFETCH(QByteArray, tail);
        // Declared outside the condition because the draft points into it until build has run.
        std::optional<CheckoutHandOver> handOver;
        SaleDraft draft;
        draft.id = kSaleId;
        draft.receipt = kReceipt;
        draft.occurredAt = QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5), Qt::UTC);
        if (!map.isEmpty()) {
            handOver = CheckoutHandOver::read(Json::parse(map.toStdString()));
            draft.handOver = &*handOver;
        }
        if (customer != QStringLiteral("-"))
            draft.customerId = customer;
        draft.creditSale = credit;
        const QByteArray bytes = SalePayload::build(draft).bytes();
        // Only the two ends are compared; the receipt and time between them are covered by the
        // full comparisons above.
        QVERIFY2(bytes.endsWith(tail), bytes.constData());
        QVERIFY(bytes.startsWith(R"({"id":"0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b","branch":null,"device":null,"shift":null,)"));
    }

    void mpesaCodeGoesOnMpesaEntriesOnly()
    {
        SaleDraft draft = walkInCashSale();
        draft.plan = checkoutPaymentPlan({{"cash", "49.99"}, {"mpesa", "300"}, {"card", "100"}}, QString(),
                                         Decimal::parse("449.99"), QStringLiteral("cash"), true);
        // A tab counts as surrounding space too.
        draft.mpesaCode = QStringLiteral("\tabcde12345 ");
        const Json payments = SalePayload::build(draft).json()["payments"];
        QCOMPARE(json::toBytes(payments),
                 QByteArray(R"([{"method":"cash","amount":"49.99"},)"
                            R"({"method":"mpesa","amount":"300.00","reference":"ABCDE12345","reference_kind":"mpesa_code"},)"
                            R"({"method":"card","amount":"100.00"}])"));

        // A code of spaces only counts as none: both reference and reference_kind must be gone,
        // and one search for the shared word finds either.
        draft.mpesaCode = QStringLiteral("   ");
        QVERIFY(!SalePayload::build(draft).bytes().contains("reference"));
    }

    void frozenPayloadIgnoresLaterCartChanges()
    {
        SaleDraft draft = walkInCashSale();
        const SalePayload first = SalePayload::build(draft);
        const QByteArray sent = first.bytes();

        const SalePayload retained = first;  // what the till keeps for resending
        // Changes a line in place before emptying the cart, so a payload that still shared lines
        // with the draft would show it.
        draft.cart.find(QStringLiteral("p1"))->quantity = Decimal(5);
        draft.cart.clear();
        draft.occurredAt = draft.occurredAt.addSecs(90);
        QCOMPARE(retained.bytes(), sent);
        QCOMPARE(json::toBytes(retained.json()), sent);

        // the same draft always gives the same bytes
        QCOMPARE(SalePayload::build(walkInCashSale()).bytes(), sent);
    }

    void timestampIsUtcWithMilliseconds_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second") << QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10), Qt::UTC)
                                      << "2025-06-07T08:09:10.000Z";
        QTest::newRow("milliseconds") << QDateTime(QDate(2025, 6, 7), QTime(8, 9, 10, 7), Qt::UTC)
                                      << "2025-06-07T08:09:10.007Z";
        // The zone is three hours ahead of UTC, so 01:30 on 1 January becomes 22:30 on 31
        // December: day and year change as well.
        QTest::newRow("Nairobi time") << QDateTime(QDate(2025, 1, 1), QTime(1, 30), QTimeZone(3 * 3600))
                                      << "2024-12-31T22:30:00.000Z";
    }
    void timestampIsUtcWithMilliseconds()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(saleTimestamp(moment), text);
    }

    void saleNeedsAnIdentifier()
    {
        SaleDraft draft = walkInCashSale();
        draft.id.clear();
        QVERIFY_THROWS_EXCEPTION(AppError, SalePayload::build(draft));
        const QString fresh = newSaleId();
        QCOMPARE(fresh.size(), 36);
        // In the 8-4-4-4-12 text form of a UUID, position 14 is the first character of the third
        // group, the version digit; 4 means random. A length of 36 also rules out surrounding
        // braces.
        QCOMPARE(fresh[14], QChar(u'4'));
        QVERIFY(fresh != newSaleId());
    }
};

// The class is declared in a .cpp file, so the moc file has to be included after it for the test
// to link.
QTEST_GUILESS_MAIN(SalePayloadTest)
#include "tst_sale_payload.moc"
