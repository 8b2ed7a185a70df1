/*
 * Checks the money rules of the checkout: how quantity, price and tax rate become a total, a net
 * and a tax, how a Decimal is written as text, and how a cart adds up its lines. The table rows
 * reach their test through QFETCH, with amounts held as strings so that no binary fraction creeps
 * in before Decimal::parse. The cart test reuses two rows of the line table, so a changed rounding
 * rule shows up in both places.
 */
#include <QTest>

#include "base/checkout/cart.h"
#include "base/checkout/money.h"

namespace {

Decimal d(const char *text)
{
    return Decimal::parse(text);
}

}  // namespace

class MoneyTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // With added tax, the base is rounded to two places first, then the tax on that rounded base
    // is rounded too. With included tax, the rounded base is already the total; the net is divided
    // out of it, and net and tax must add back up to it.
    void lineAmountsRoundEachStep_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("taxRate");
        QTest::addColumn<bool>("inclusive");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("net");
        QTest::addColumn<QString>("tax");
        // base 100.005 -> 100.01, tax 16.0016 -> 16.00
        QTest::newRow("tax added to rounded base") << "3" << "33.335" << "16" << false
                                                   << "116.01" << "100.01" << "16.00";
        // 0.125 becomes 0.13; the tax on that is 0.0208, which becomes 0.02, and the two add up to
        // 0.15.
        QTest::newRow("half cent rounds up") << "1" << "0.125" << "16" << false
                                             << "0.15" << "0.13" << "0.02";
        // 2 x 10.005 is exactly 20.01, and 20.01 / 1.16 is exactly 17.25, which leaves 2.76 as
        // tax.
        QTest::newRow("inclusive rounds the base only") << "2" << "10.005" << "16" << true
                                                         << "20.01" << "17.25" << "2.76";
        // 1.5 x 99.99 = 149.985 goes up to 149.99; its tax of 23.9984 becomes 24.00.
        QTest::newRow("fractional quantity") << "1.5" << "99.99" << "16" << false
                                             << "173.99" << "149.99" << "24.00";
        QTest::newRow("added tax on 200") << "2" << "100.00" << "16" << false
                                          << "232.00" << "200.00" << "32.00";
        // 200 / 1.16 = 172.413793103448... has no end: cut at 12 places, then rounded
        QTest::newRow("included tax on 200") << "2" << "100.00" << "16" << true
                                             << "200.00" << "172.41" << "27.59";
        QTest::newRow("included tax on 100") << "2" << "50" << "16" << true
                                             << "100.00" << "86.21" << "13.79";
        QTest::newRow("no tax") << "4" << "2.5" << "0" << false << "10.00" << "10.00" << "0.00";
        QTest::newRow("no tax included") << "4" << "2.5" << "0" << true
                                         << "10.00" << "10.00" << "0.00";
        // 0.3333 x 3 = 0.9999 is rounded to 1.00 before the 8% is taken, so the quantity keeps all
        // four places until the product.
        QTest::newRow("four-place quantity") << "0.3333" << "3" << "8" << false
                                             << "1.08" << "1.00" << "0.08";
        // a refund line: halves go away from zero on the negative side too
        QTest::newRow("negative half cent") << "-1" << "0.125" << "16" << false
                                            << "-0.15" << "-0.13" << "-0.02";
        QTest::newRow("zero price") << "3" << "0" << "16" << false << "0.00" << "0.00" << "0.00";
        // 1.01 / 1.01 terminates: nothing to cut
        QTest::newRow("terminating inclusive quotient") << "1" << "1.01" << "1" << true
                                                        << "1.01" << "1.00" << "0.01";
    }
    void lineAmountsRoundEachStep()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, price);
        QFETCH(QString, taxRate);
        QFETCH(bool, inclusive);
        QFETCH(QString, total);
        QFETCH(QString, net);
        QFETCH(QString, tax);
        const Decimal q = Decimal::parse(quantity), p = Decimal::parse(price),
                      r = Decimal::parse(taxRate);
        // The total can be asked for alone or as part of the full breakdown, and both ways have to
        // give the same figure.
        QCOMPARE(money::amountText(money::totalForLine(q, p, r, inclusive)), total);
        const money::LineAmounts amounts = money::lineAmounts(q, p, r, inclusive);
        QCOMPARE(money::amountText(amounts.total), total);
        QCOMPARE(money::amountText(amounts.net), net);
        QCOMPARE(money::amountText(amounts.tax), tax);
        // Compares the Decimals themselves, not their text, so a hidden third place in one of the
        // parts would fail here.
        QCOMPARE(amounts.net + amounts.tax, amounts.total);
    }

    void includedTaxOfMinusHundredPercentIsAnError()
    {
        try {
            // A rate of -100 makes the divisor 1 + rate / 100 zero, so the call has to throw; if
            // it returns, QFAIL ends the test as failed.
            money::netOfIncludedTax(d("10"), d("-100"));
            QFAIL("expected a failure");
        } catch (const DecimalError &error) {
            QCOMPARE(error.text(), QStringLiteral("A tax rate of -100% cannot be included in a price."));
        }
    }

    // exactText drops trailing zeros and keeps every place that counts, while amountText rounds to
    // two places and pads: 2.50 gives "2.5" and "2.50".
    void textForms_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("amount");
        QTest::newRow("trailing zero") << "2.50" << "2.5" << "2.50";
        QTest::newRow("whole with places") << "100.00" << "100" << "100.00";
        QTest::newRow("zero") << "0.000" << "0" << "0.00";
        // The sign of a zero must not reach either text.
        QTest::newRow("negative zero") << "-0.00" << "0" << "0.00";
        QTest::newRow("half cent") << "0.125" << "0.125" << "0.13";
        QTest::newRow("negative half cent") << "-0.125" << "-0.125" << "-0.13";
        QTest::newRow("four places") << "1.2345" << "1.2345" << "1.23";
        QTest::newRow("large") << "1234567.8" << "1234567.8" << "1234567.80";
    }
    void textForms()
    {
        QFETCH(QString, value);
        QFETCH(QString, exact);
        QFETCH(QString, amount);
        QCOMPARE(money::exactText(Decimal::parse(value)), exact);
        QCOMPARE(money::amountText(Decimal::parse(value)), amount);
    }

    void cartTotalsAddLineTotals()
    {
        Cart cart;
        CartLine first;
        first.quantity = d("3");
        // This line leaves taxInclusive at its default, and the expected sums hold only if that
        // default means added tax: 116.01 in total.
        first.price = d("33.335");
        first.taxRate = d("16");
        cart.put(QStringLiteral("p1"), first);
        CartLine second;
        second.quantity = d("2");
        second.price = d("100");
        second.taxRate = d("16");
        second.taxInclusive = true;
        cart.put(QStringLiteral("p2"), second);

        // 116.01 + 200.00 = 316.01. The net is 100.01 + 172.41 = 272.42 and the tax 16.00 + 27.59
        // = 43.59.
        QCOMPARE(money::amountText(cart.total()), QStringLiteral("316.01"));
        const money::LineAmounts totals = cart.totals();
        QCOMPARE(money::amountText(totals.total), QStringLiteral("316.01"));
        QCOMPARE(money::amountText(totals.net), QStringLiteral("272.42"));
        QCOMPARE(money::amountText(totals.tax), QStringLiteral("43.59"));
        // An empty cart totals zero and does not fail.
        QCOMPARE(Cart().total(), Decimal(0));
    }
};

QTEST_GUILESS_MAIN(MoneyTest)
#include "tst_money.moc"
