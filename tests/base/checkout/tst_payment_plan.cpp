/*
 * Checks how a checkout turns the typed payment fields into a list of payments to record, plus the
 * cash handed over, or refuses them with a message for the cashier. One table drives
 * checkoutPaymentPlan for single and split payments; the other drives checkoutMoney, the strict
 * reader of typed amounts, whose refusal text also appears in the plan table. In both tables a row
 * expects either a result or a CheckoutFormatError, and the test body has to notice when the wrong
 * one of the two happens.
 */
#include <QTest>

#include "base/checkout/checkout_payment_plan.h"
#include "base/checkout/money.h"

class PaymentPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows that expect a failure leave entries and tendered empty, because the test reads those
    // columns only once a plan has been made.
    void plansPayments_data()
    {
        QTest::addColumn<QStringList>("split");  // cash, mpesa, card, bank; "-" leaves the key out
        QTest::addColumn<QString>("cashReceived");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("isSplit");
        QTest::addColumn<QByteArray>("entries");
        QTest::addColumn<QString>("tendered");  // "-": no cash tendered
        QTest::addColumn<QString>("failure");   // empty: the plan is made

        // A dash keeps the key out of the map, whereas an empty string puts a blank field in; the
        // split rows use both, and both count as nothing paid by that method.
        const QStringList none{"-", "-", "-", "-"};
        const QString badAmount = QStringLiteral("Enter a non-negative amount with at most two decimal places.");
        const QString below = QStringLiteral("Cash received is below the cash payment due.");

        // The entry records the 500.00 due, not the 1000 handed over; the larger figure survives
        // only as the tendered cash, from which change can be worked out.
        QTest::newRow("cash with change") << none << "1000" << "500.00" << "cash" << false
            << QByteArray(R"([{"method":"cash","amount":"500.00"}])") << "1000" << "";
        // A blank cash field is accepted as exact payment and leaves the tendered cash unset
        // instead of setting it to zero, which would be below the due.
        QTest::newRow("cash exact without tendered") << none << "" << "500" << "cash" << false
            << QByteArray(R"([{"method":"cash","amount":"500.00"}])") << "-" << "";
        QTest::newRow("cash blank tendered") << none << "   " << "12.5" << "cash" << false
            << QByteArray(R"([{"method":"cash","amount":"12.50"}])") << "-" << "";
        QTest::newRow("cash tendered with blanks") << none << " 600.5 " << "500" << "cash" << false
            << QByteArray(R"([{"method":"cash","amount":"500.00"}])") << "600.5" << "";
        QTest::newRow("cash short") << none << "300" << "500.00" << "cash" << false
            << QByteArray() << "" << below;
        QTest::newRow("cash tendered bad") << none << "1,000" << "500.00" << "cash" << false
            << QByteArray() << "" << badAmount;
        QTest::newRow("mpesa code") << none << "" << "250" << "mpesa" << false
            << QByteArray(R"([{"method":"mpesa","amount":"250.00"}])") << "-" << "";
        // The cash field is read only when cash is part of the payment, so leftover text in it
        // cannot block a card sale.
        QTest::newRow("card ignores typed letters") << none << "abc" << "500.00" << "card" << false
            << QByteArray(R"([{"method":"card","amount":"500.00"}])") << "-" << "";
        QTest::newRow("bank") << none << "" << "99.9" << "bank" << false
            << QByteArray(R"([{"method":"bank","amount":"99.90"}])") << "-" << "";
        QTest::newRow("wallet") << none << "" << "40" << "wallet" << false
            << QByteArray(R"([{"method":"wallet","amount":"40.00"}])") << "-" << "";
        // With nothing due there is no entry, and the 200 typed as cash is not kept as tendered
        // either.
        QTest::newRow("nothing due") << none << "200" << "0" << "cash" << false
            << QByteArray("[]") << "-" << "";
        // Zero due is settled before the method and the cash text are looked at: the same method
        // is refused in a later row with 10 due, and "x" is no valid amount.
        QTest::newRow("nothing due any method") << none << "x" << "0.00" << "mpesa_prompt" << false
            << QByteArray("[]") << "-" << "";
        QTest::newRow("prompt not mapped") << none << "" << "10" << "mpesa_prompt" << false
            << QByteArray() << "" << "Choose a supported payment method.";
        QTest::newRow("unknown method") << none << "" << "10" << "cheque" << false
            << QByteArray() << "" << "Choose a supported payment method.";
        // The sign of the due is checked for single and split payments alike, with the same
        // message.
        QTest::newRow("negative due") << none << "" << "-0.01" << "cash" << false
            << QByteArray() << "" << "Payment due cannot be negative.";
        QTest::newRow("negative due split") << QStringList{"", "", "", ""} << "" << "-5" << "cash" << true
            << QByteArray() << "" << "Payment due cannot be negative.";

        // Tendered cash is held against the cash part, not the whole due: 250 covers the 200 in
        // cash although 500 is due.
        QTest::newRow("split cash and mpesa") << QStringList{"200", "300", "", "-"} << "250" << "500"
            << "cash" << true
            << QByteArray(R"([{"method":"cash","amount":"200.00"},{"method":"mpesa","amount":"300.00"}])")
            << "250" << "";
        // The zero and the blank field give no entry, the others follow the fixed order of
        // methods, and the chosen method "bank" has no say in a split.
        QTest::newRow("split keeps method order") << QStringList{"0", "300.00", "200", ""} << "" << "500"
            << "bank" << true
            << QByteArray(R"([{"method":"mpesa","amount":"300.00"},{"method":"card","amount":"200.00"}])")
            << "-" << "";
        // 1 + 2.5 + 3.25 + 4 = 10.75, with the blanks around the 4 trimmed before it is read.
        QTest::newRow("split all four") << QStringList{"1", "2.5", "3.25", " 4 "} << "" << "10.75"
            << "cash" << true
            << QByteArray(R"([{"method":"cash","amount":"1.00"},{"method":"mpesa","amount":"2.50"},)"
                          R"({"method":"card","amount":"3.25"},{"method":"bank","amount":"4.00"}])")
            << "-" << "";
        // No cash part means the cash text is not parsed, so "zzz" does no harm.
        QTest::newRow("split without cash ignores tendered") << QStringList{"", "500", "", ""} << "zzz"
            << "500" << "cash" << true
            << QByteArray(R"([{"method":"mpesa","amount":"500.00"}])") << "-" << "";
        // The parts add up to 500, so the refusal comes from the 150 in cash against a cash part
        // of 200.
        QTest::newRow("split cash short") << QStringList{"200", "300", "", ""} << "150" << "500"
            << "cash" << true << QByteArray() << "" << below;
        // The parts must match the due exactly: 400 here is too little, and 600 in the next row is
        // too much.
        QTest::newRow("split total short") << QStringList{"100", "300", "", ""} << "" << "500"
            << "cash" << true << QByteArray() << ""
            << "Split payments must total 500.00 after any reward or security deposit applied.";
        QTest::newRow("split total over") << QStringList{"100", "300", "200", ""} << "" << "500"
            << "cash" << true << QByteArray() << ""
            << "Split payments must total 500.00 after any reward or security deposit applied.";
        QTest::newRow("split all blank with nothing due") << QStringList{"", " ", "-", "-"} << "50"
            << "0" << "cash" << true << QByteArray("[]") << "-" << "";
        // 12.345 would round to the 12.35 due, yet a third decimal place is refused and not
        // rounded away.
        QTest::newRow("split three places") << QStringList{"12.345", "", "", ""} << "" << "12.35"
            << "cash" << true << QByteArray() << "" << badAmount;
        QTest::newRow("split negative") << QStringList{"-5", "", "", ""} << "" << "0"
            << "cash" << true << QByteArray() << "" << badAmount;
        // the first bad field stops the plan, before the total is looked at
        QTest::newRow("split bad later field") << QStringList{"100", "", "1e2", ""} << "" << "100"
            << "cash" << true << QByteArray() << "" << badAmount;
    }
    void plansPayments()
    {
        QFETCH(QStringList, split);
        QFETCH(QString, cashReceived);
        QFETCH(QString, due);
        QFETCH(QString, method);
        QFETCH(bool, isSplit);
        QFETCH(QByteArray, entries);
        QFETCH(QString, tendered);
        QFETCH(QString, failure);

        // The map is filled as the payment form would fill it, by method name; the names below
        // must stand in the same order as the columns of the split list.
        QMap<QString, QString> amounts;
        const QStringList methods{"cash", "mpesa", "card", "bank"};
        for (int i = 0; i < methods.size(); ++i) {
            if (split[i] != QStringLiteral("-"))
                amounts.insert(methods[i], split[i]);
        }
        try {
            const CheckoutPaymentPlan plan =
                checkoutPaymentPlan(amounts, cashReceived, Decimal::parse(due), method, isSplit);
            // Reached only when nothing was thrown, so a row that expects a failure has to stop
            // here.
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("expected: ") + failure));
            // Comparing bytes also pins the key order, the entry order and amounts written as
            // strings with two places.
            QCOMPARE(json::toBytes(plan.entries()), entries);
            if (tendered == QStringLiteral("-"))
                QVERIFY(!plan.cashTendered().has_value());
            else
                QCOMPARE(plan.cashTendered(), std::optional<Decimal>(Decimal::parse(tendered)));
        } catch (const CheckoutFormatError &error) {
            // For a row that expects a plan, failure is empty, so an unexpected refusal fails here
            // and shows its message.
            QCOMPARE(error.text(), failure);
        }
    }

    // Accepted are digits, optionally followed by a point and one or two more digits, with blanks
    // around them trimmed. Signs, grouping, exponents and a bare point at either end are refused,
    // even where a general number parser would take them.
    void moneySyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value");  // empty: refused
        QTest::newRow("whole") << "150" << "150";
        QTest::newRow("one place") << "0.5" << "0.5";
        QTest::newRow("two places") << "10.05" << "10.05";
        QTest::newRow("trimmed") << "\t 7.10 \n" << "7.1";
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("three places") << "1.005" << "";
        QTest::newRow("leading point") << ".5" << "";
        QTest::newRow("trailing point") << "5." << "";
        QTest::newRow("sign") << "+5" << "";
        QTest::newRow("negative") << "-5" << "";
        QTest::newRow("grouping") << "1,000" << "";
        QTest::newRow("inner blank") << "1 000" << "";
        QTest::newRow("exponent") << "1e3" << "";
        QTest::newRow("blank") << "  " << "";
        // Only the digits 0 to 9 count. Unicode classes these characters as digits too, so a check
        // by character class would let them through.
        QTest::newRow("other digits") << QString::fromUtf8("١٢") << "";
        QTest::newRow("full-width digits") << QString::fromUtf8("１２") << "";
    }
    void moneySyntax()
    {
        QFETCH(QString, text);
        QFETCH(QString, value);
        try {
            const Decimal amount = checkoutMoney(text);
            // checkoutMoney has to throw for the refused rows; returning at all is the failure,
            // whatever the amount.
            QVERIFY2(!value.isEmpty(), "a bad amount was accepted");
            QCOMPARE(money::exactText(amount), value);
        } catch (const CheckoutFormatError &error) {
            // The refusal is right only if the row has no value, and the text must then be the one
            // shared message.
            QVERIFY2(value.isEmpty(), qPrintable(error.text()));
            QCOMPARE(error.text(), QStringLiteral("Enter a non-negative amount with at most two decimal places."));
        }
    }
};

QTEST_GUILESS_MAIN(PaymentPlanTest)
#include "tst_payment_plan.moc"
