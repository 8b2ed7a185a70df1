/*
 * Checks that form_query::encode escapes single values and that form_query::join builds name=value
 * pairs joined by &, in the order given.
 */
#include <QTest>

#include "base/util/form_query.h"

// Search terms and ids travel in queries the way web forms write them.
class FormQueryTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesLikeAForm_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("encoded");
        // Here & becomes %26 and + becomes %2B, so neither is read as a pair separator or a space;
        // the real spaces become +.
        QTest::newRow("serial with the marks a query must not take") << "R&D+7 SAMPLE 0001" << "R%26D%2B7+SAMPLE+0001";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unreserved marks stay") << "a-b_c.d!e~f*g'h(i)j" << "a-b_c.d!e~f*g'h(i)j";
        QTest::newRow("separators and percent") << "x/y?z#w=v%" << "x%2Fy%3Fz%23w%3Dv%25";
        QTest::newRow("UTF-8 bytes") << "Café ñ" << "Caf%C3%A9+%C3%B1";
    }
    void encodesLikeAForm()
    {
        QFETCH(QString, text);
        QFETCH(QString, encoded);
        QCOMPARE(form_query::encode(text), encoded);
    }

    void emptyValuesAreStillSent()
    {
        // A pair with an empty value keeps its name and equals sign, giving q= rather than being
        // left out.
        QCOMPARE(form_query::join({{"q", ""}, {"active", "true"}}), QStringLiteral("q=&active=true"));
        QCOMPARE(form_query::join({{"search", "a b"}}), QStringLiteral("search=a+b"));
    }
};

QTEST_GUILESS_MAIN(FormQueryTest)
#include "tst_form_query.moc"
