/*
 * Tests a decimal number type that is exact where binary floating point is not. Values come in as
 * text or Json through parse, tryParse, fromJson and fromJsonOr, and the results are compared as
 * text, so the digits and signs written out are checked along with the value. The tests go through
 * reading and refusing text, the length limit and its running time, arithmetic, division that
 * cuts, rounding that does not, and grouped output. Bad input and division by zero are reported as
 * DecimalError.
 */
#include <QElapsedTimer>
#include <QTest>

#include "base/util/decimal.h"

class DecimalTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parsesStrictText_data()
    {
        QTest::addColumn<QString>("text");
        // toString() gives the shortest exact form: zeros at the end, a plus sign and the minus of
        // a zero are dropped, and a leading point gets its 0.
        QTest::addColumn<QString>("exact");
        QTest::newRow("integer") << "42" << "42";
        QTest::newRow("fraction") << "1.50" << "1.5";
        QTest::newRow("negative") << "-0.25" << "-0.25";
        QTest::newRow("plus sign") << "+3.10" << "3.1";
        QTest::newRow("leading point") << ".5" << "0.5";
        // Read as octal, 0010 would be 8.
        QTest::newRow("leading zeros are not octal") << "0010.010" << "10.01";
        QTest::newRow("zero with places") << "0.000" << "0";
        QTest::newRow("negative zero") << "-0.00" << "0";
        // 39 digits in all, more than a double or a 64-bit integer can hold, so a lost digit would
        // show.
        QTest::newRow("huge") << "123456789012345678901234567890.123456789"
                              << "123456789012345678901234567890.123456789";
    }
    void parsesStrictText()
    {
        QFETCH(QString, text);
        QFETCH(QString, exact);
        QCOMPARE(Decimal::parse(text).toString(), exact);
    }

    void refusesBadText_data()
    {
        QTest::addColumn<QString>("text");
        // A point needs a digit after it but not before it: "1." is refused while ".5" is read.
        // Spaces, commas, exponents and digits other than 0 to 9 are refused as well.
        for (const char *bad : {"", " ", "-", ".", "1.", "1.2.3", "1,000", " 1", "1 ", "1e3",
                                "abc", "12a", "--1", "0x10", "١٢"})
            QTest::newRow(bad) << QString::fromUtf8(bad);
    }
    void refusesBadText()
    {
        QFETCH(QString, text);
        // The same text is put to both forms: tryParse answers with no value where parse throws.
        QVERIFY(!Decimal::tryParse(text).has_value());
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::parse(text));
        // The check above swallows the exception, so parse is called once more to look at its
        // message. That it throws is already proved by then.
        try {
            Decimal::parse(text);
        } catch (const DecimalError &error) {
            QVERIFY(error.text().contains(QStringLiteral("is not a valid number")));
        }
    }

    void longestTextIsReadAndLongerIsRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        const int limit = Decimal::maxTextLength();
        // The message expected in the test below spells out 1000, so a changed limit is caught
        // here first.
        QCOMPARE(limit, 1000);
        // "0." plus 997 zeros plus "1" makes exactly 1000 characters. The row with 998 zeros has
        // 1001 and is the shortest text refused for its length.
        QTest::newRow("tiny fraction at the limit") << QStringLiteral("0.") + QString(limit - 3, u'0') + u'1' << true;
        QTest::newRow("integer at the limit") << QString(limit, u'9') << true;
        QTest::newRow("one character more") << QStringLiteral("0.") + QString(limit - 2, u'0') + u'1' << false;
        // Once took over a minute: every comparison multiplied by ten a million times.
        QTest::newRow("a million zeros") << QStringLiteral("0.") + QString(1000000, u'0') + u'1' << false;
    }
    void longestTextIsReadAndLongerIsRefused()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        // Started before the first parse, so the time checked at the end covers reading and
        // arithmetic as well as refusing.
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(Decimal::tryParse(text).has_value(), read);
        if (read) {
            // There are two kinds of readable rows, told apart by their first character: a tiny
            // fraction, and an integer of 1000 nines.
            const Decimal value = Decimal::parse(text);
            // The arithmetic a till does with a value stays quick at the limit.
            QVERIFY(value > Decimal(0) || text.startsWith(u'9'));
            // The fraction vanishes at two places, while the nines keep their digits and gain
            // ".00".
            QCOMPARE(value.rounded(2).toFixed(2), text.startsWith(u'9') ? text + QStringLiteral(".00")
                                                                         : QStringLiteral("0.00"));
            // Adding 0.5 to the fraction turns its first zero after the point into a 5, so the
            // length stays the same; the nines grow by the two characters ".5".
            QCOMPARE((value + Decimal::parse("0.5")).toString().size(), text.size() + (text.startsWith(u'9') ? 2 : 0));
        } else {
            try {
                Decimal::parse(text);
                // Reached only if parse did not throw.
                QFAIL("a text past the limit was read");
            } catch (const DecimalError &error) {
                QCOMPARE(error.text(), QStringLiteral("A number has %1 characters, more than the 1000 a number may "
                                                      "have.").arg(text.size()));
            }
            // A text inside Json is held to the same limit.
            QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromJson(Json(text.toStdString())));
        }
        // On failure the message shows the milliseconds taken.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }

    void arithmeticIsExact()
    {
        // With doubles this sum would print as 0.30000000000000004.
        QCOMPARE((Decimal::parse("0.1") + Decimal::parse("0.2")).toString(), QStringLiteral("0.3"));
        QCOMPARE((Decimal::parse("1.005") - Decimal::parse("0.005")).toString(), QStringLiteral("1"));
        QCOMPARE((Decimal::parse("19.99") * Decimal::parse("3")).toString(), QStringLiteral("59.97"));
        // 125 times 5 is 625, and the three places and one place add up to four: 0.0625.
        QCOMPARE((Decimal::parse("0.125") * Decimal::parse("0.5")).toString(), QStringLiteral("0.0625"));
        QCOMPARE((-Decimal::parse("2.5")).toString(), QStringLiteral("-2.5"));
        // Equality goes by value, not by the number of places written.
        QVERIFY(Decimal::parse("1.50") == Decimal::parse("1.5"));
        QVERIFY(Decimal::parse("-1") < Decimal::parse("0.001"));
    }

    void divisionCutsToScale_data()
    {
        QTest::addColumn<QString>("dividend");
        QTest::addColumn<QString>("divisor");
        // The number of places the quotient is worked out to. toString() then drops zeros at the
        // end, so 116 / 1.16 at 12 places reads as plain 100.
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        QTest::newRow("third") << "1" << "3" << 12 << "0.333333333333";
        // Rounding would give 0.6667 here.
        QTest::newRow("two thirds cut not rounded") << "2" << "3" << 4 << "0.6666";
        // Cutting goes towards zero; rounding down would give -0.6667.
        QTest::newRow("negative cut towards zero") << "-2" << "3" << 4 << "-0.6666";
        QTest::newRow("inclusive net") << "116" << "1.16" << 12 << "100";
        QTest::newRow("scaled operands") << "0.5" << "0.25" << 2 << "2";
    }
    void divisionCutsToScale()
    {
        QFETCH(QString, dividend);
        QFETCH(QString, divisor);
        QFETCH(int, places);
        QFETCH(QString, expected);
        QCOMPARE(Decimal::parse(dividend).dividedBy(Decimal::parse(divisor), places).toString(), expected);
    }

    void divisionByZeroIsAnError()
    {
        // Throws DecimalError instead of returning a value, so callers have to check the divisor
        // or catch it.
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal(1).dividedBy(Decimal(0), 2));
    }

    void roundsHalfAwayFromZero_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("fixed");
        QTest::newRow("half up") << "2.345" << 2 << "2.35";
        // A half moves away from zero, so the negative value goes to -2.35 and not up to -2.34.
        QTest::newRow("half negative") << "-2.345" << 2 << "-2.35";
        // The value has to be rounded in one step. Going by way of 2.345 would wrongly end at
        // 2.35.
        QTest::newRow("below half") << "2.3449999" << 2 << "2.34";
        QTest::newRow("pads") << "3.1" << 2 << "3.10";
        QTest::newRow("integer") << "7" << 2 << "7.00";
        QTest::newRow("to whole") << "0.5" << 0 << "1";
        // A result that rounds to zero loses its minus sign.
        QTest::newRow("tiny negative rounds to zero") << "-0.004" << 2 << "0.00";
        // The carry runs through all the digits and adds one in front.
        QTest::newRow("carry") << "9.995" << 2 << "10.00";
    }
    void roundsHalfAwayFromZero()
    {
        QFETCH(QString, value);
        QFETCH(int, places);
        QFETCH(QString, fixed);
        QCOMPARE(Decimal::parse(value).toFixed(places), fixed);
    }

    void groupsThousands_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("grouped");
        QTest::newRow("small") << "5" << "5.00";
        QTest::newRow("thousand") << "1000" << "1,000.00";
        QTest::newRow("million") << "1234567.891" << "1,234,567.89";
        QTest::newRow("negative") << "-98765.4" << "-98,765.40";
        // Rounding comes before grouping: 999.999 has no comma until it has become 1000.00.
        QTest::newRow("hundreds") << "999.999" << "1,000.00";
    }
    void groupsThousands()
    {
        QFETCH(QString, value);
        QFETCH(QString, grouped);
        QCOMPARE(Decimal::parse(value).toGrouped(), grouped);
    }

    void readsJsonValues()
    {
        QCOMPARE(Decimal::fromJson(Json("12.50")).toString(), QStringLiteral("12.5"));
        // The number reads as the short 0.1, not as the long binary fraction a double really holds
        // for it.
        QCOMPARE(Decimal::fromJson(Json(0.1)).toString(), QStringLiteral("0.1"));
        // Exponents are refused in text, as "1e3" above, but a Json number as small or as large as
        // these must still be read and written out in full.
        QCOMPARE(Decimal::fromJson(Json(1e-7)).toString(), QStringLiteral("0.0000001"));
        QCOMPARE(Decimal::fromJson(Json(2.5e10)).toString(), QStringLiteral("25000000000"));
        QCOMPARE(Decimal::fromJson(Json(-3)).toString(), QStringLiteral("-3"));
        // The fallback stands in for null. A value of the wrong kind, such as the true in the last
        // check, still throws although a fallback is given.
        QCOMPARE(Decimal::fromJsonOr(Json(), Decimal(4)).toString(), QStringLiteral("4"));
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromJson(Json("twelve")));
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromJson(Json()));
        // An array is refused even when it is empty; it does not count as no value.
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromJson(Json::array()));
        QVERIFY_THROWS_EXCEPTION(DecimalError, Decimal::fromJsonOr(Json(true), Decimal(0)));
    }
};

// No window is needed, so the test runs on a core application.
QTEST_GUILESS_MAIN(DecimalTest)
#include "tst_decimal.moc"
