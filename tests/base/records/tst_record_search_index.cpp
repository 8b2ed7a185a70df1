/*
 * Checks the text search over a list of records: which fields are searched, how a query is split
 * and normalised, and when an earlier result may be used again. RecordSearchIndex keeps its last
 * query, source list and result between calls, so the tests about reuse make several calls on one
 * index and one list, while the table of queries starts with a fresh index per row.
 */
#include <QTest>

#include "base/records/record_search_index.h"

namespace
{

// Each call parses the text into a new list object, even for equal text. Tests that depend on the
// list being the same one therefore keep it in a variable.
CompactList list(const char *text)
{
    return CompactList::fromJson(Json::parse(text));
}

// A record without a name gives an empty string, as the last catalogue record does, so it still
// counts in the comparison.
QStringList names(const RecordSelection &selection)
{
    QStringList out;
    for (qsizetype i = 0; i < selection.size(); ++i)
        out.append(selection.at(i).text("name"));
    return out;
}

const char *Catalogue = R"([
    {"id": "1", "name": "Cola", "size": "2L", "sku": "BE-001", "barcode": "6160000000011"},
    {"id": "2", "name": "Cola 2L bottle", "category": "Beverages"},
    {"id": "3", "name": "Orange Soda", "size": "500ml", "brand": "Tausi", "branch_name": "Main Street"},
    {"id": "4", "name": "Maize Flour", "unit": "pcs", "description": "Stone ground", "size": 250},
    {"id": "5"}
])";

} // namespace

class RecordSearchIndexTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void matches_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("empty") << ""
                               << QStringList { "Cola", "Cola 2L bottle", "Orange Soda",
                                      "Maize Flour", "" };
        // Both words must occur, but not in the same field or order. The first record has "Cola"
        // as its name and "2L" as its size; the second has both in its name.
        QTest::newRow("words in any order, inside words")
            << "2l cola" << QStringList { "Cola", "Cola 2L bottle" };
        QTest::newRow("case and blanks") << "  COLA   Bottle " << QStringList { "Cola 2L bottle" };
        // Fields are not run together: "Cola" and "2L" of the first record must not form "cola2l".
        QTest::newRow("a word across two fields matches nothing") << "cola2l" << QStringList {};
        QTest::newRow("sku") << "be-001" << QStringList { "Cola" };
        QTest::newRow("barcode") << "6160000000011" << QStringList { "Cola" };
        QTest::newRow("branch name") << "main street" << QStringList { "Orange Soda" };
        QTest::newRow("brand") << "tausi" << QStringList { "Orange Soda" };
        // The size here is the JSON number 250, not a string, and must be searchable all the same.
        QTest::newRow("number as decoded") << "flour 250" << QStringList { "Maize Flour" };
        QTest::newRow("description and unit") << "stone pcs" << QStringList { "Maize Flour" };
        QTest::newRow("no match") << "bread" << QStringList {};
    }
    void matches()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, found);
        RecordSearchIndex index;
        QCOMPARE(names(index.filter(list(Catalogue), query)), found);
    }

    void blankQueryGivesTheListItself()
    {
        RecordSearchIndex index;
        const CompactList records = list(Catalogue);
        const RecordSelection &result = index.filter(records, QStringLiteral("   "));
        QVERIFY(result.isWholeList());
        QVERIFY(result.list().isSameAs(records));
    }

    void sameNormalisedQueryReturnsStoredResult()
    {
        RecordSearchIndex index;
        const CompactList records = list(Catalogue);
        // Both results are held by value, so the second call cannot change the first one before
        // they are compared. "COLA" and "cola " both normalise to "cola".
        const RecordSelection first = index.filter(records, QStringLiteral("COLA"));
        const RecordSelection second = index.filter(records, QStringLiteral("cola "));
        QVERIFY(second.sameAs(first));
        QCOMPARE(*index.lastQuery(), QStringLiteral("cola"));
    }

    void typingOnNarrowsTheLastResult()
    {
        RecordSearchIndex index;
        const CompactList records = list(Catalogue);
        QStringList typed;
        // "c" finds Maize Flour through its unit "pcs", and "co" drops it. The last steps shorten
        // the query again: going back to "c" must search the whole list, since the narrowed result
        // no longer holds Maize Flour.
        for (const char *query :
            { "c", "co", "col", "cola", "cola ", "cola 2", "cola 2l", "cola 2", "c" })
            typed.append(names(index.filter(records, query)).join(QLatin1Char('|')));
        QCOMPARE(typed,
            (QStringList { "Cola|Cola 2L bottle|Maize Flour", "Cola|Cola 2L bottle",
                "Cola|Cola 2L bottle", "Cola|Cola 2L bottle", "Cola|Cola 2L bottle",
                "Cola|Cola 2L bottle", "Cola|Cola 2L bottle", "Cola|Cola 2L bottle",
                "Cola|Cola 2L bottle|Maize Flour" }));
    }

    void anotherListObjectRebuildsTheTexts()
    {
        RecordSearchIndex index;
        QCOMPARE(names(index.filter(list(Catalogue), QStringLiteral("bread"))), QStringList {});
        // The query stays "bread" while the list changes. Reusing the empty result of the first
        // call would miss "White Bread", so the list has to be checked along with the query.
        const CompactList fresh = list(R"([{"id": "9", "name": "White Bread"}])");
        QCOMPARE(
            names(index.filter(fresh, QStringLiteral("bread"))), QStringList { "White Bread" });
        QVERIFY(index.source()->isSameAs(fresh));
    }

    void recordWithoutSearchFieldsMatchesOnlyTheEmptyQuery()
    {
        RecordSearchIndex index;
        // Neither id nor price is searched, so "5" and "12" find nothing although both values are
        // in the record. The empty query still returns it.
        const CompactList records = list(R"([{"id": "5", "price": "12"}])");
        QCOMPARE(index.filter(records, QString()).size(), 1);
        QCOMPARE(index.filter(records, QStringLiteral("12")).size(), 0);
        QCOMPARE(index.filter(records, QStringLiteral("5")).size(), 0);
    }
};

QTEST_GUILESS_MAIN(RecordSearchIndexTest)
#include "tst_record_search_index.moc"
