/*
 * Checks the rules a till applies before it records a sale: phone and transaction code, the amount
 * to settle, reward points, the payment plan, and whether a sale is retained or may be recorded
 * offline. Each test fills a TillPaymentInputs as a cashier might, often with a CheckoutHandOver
 * for a bill from another desk, and passes both to saleChecks. A null hand-over pointer stands for
 * a walk-in sale. Refusals arrive as exceptions, which a helper turns into text so that a row can
 * hold either a result or a message. The last tests cover the inputs' own sums and their reset
 * after a sale.
 */
#include <QTest>

#include <functional>

#include "base/checkout/money.h"
#include "base/checkout/sale_checks.h"

namespace {

// Turns a refusal into its text, with an empty string for a check that went through. Only AppError
// and types derived from it are caught; anything else leaves the helper and fails the test.
QString failureOf(const std::function<void()> &check)
{
    try {
        check();
    } catch (const AppError &error) {
        return error.text();
    }
    return QString();
}

// Builds a small bill with no lines and a deposit of 500 to apply, so that tests can tell which
// kinds of bill use that deposit. An empty kind leaves "_kind" out, which is how the tables below
// express a job card. The kind must not be null, since its first character is read.
CheckoutHandOver handOver(const char *kind)
{
    Json map = {{"id", "r-1"}, {"lines", Json::array()}, {"deposit_to_apply", "500"}};
    if (*kind)
        map["_kind"] = kind;
    return CheckoutHandOver::read(map);
}

}  // namespace

class SaleChecksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Both national forms, 07 and 01, and both international forms, with and without the plus, are
    // accepted. Outer blanks are trimmed, but a blank inside the number is refused.
    void mpesaPhoneMustBeKenyanMobile_data()
    {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("07") << " 0712345678 " << true;
        QTest::newRow("01") << "0112345678" << true;
        QTest::newRow("254") << "254712345678" << true;
        QTest::newRow("+254") << "+254112345678" << true;
        // This number has as many digits as an accepted one, so it is the prefix 02 that rules it
        // out.
        QTest::newRow("landline") << "0202345678" << false;
        QTest::newRow("short") << "071234567" << false;
        QTest::newRow("blank inside") << "0712 345678" << false;
        QTest::newRow("empty") << "" << false;
    }
    void mpesaPhoneMustBeKenyanMobile()
    {
        QFETCH(QString, phone);
        QFETCH(bool, accepted);
        TillPaymentInputs inputs;
        inputs.method = QStringLiteral("mpesa_prompt");
        inputs.mpesaPhone = phone;
        // The number comes back trimmed but otherwise as typed; it is not rewritten into one
        // common form. A failing QCOMPARE in here leaves only the lambda, but QTest has recorded
        // the failure by then.
        const QString failure = failureOf([&] { QCOMPARE(saleChecks::mpesaPhone(inputs), phone.trimmed()); });
        QCOMPARE(failure, accepted ? QString() : QStringLiteral("Enter the customer\u2019s Kenyan mobile number first."));
    }

    // The code is trimmed and put into capitals in any case, but its form is checked only when
    // M-Pesa takes part in the payment.
    void mpesaCodeIsCheckedWhenMpesaPays_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("mpesaSplit");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("result");  // "!": refused
        QTest::newRow("good code") << "mpesa" << false << "" << " qwe123rty9 " << "QWE123RTY9";
        // The code is optional, so blanks alone give an empty code and no refusal.
        QTest::newRow("blank code") << "mpesa" << false << "" << "  " << "";
        QTest::newRow("short code") << "mpesa" << false << "" << "QWE123" << "!";
        QTest::newRow("symbol") << "mpesa" << false << "" << "QWE-23RTY9" << "!";
        // A three-letter code passes because cash pays; it still comes back in capitals.
        QTest::newRow("cash ignores code") << "cash" << false << "" << "bad" << "BAD";
        // In a split the M-Pesa amount decides and not the selected method: 100 makes the code
        // count here, while 0 in the next row switches the check off although "mpesa" is selected.
        QTest::newRow("split with mpesa") << "cash" << true << "100" << "short" << "!";
        QTest::newRow("split without mpesa") << "mpesa" << true << "0" << "short" << "SHORT";
        // A split amount that cannot be read counts as no M-Pesa payment here and raises no error
        // of its own.
        QTest::newRow("split mpesa not a number") << "cash" << true << "abc" << "short" << "SHORT";
    }
    void mpesaCodeIsCheckedWhenMpesaPays()
    {
        QFETCH(QString, method);
        QFETCH(bool, split);
        QFETCH(QString, mpesaSplit);
        QFETCH(QString, code);
        QFETCH(QString, result);
        TillPaymentInputs inputs;
        inputs.method = method;
        inputs.splitPayment = split;
        inputs.splitAmounts.insert(QStringLiteral("mpesa"), mpesaSplit);
        inputs.mpesaCode = code;
        // Declared outside the lambda so that the code is still at hand after the call.
        QString got;
        const QString failure = failureOf([&] { got = saleChecks::mpesaCode(inputs); });
        if (result == QStringLiteral("!"))
            QCOMPARE(failure, QStringLiteral("Enter the 10-character M-Pesa transaction code, or leave it blank."));
        else
            QCOMPARE(got, result);
    }

    // A full payment settles the rounded total and does not read the paid-now field. A credit sale
    // settles what is paid now, needs a customer, and allows anything from zero up to the rounded
    // total.
    void amountToSettle_data()
    {
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("customer");  // empty: none
        QTest::addColumn<QString>("paidNow");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("result");  // the amount, or the failure
        // "x" in the paid-now field has no effect, because this is not a credit sale.
        QTest::newRow("full payment rounds") << false << "" << "x" << "100.005" << "100.01";
        QTest::newRow("credit part") << true << "c1" << " 40.5 " << "100" << "40.5";
        QTest::newRow("credit nothing now") << true << "c1" << "0" << "100" << "0";
        // The limit is the rounded total: 100.005 becomes 100.01, so 100.01 may be paid although
        // it is above the raw figure. The last row, with 100.02, is one cent too much.
        QTest::newRow("credit all now") << true << "c1" << "100.01" << "100.005" << "100.01";
        QTest::newRow("credit without customer") << true << "" << "0" << "100" << "Choose a customer first.";
        // 1000.001 lies well below 2000, so it can only be the third decimal place that is
        // refused.
        QTest::newRow("credit three places") << true << "c1" << "1000.001" << "2000"
                                             << "Enter an amount with at most two decimal places.";
        QTest::newRow("credit negative") << true << "c1" << "-1" << "100"
                                         << "Enter an amount with at most two decimal places.";
        QTest::newRow("credit above total") << true << "c1" << "100.02" << "100.005"
                                            << "Amount paid must be between zero and the sale total.";
    }
    void amountToSettle()
    {
        QFETCH(bool, credit);
        QFETCH(QString, customer);
        QFETCH(QString, paidNow);
        QFETCH(QString, total);
        QFETCH(QString, result);
        TillPaymentInputs inputs;
        inputs.partCredit = credit;
        // The customer is optional in the inputs and stays unset for an empty column, instead of
        // being set to an empty id.
        if (!customer.isEmpty())
            inputs.customerId = customer;
        inputs.amountPaidNow = paidNow;
        QString got;
        const QString failure = failureOf([&] {
            // exactText shows the amount without rounding it, so a result that still carried a
            // third place would be seen.
            got = money::exactText(saleChecks::amountToSettle(inputs, Decimal::parse(total)));
        });
        QCOMPARE(failure.isEmpty() ? got : failure, result);
    }

    // Points may be used only with a customer, without a desk bill, in full and not from the
    // wallet. The number must be a whole one above zero, written in digits alone.
    void rewardPoints_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<bool>("desk");
        QTest::addColumn<QString>("result");  // the points, "-" for none, or the failure
        const QString notAllowed = QStringLiteral("Rewards need a selected customer, direct online checkout and full payment; use separately from prepaid balances.");
        const QString notWhole = QStringLiteral("Enter a positive whole number of reward points, or clear the field.");
        // A blank field is settled before the conditions: this row has a desk bill and no
        // customer, yet gives no points and no refusal.
        QTest::newRow("blank") << " " << "cash" << false << false << true << "-";
        QTest::newRow("points") << " 25 " << "cash" << false << true << false << "25";
        QTest::newRow("desk bill") << "25" << "cash" << false << true << true << notAllowed;
        QTest::newRow("credit") << "25" << "cash" << true << true << false << notAllowed;
        QTest::newRow("wallet") << "25" << "wallet" << false << true << false << notAllowed;
        QTest::newRow("no customer") << "25" << "card" << false << false << false << notAllowed;
        QTest::newRow("zero") << "0" << "cash" << false << true << false << notWhole;
        QTest::newRow("fraction") << "2.5" << "cash" << false << true << false << notWhole;
        QTest::newRow("sign") << "+5" << "cash" << false << true << false << notWhole;
        // Twenty digits do not fit a 64-bit integer, so the number must be refused as invalid and
        // not wrap round to some other value.
        QTest::newRow("huge") << "99999999999999999999" << "cash" << false << true << false << notWhole;
    }
    void rewardPoints()
    {
        QFETCH(QString, text);
        QFETCH(QString, method);
        QFETCH(bool, credit);
        QFETCH(bool, customer);
        QFETCH(bool, desk);
        QFETCH(QString, result);
        TillPaymentInputs inputs;
        inputs.rewardPoints = text;
        inputs.method = method;
        inputs.partCredit = credit;
        if (customer)
            inputs.customerId = QStringLiteral("c1");
        const CheckoutHandOver bill = handOver("dining");
        QString got;
        const QString failure = failureOf([&] {
            // No points and zero points are different results: the optional is empty for a blank
            // field, while a typed 0 is refused.
            const auto points = saleChecks::rewardPoints(inputs, desk ? &bill : nullptr);
            got = points ? QString::number(*points) : QStringLiteral("-");
        });
        QCOMPARE(failure.isEmpty() ? got : failure, result);
    }

    void loyaltyQuoteAndItsReply()
    {
        // The total goes out as text with two places, so 1234.5 becomes "1234.50", while the
        // points stay a JSON number.
        QCOMPARE(json::toBytes(saleChecks::loyaltyQuoteBody(QStringLiteral("b1"), QStringLiteral("c1"), 40,
                                                            Decimal::parse("1234.5"))),
                 QByteArray(R"({"branch":"b1","customer":"c1","points":40,"total":"1234.50"})"));
        // The reply may carry the amount as a string or as a number, and both must give the same
        // kind of Decimal.
        QCOMPARE(saleChecks::rewardAmount(Json{{"amount", "40.00"}}), Decimal(40));
        QCOMPARE(saleChecks::rewardAmount(Json{{"amount", 12.5}}), Decimal::parse("12.5"));
        // The bad value is quoted in the message, so the text that could not be read can be seen.
        QCOMPARE(failureOf([] { saleChecks::rewardAmount(Json{{"amount", "forty"}}); }),
                 QStringLiteral("The value of the reward points is not a valid number: \"forty\"."));
    }

    void planTakesOffRewardsAndSecurity()
    {
        TillPaymentInputs inputs;
        // The phone prompt has to become "mpesa" before the plan is made, because
        // checkoutPaymentPlan refuses "mpesa_prompt" while something is due.
        inputs.method = QStringLiteral("mpesa_prompt");
        const CheckoutHandOver hire = handOver("rental");
        const CheckoutPaymentPlan plan =
            saleChecks::paymentPlan(inputs, Decimal(1000), Decimal(20), &hire);
        // 1000 less 20 for rewards less the 500 deposit of the hire bill leaves 480.00.
        QCOMPARE(json::toBytes(plan.entries()), QByteArray(R"([{"method":"mpesa","amount":"480.00"}])"));

        // a credit sale is never split, even with the split switch left on
        TillPaymentInputs credit;
        // With the split honoured, the cash part of 1 would not match the 30 due and the plan
        // would be refused. Instead there is one entry of 30.00, with the default method, cash.
        credit.partCredit = true;
        credit.splitPayment = true;
        credit.splitAmounts.insert(QStringLiteral("cash"), QStringLiteral("1"));
        const CheckoutPaymentPlan single = saleChecks::paymentPlan(credit, Decimal(30), Decimal(0), nullptr);
        QCOMPARE(json::toBytes(single.entries()), QByteArray(R"([{"method":"cash","amount":"30.00"}])"));

        const CheckoutHandOver dining = handOver("dining");  // its security is not applied
        // Had the deposit been taken off, 200.00 would be left; the expected 700.00 shows that the
        // kind of bill decides.
        QCOMPARE(json::toBytes(saleChecks::paymentPlan(TillPaymentInputs(), Decimal(700), Decimal(0), &dining).entries()),
                 QByteArray(R"([{"method":"cash","amount":"700.00"}])"));
    }

    // Two separate answers are checked for each sale: whether it is retained, and whether it may
    // be recorded offline. Neither follows from the other, as the rows give all four combinations.
    // Each row changes one thing against the plain walk-in cash sale, except the credit row, which
    // sets a customer as well.
    void retentionAndOfflineEligibility_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("engine");
        QTest::addColumn<bool>("split");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("customer");
        QTest::addColumn<QString>("kind");  // "-": walk-in till, "": job card
        QTest::addColumn<QString>("special");  // "serials", "rule" or ""
        QTest::addColumn<bool>("retained");
        QTest::addColumn<bool>("offline");
        QTest::newRow("walk-in cash") << "cash" << false << false << false << false << "-" << "" << false << true;
        QTest::newRow("walk-in card") << "card" << false << false << false << false << "-" << "" << false << true;
        // The prompt makes the sale retained, while a plain card payment does not; offline
        // recording is open to both.
        QTest::newRow("phone prompt") << "mpesa_prompt" << false << false << false << false << "-" << "" << true << true;
        // The engine flag is passed to retainsSale alone, so it cannot change the offline answer.
        QTest::newRow("local engine") << "cash" << true << false << false << false << "-" << "" << true << true;
        QTest::newRow("split") << "cash" << false << true << false << false << "-" << "" << true << true;
        QTest::newRow("credit") << "cash" << false << false << true << true << "-" << "" << true << false;
        QTest::newRow("customer") << "cash" << false << false << false << true << "-" << "" << true << false;
        // Serial numbers and a price rule both make a sale retained, but only the price rule rules
        // out offline recording.
        QTest::newRow("serials") << "cash" << false << false << false << false << "-" << "serials" << true << true;
        QTest::newRow("price rule") << "cash" << false << false << false << false << "-" << "rule" << true << false;
        // A bill from a desk is not recorded offline, whatever its kind here. Job cards and dining
        // bills are not retained either, unlike the four kinds in the rows that follow.
        QTest::newRow("job card") << "cash" << false << false << false << false << "" << "" << false << false;
        QTest::newRow("dining") << "cash" << false << false << false << false << "dining" << "" << false << false;
        QTest::newRow("quotation") << "cash" << false << false << false << false << "quotation" << "" << true << false;
        QTest::newRow("hire") << "cash" << false << false << false << false << "rental" << "" << true << false;
        QTest::newRow("membership") << "cash" << false << false << false << false << "membership" << "" << true << false;
        QTest::newRow("stay") << "cash" << false << false << false << false << "accommodation" << "" << true << false;
    }
    void retentionAndOfflineEligibility()
    {
        QFETCH(QString, method);
        QFETCH(bool, engine);
        QFETCH(bool, split);
        QFETCH(bool, credit);
        QFETCH(bool, customer);
        QFETCH(QString, kind);
        QFETCH(QString, special);
        QFETCH(bool, retained);
        QFETCH(bool, offline);
        TillPaymentInputs inputs;
        inputs.method = method;
        inputs.splitPayment = split;
        inputs.partCredit = credit;
        if (customer)
            inputs.customerId = QStringLiteral("c1");
        // Holds the bill for the whole test, since the checks below get only a pointer into it.
        std::optional<CheckoutHandOver> bill;
        if (kind != QStringLiteral("-"))
            bill = handOver(kind.toUtf8().constData());
        Cart cart;
        CartLine line;
        if (special == QStringLiteral("serials"))
            line.serials = QStringList{"S1"};
        // The content of the rule does not matter to the expected answers; the row only needs a
        // line that has one.
        if (special == QStringLiteral("rule"))
            line.priceRule = Json{{"id", 1}};
        cart.put(QStringLiteral("p"), line);
        // Becomes null for a walk-in sale, which is how the checks tell it from a sale with a
        // bill.
        const CheckoutHandOver *billed = bill ? &*bill : nullptr;
        QCOMPARE(saleChecks::retainsSale(inputs, engine, billed, cart), retained);
        QCOMPARE(saleChecks::mayRecordOffline(inputs, billed, cart), offline);
    }

    void prepaidNeedsACustomer()
    {
        TillPaymentInputs inputs;
        inputs.method = QStringLiteral("wallet");
        // A wallet payment draws on a customer's prepaid balance, so it is refused until a
        // customer is set. The same inputs are then checked again with only the customer added.
        QCOMPARE(failureOf([&] { saleChecks::requirePrepaidCustomer(inputs); }),
                 QStringLiteral("Choose the prepaid customer first."));
        inputs.customerId = QStringLiteral("c1");
        QCOMPARE(failureOf([&] { saleChecks::requirePrepaidCustomer(inputs); }), QString());
    }

    // The total is 100 in every row. Change is the cash received less the part due in cash, and is
    // left out when there is no such part, when the cash is short or unreadable, or when the
    // amount due is not yet settled by the total alone.
    void changeAndBalanceLines_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("cashSplit");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("paidNow");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("kind");  // "-": walk-in
        QTest::addColumn<QString>("change");  // "-": not shown
        QTest::newRow("cash") << "cash" << false << "" << false << "0" << "150" << "" << "-" << "50.00";
        // Exact cash shows a change of 0.00, which is not the same as showing none.
        QTest::newRow("cash exact") << "cash" << false << "" << false << "0" << "100" << "" << "-" << "0.00";
        QTest::newRow("cash short") << "cash" << false << "" << false << "0" << "99.99" << "" << "-" << "-";
        QTest::newRow("cash not a number") << "cash" << false << "" << false << "0" << "1k" << "" << "-" << "-";
        QTest::newRow("card") << "card" << false << "" << false << "0" << "150" << "" << "-" << "-";
        // 100 received less the cash part of 60 gives 40.00, although the selected method is card.
        QTest::newRow("split cash part") << "card" << true << "60" << false << "0" << "100" << "" << "-" << "40.00";
        // A cash part that cannot be read counts as zero, so the whole 20 comes back as change.
        QTest::newRow("split cash not a number") << "card" << true << "six" << false << "0" << "20" << "" << "-" << "20.00";
        // On credit the change is taken from what is paid now: 50 - 30 = 20.00, not from the total
        // of 100.
        QTest::newRow("credit paid now") << "cash" << false << "" << true << "30" << "50" << "" << "-" << "20.00";
        // Typed points hide the change, as their value would lower the amount due and 50.00 would
        // then be too little.
        QTest::newRow("reward points typed") << "cash" << false << "" << false << "0" << "150" << "10" << "-" << "-";
        // A hire bill hides the change, in line with its deposit being taken off in the payment
        // plan; a dining bill, whose deposit is not, still shows 50.00.
        QTest::newRow("hire bill") << "cash" << false << "" << false << "0" << "150" << "" << "rental" << "-";
        QTest::newRow("dining bill") << "cash" << false << "" << false << "0" << "150" << "" << "dining" << "50.00";
    }
    void changeAndBalanceLines()
    {
        QFETCH(QString, method);
        QFETCH(bool, split);
        QFETCH(QString, cashSplit);
        QFETCH(bool, credit);
        QFETCH(QString, paidNow);
        QFETCH(QString, received);
        QFETCH(QString, points);
        QFETCH(QString, kind);
        QFETCH(QString, change);
        TillPaymentInputs inputs;
        inputs.method = method;
        inputs.splitPayment = split;
        inputs.splitAmounts.insert(QStringLiteral("cash"), cashSplit);
        inputs.partCredit = credit;
        inputs.amountPaidNow = paidNow;
        inputs.cashReceived = received;
        inputs.rewardPoints = points;
        std::optional<CheckoutHandOver> bill;
        if (kind != QStringLiteral("-"))
            bill = handOver(kind.toUtf8().constData());
        // An empty optional means that no change line is shown; the dash in the table stands for
        // it.
        const auto shown = inputs.change(Decimal(100), bill ? &*bill : nullptr);
        QCOMPARE(shown ? money::amountText(*shown) : QStringLiteral("-"), change);
    }

    void balanceAddedAndReset()
    {
        TillPaymentInputs inputs;
        inputs.amountPaidNow = QStringLiteral("30.5");
        // 100 - 30.5 = 69.50 goes onto the customer's balance.
        QCOMPARE(money::amountText(inputs.balanceAdded(Decimal(100))), QStringLiteral("69.50"));
        inputs.amountPaidNow = QStringLiteral("half");
        // Text that is no number counts as nothing paid, so the whole total is added and no error
        // is raised.
        QCOMPARE(money::amountText(inputs.balanceAdded(Decimal(100))), QStringLiteral("100.00"));

        inputs.method = QStringLiteral("card");
        inputs.splitPayment = inputs.partCredit = true;
        inputs.customerId = QStringLiteral("c1");
        // Every field gets a value other than its cleared one first, so that the checks after the
        // reset prove something.
        inputs.cashReceived = inputs.mpesaCode = inputs.mpesaPhone = inputs.rewardPoints = QStringLiteral("x");
        inputs.splitAmounts.insert(QStringLiteral("cash"), QStringLiteral("5"));
        inputs.resetAfterSale();
        // The payment method is kept for the next sale, while the customer, the switches and the
        // typed texts are cleared.
        QCOMPARE(inputs.method, QStringLiteral("card"));
        QVERIFY(!inputs.splitPayment && !inputs.partCredit && !inputs.customerId);
        // Paid now goes back to "0" and not to an empty text, unlike the other typed fields.
        QCOMPARE(inputs.amountPaidNow, QStringLiteral("0"));
        QVERIFY(inputs.cashReceived.isEmpty() && inputs.mpesaCode.isEmpty() && inputs.mpesaPhone.isEmpty()
                && inputs.rewardPoints.isEmpty() && inputs.splitAmounts.isEmpty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(SaleChecksTest)
#include "tst_sale_checks.moc"
