/*
 * Tests that a list of records kept in compact form answers like the Json it stands for. Most
 * tests parse a JSON text twice, once with the plain Json parser as the reference and once into a
 * CompactList, and then compare the two field by field. A builder is filled page by page or record
 * by record and becomes a list on finish(); fromJson, fromText and kept make a list in one call.
 * The remaining tests cover looking up ids, the link to the next page, the refusal of damaged
 * input with FormatError, and when two lists count as the same one.
 */
#include <QTest>

#include <map>
#include <set>

#include "base/util/compact_list.h"
#include "base/util/compact_list_builder.h"
#include "base/util/format_error.h"

namespace {

// The fields a list can hand out through view(). "id" is not named here, yet view("id") is
// expected to work as well. The test records also hold fields outside this set, such as "units"
// and "qty", so that reading a field that is no column is covered too.
const CompactList::Columns Columns = {"name", "sku", "price", "archived", "tags", "note"};

// Every field name used by the records, and one no record has.
std::vector<std::string> fieldsOf(const Json &records)
{
    std::set<std::string> names = {"absent"};
    for (const Json &record : records) {
        // items() on an array would yield its indexes "0", "1" and so on as keys, so records that
        // are not objects add no names.
        if (record.is_object()) {
            for (const auto &[key, value] : record.items())
                names.insert(key);
        }
    }
    return {names.begin(), names.end()};
}

// Json compared as its text: the same values in the same key order.
QString shown(const Json &value)
{
    return json::toText(value);
}

CompactList fromPage(const QByteArray &page)
{
    // The listener does nothing, because only the records matter to the callers of this helper;
    // the link has tests of its own.
    CompactListBuilder builder(Columns);
    builder.addPage(page, [](const CompactListBuilder::NextLink &) {});
    return builder.finish();
}

}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data is not a test itself:
// it fills the table of rows for the slot of the same name, which then runs once for each row.
class CompactListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The records as the platform may send them; each list must read every field the same as
    // the Json it replaces, whichever way the list was made.
    void readsEveryFieldLikeTheJson_data()
    {
        // A row holds only the JSON array. The expected answers are not written out: the test gets
        // them by parsing the same bytes with Json, so a new row needs nothing more than its
        // records.
        QTest::addColumn<QByteArray>("records");
        QTest::newRow("plain") << QByteArray(
            R"([{"id":"p-1","name":"Sugar 1kg","sku":"SU-1","price":"120.00","archived":false},)"
            R"({"id":"p-2","name":"Salt","sku":null,"archived":true}])");
        // "units" is no column, so this row has nested values both inside and outside the columns.
        QTest::newRow("nested objects and arrays") << QByteArray(
            R"([{"id":"p-1","tags":["a",{"b":[1,2.5,null]}],"note":{"k":{"deep":[[]]}},"units":[{"name":"Box","factor":"12"}]}])");
        QTest::newRow("unicode, raw and escaped") << QByteArray(
            "[{\"id\":\"u-\xc3\xa9\",\"name\":\"Caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8d\x9e\","
            "\"sku\":\"\\u00e9\\ud83c\\udf5e\",\"note\":\"tab\\tquote\\\"slash\\\\ line\\n\"}]");
        // The price has more digits than a double holds and the note is past the range of 64-bit
        // integers. Whatever the Json parser makes of them, the list has to give the same text.
        // The id is a number here, not a text.
        QTest::newRow("big and odd numbers") << QByteArray(
            R"([{"id":7,"price":12345678901234567890.123456,"sku":1.10,"name":-0,"archived":1e5,)"
            R"("note":123456789012345678901234567890,"qty":-42,"tags":0}])");
        // A field that is missing, one that is null and one that is an empty text are three
        // different inputs, and the last record has no fields at all.
        QTest::newRow("missing, null and empty") << QByteArray(
            R"([{"id":"e-1"},{"id":null,"name":""},{"name":"no id","sku":""},{}])");
        // The repeated sku goes from a value with an escape to one without, and the note from a
        // text to an object. Where the value lies, its kind and whether it holds an escape must
        // therefore come from the last one.
        QTest::newRow("duplicate names: the last counts") << QByteArray(
            "[{\"id\":\"d-1\",\"name\":\"first\",\"name\":\"second\",\"sku\":\"a\\\"b\",\"sku\":\"plain\","
            "\"note\":\"x\",\"note\":{\"y\":1}}]");
        // The breaks fall inside a record as well as between records, and the two spaces within
        // "Spaced  name" belong to the value and must survive.
        QTest::newRow("sent with line breaks") << QByteArray(
            "[\n  {\n    \"id\": \"n-1\",\n    \"name\": \"Spaced  name\",\n    \"tags\": [\n 1,\n 2\n ]\n  },\n"
            "  {\"id\":\"n-2\",\"name\":\"x\"}\n]\n");
        // Kept as sent (no line break): a column's value ends where its token ends, not at the
        // space before the next comma or brace.
        QTest::newRow("spaced on one line") << QByteArray(
            "[{ \"id\" : \"s-1\" , \"name\" : \"\" , \"archived\" : true ,\t\"sku\" : 12 , \"price\" : \"9.99\" },"
            " {\"id\": \"s-2\", \"name\": \"Two words\", \"archived\": false, \"sku\": -3}]");
        // Records that are no objects still count and keep their places: the object stays at index
        // 4, and fields asked of the others must read as they do from the Json.
        QTest::newRow("records that are not objects") << QByteArray(R"([1,"text",[1,2],null,{"id":"o-1"}])");
        // 70000 is more than 65536, so name and price, which come after the long note, begin at a
        // distance from the record's start that 16 bits cannot hold.
        const QByteArray long_(70000, 'x');
        QTest::newRow("a record over 64 KiB")
            << "[{\"id\":\"l-1\",\"note\":\"" + long_ + "\",\"name\":\"after the long text\",\"price\":\"9.99\"}]";
    }
    void readsEveryFieldLikeTheJson()
    {
        QFETCH(QByteArray, records);
        const Json expected = Json::parse(records.begin(), records.end());
        // Wraps the records in the page object a platform sends. A null next makes it the last
        // page.
        const QByteArray page = R"({"count":)" + QByteArray::number(qsizetype(expected.size()))
                                + R"(,"next":null,"previous":null,"results":)" + records + "}";
        const CompactList fromPageList = fromPage(page);
        // The same records made in three ways: from a page, from parsed Json, and from the text
        // the first list keeps. The third also proves that text() can be read back.
        const CompactList lists[] = {fromPageList, CompactList::fromJson(expected, Columns),
                                     CompactListBuilder::fromText(fromPageList.text(), Columns)};
        for (const CompactList &list : lists) {
            QCOMPARE(list.size(), expected.size());
            QCOMPARE(shown(list.toJson()), shown(expected));
            for (std::size_t i = 0; i < list.size(); ++i) {
                const CompactRecord record = list[i];
                const Json &json = expected[i];
                QCOMPARE(shown(record.json()), shown(json));
                // raw() is parsed before the comparison, so its spacing is free to differ; only
                // the values and their order count.
                QCOMPARE(shown(Json::parse(record.raw())), shown(json));
                for (const std::string &field : fieldsOf(expected)) {
                    const char *name = field.c_str();
                    QCOMPARE(record.text(field), json::textAt(json, name));
                    QCOMPARE(shown(record.value(field)), shown(json::at(json, name)));
                    QCOMPARE(record.isNull(field), json::at(json, name).is_null());
                    // Only a JSON true counts. In the row with odd numbers archived is 1e5, which
                    // must not read as true.
                    QCOMPARE(record.isTrue(field), json::at(json, name) == Json(true));
                    // view() is asked only for the id and the columns; for another name it throws,
                    // as findsTheFirstRecordOfAnId shows.
                    if (field == "id" || std::find(Columns.begin(), Columns.end(), field) != Columns.end()) {
                        const std::string_view view = record.view(field);
                        // The size is passed along because a view need not end with a zero byte.
                        QCOMPARE(QString::fromUtf8(view.data(), qsizetype(view.size())), json::textAt(json, name));
                    }
                }
                // All the fields at once, in one pass, read the same.
                const std::vector<std::string> names = fieldsOf(expected);
                // These views point into the strings of names, so names has to outlive them and
                // stay unchanged.
                const std::vector<std::string_view> asked(names.begin(), names.end());
                const std::vector<std::optional<Json>> values = record.values(asked);
                // One answer is expected for each name asked, in the order asked, whether or not
                // the record has the field.
                QCOMPARE(values.size(), names.size());
                // An answer without a value is compared as null, so this check does not tell a
                // missing field from one that is null.
                for (std::size_t k = 0; k < names.size(); ++k)
                    QCOMPARE(shown(values[k].value_or(Json())), shown(json::at(json, names[k].c_str())));
            }
        }
    }

    void findsTheFirstRecordOfAnId()
    {
        // No columns are given here, which is what makes view("n") throw at the end of the test.
        const CompactList list = CompactList::fromJson(
            Json::parse(R"([{"id":"b"},{"id":7,"n":1},{"id":"a"},{"n":2},{"id":"b","second":true},{"id":null}])"));
        // "b" is the id of records 0 and 4, and the first one wins.
        QCOMPARE(list.indexOf(std::string_view("a")), std::optional<std::size_t>(2));
        QCOMPARE(list.indexOf(QStringLiteral("b")), std::optional<std::size_t>(0));
        // The id 7 is a number in the JSON and is found by its text.
        QCOMPARE(list.find(QStringLiteral("7"))->text("n"), QStringLiteral("1"));
        QVERIFY(!list.find(QStringLiteral("c")));
        // A null QString finds nothing, although one record has no id and another has a null one.
        QVERIFY(!list.find(QString()));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list[0].view("n"));
    }

    // Ids that agree in their first bytes, differ only in their length or beyond the sixteenth
    // byte, hold escapes or non-ASCII letters, or repeat: each is found at its first record, and
    // an id that is only the start of others is not found.
    void findsIdsThatShareTheirFirstBytes()
    {
        // As JSON string texts, escapes included.
        std::vector<std::string> ids = {"p", R"(p\u0000)", R"(p\u0000x)", "product-00000000", "product-000000001",
                                        "product-000000001", "product-0000000010", R"(caf\u00e9)", R"(caf\u00e9-1)",
                                        R"(\u00e9t\u00e9)", "zz", "Z", ""};
        // These ids share their first 24 characters. 7919 leaves 919 over 1000, which has no
        // common factor with 1000, so the 150 endings are all different and come out of order:
        // 000, 919, 838 and so on.
        for (int i = 0; i < 150; ++i)
            ids.push_back("2f1c9a7e-5b1d-4c3e-9a00-" + std::to_string(100000000000 + (i * 7919) % 1000));
        // Thirteen ids are written out above, so ids[20] is the made one for i = 7, ending in 433.
        // Its copy at the end must not hide the record at index 20.
        ids.push_back(ids[20]);
        Json records = Json::array();
        for (const std::string &id : ids)
            records.push_back(Json{{"id", Json::parse('"' + id + '"')}});
        const CompactList list = CompactList::fromJson(records);

        // emplace leaves a key alone that is already there, so the map keeps the lowest index:
        // "product-000000001" stands at 4 and 5 and is expected at 4.
        std::map<std::string, std::size_t> firstOf;
        for (std::size_t i = 0; i < records.size(); ++i)
            firstOf.emplace(records[i]["id"].get<std::string>(), i);
        // The view is made from a std::string and carries its length, so "p" and the id with a
        // zero byte after the p stay different.
        for (const auto &[id, index] : firstOf)
            QCOMPARE(list.indexOf(std::string_view(id)), std::optional<std::size_t>(index));
        // "product-00000000x" is as long as "product-000000001" and differs only in its 17th byte.
        // The third text is the start shared by the made ids.
        for (const char *missing : {"product-0000000", "product-00000000x", "2f1c9a7e-5b1d-4c3e-9a00-", "pp"})
            QVERIFY(!list.indexOf(std::string_view(missing)));
    }

    void copiesShareTheListAndANewListIsAnother()
    {
        const Json records = Json::parse(R"([{"id":"a"}])");
        const CompactList first = CompactList::fromJson(records);
        const CompactList copy = first;
        // Being the same is a matter of which list was made, not of what it holds: a copy is the
        // same list, while a second list made from equal records is not.
        QVERIFY(copy.isSameAs(first));
        QCOMPARE(copy.identity(), first.identity());
        QVERIFY(!CompactList::fromJson(records).isSameAs(first));
        QVERIFY(CompactList().empty());
    }

    // A page's next address is told before its records are added, so the next request can be
    // sent while the page is taken apart; pages add up in the order they are given.
    void pagesTellTheirNextFirstAndAddUpInOrder()
    {
        CompactListBuilder builder({"name"});
        // Each link is stored with the size the builder had when it was told, which is how the
        // test sees that the link came before the page's records.
        std::vector<std::pair<CompactListBuilder::NextLink, std::size_t>> heard;
        const auto listen = [&](const CompactListBuilder::NextLink &next) { heard.emplace_back(next, builder.size()); };
        // Here next stands after results in the text, and still it must be told while the builder
        // holds 0 records.
        builder.addPage(R"({"results":[{"id":"1"},{"id":"2"}],"count":5,"next":"/api/x/?cursor=a2"})", listen);
        // (Not a raw string: the code generator takes its "//" for a comment.)
        builder.addPage("{\"count\":5,\"next\":\"http://h/api/x/?cursor=a4\",\"results\":[{\"id\":\"3\"},{\"id\":\"4\"}]}",
                        listen);
        // A bare array is accepted as a page too. It has no link, and the listener is told so with
        // an empty one.
        builder.addPage(R"([{"id":"5"}])", listen);
        QCOMPARE(heard.size(), std::size_t(3));
        QCOMPARE(heard[0].first, CompactListBuilder::NextLink("/api/x/?cursor=a2"));
        QCOMPARE(heard[0].second, std::size_t(0));
        QCOMPARE(heard[1].first, CompactListBuilder::NextLink("http://h/api/x/?cursor=a4"));
        // The two records of the first page are in, those of the second are not yet.
        QCOMPARE(heard[1].second, std::size_t(2));
        QCOMPARE(heard[2].first, CompactListBuilder::NextLink());
        const CompactList list = builder.finish();
        QStringList ids;
        for (const CompactRecord record : list)
            ids << record.id();
        QCOMPARE(ids, QStringList({"1", "2", "3", "4", "5"}));
    }

    // The next address read from a page's first bytes alone, when the page begins as platforms
    // write it; anything else is left to the page's parse.
    void nextIsReadFromTheHeadOfAUsualPage_data()
    {
        // When known is false the head gives no answer and the other two columns are not looked
        // at. The first row stops right after the opening bracket of results, so a page that has
        // not fully arrived must do.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<bool>("known");
        QTest::addColumn<QByteArray>("next");  // empty: the last page
        QTest::addColumn<bool>("last");
        // (Escaped quotes rather than raw strings: the code generator takes "//" for a comment.)
        QTest::newRow("usual") << QByteArray("{\"count\":3,\"next\":\"/api/p/?cursor=a1\",\"previous\":null,\"results\":[")
                               << true << QByteArray("/api/p/?cursor=a1") << false;
        QTest::newRow("absolute") << QByteArray("{\"count\":3,\"next\":\"http://h:1/api/p/?c=2\",\"results\":[]}")
                                  << true << QByteArray("http://h:1/api/p/?c=2") << false;
        QTest::newRow("last page") << QByteArray("{\"count\":3,\"next\":null,\"previous\":\"x\",\"results\":[]}")
                                   << true << QByteArray() << true;
        QTest::newRow("spaced") << QByteArray("{ \"count\" : 3 ,\n \"next\" : \"x\" }") << true << QByteArray("x") << false;
        // Valid JSON, but not in the usual order, so it is left to the parse.
        QTest::newRow("next first") << QByteArray("{\"next\":\"x\",\"count\":3}") << false << QByteArray() << false;
        // This address would have to be unescaped first, so the head does not answer for it.
        QTest::newRow("escaped address") << QByteArray("{\"count\":3,\"next\":\"a\\/b\"}") << false << QByteArray() << false;
        // Without the closing quote the address may go on, and a shortened one must not be given
        // out.
        QTest::newRow("cut off") << QByteArray("{\"count\":3,\"next\":\"/api/p/?cur") << false << QByteArray() << false;
        QTest::newRow("number") << QByteArray("{\"count\":3,\"next\":5}") << false << QByteArray() << false;
        QTest::newRow("negative count") << QByteArray("{\"count\":-1,\"next\":\"x\"}") << false << QByteArray() << false;
        QTest::newRow("array") << QByteArray("[{\"id\":\"1\"}]") << false << QByteArray() << false;
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << false;
    }

    void nextIsReadFromTheHeadOfAUsualPage()
    {
        QFETCH(QByteArray, page);
        QFETCH(bool, known);
        QFETCH(QByteArray, next);
        QFETCH(bool, last);
        // There are two layers here. The outer optional says whether the head could be read, the
        // inner one whether there is a next page; a last page is a known answer with an empty
        // link.
        const std::optional<CompactListBuilder::NextLink> read
            = CompactListBuilder::nextFromHead(std::string_view(page.constData(), std::size_t(page.size())));
        QCOMPARE(read.has_value(), known);
        // Without this return the lines below would read an optional that holds nothing.
        if (!known)
            return;
        QCOMPARE(!read->has_value(), last);
        if (!last)
            QCOMPARE(QByteArray::fromStdString(**read), next);
    }

    void pagesThatAreNoListPagesAreRefused_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::newRow("not JSON") << QByteArray("<html>502</html>");
        QTest::newRow("no results") << QByteArray(R"({"next":null})");
        QTest::newRow("results not a list") << QByteArray(R"({"next":null,"results":{"id":"1"}})");
        QTest::newRow("next is a number") << QByteArray(R"({"next":2,"results":[]})");
        // A page object has to name its next, even if only as null; only a bare array may do
        // without.
        QTest::newRow("no next") << QByteArray(R"({"results":[]})");
        // The first record is whole and the text breaks off in the second; one good record does
        // not make the page acceptable.
        QTest::newRow("cut short") << QByteArray(R"({"next":null,"results":[{"id":"1"},{"id":)");
        QTest::newRow("a text") << QByteArray(R"("results")");
    }
    void pagesThatAreNoListPagesAreRefused()
    {
        QFETCH(QByteArray, page);
        CompactListBuilder builder({});
        QVERIFY_THROWS_EXCEPTION(FormatError, builder.addPage(page, [](const CompactListBuilder::NextLink &) {}));
    }

    // The local cache keeps a list's text; what it reads back is the same list, also from the
    // one-line text an older version kept. Damaged text is refused, never half read.
    void cachedTextReadsBack_data()
    {
        QTest::addColumn<QByteArray>("text");
        // The number of records expected, or -1 where the text must be refused.
        QTest::addColumn<int>("size");
        // The \\n reaches the parser as an escape, so one value holds a line break and has to come
        // back intact.
        const CompactList list = CompactList::fromJson(
            Json::parse("[{\"id\":\"a\",\"name\":\"A\"},{\"id\":\"b\",\"name\":\"B\\nline\"},{\"id\":\"c\"}]"), Columns);
        QTest::newRow("as the list keeps it") << list.text() << 3;
        QTest::newRow("older one-line text") << QByteArray(R"([{"id":"a","name":"A"},{"id":"b"}])") << 2;
        QTest::newRow("empty") << QByteArray("[]") << 0;
        QTest::newRow("cut short") << list.text().chopped(5) << -1;
        // Drops the closing quote of the id b. replace() changes the bytes in place, so it works
        // on a copy.
        QTest::newRow("garbage inside") << QByteArray(list.text()).replace("\"b\"", "\"b") << -1;
        QTest::newRow("not a list") << QByteArray(R"({"id":"a"})") << -1;
        // No text at all is refused, whereas "[]" above is a good list without records.
        QTest::newRow("nothing") << QByteArray() << -1;
    }
    void cachedTextReadsBack()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, size);
        if (size < 0) {
            QVERIFY_THROWS_EXCEPTION(FormatError, CompactListBuilder::fromText(text, Columns));
            return;
        }
        const CompactList list = CompactListBuilder::fromText(text, Columns);
        QCOMPARE(int(list.size()), size);
        QCOMPARE(shown(list.toJson()), shown(Json::parse(text.begin(), text.end())));
        // The empty list has no record "a", so find() would have nothing to read from.
        if (size > 0)
            QCOMPARE(list.find(QStringLiteral("a"))->text("name"), QStringLiteral("A"));
    }

    void recordsOfAnotherListAreCopied()
    {
        const CompactList source = CompactList::fromJson(
            Json::parse("[{\"id\":\"a\",\"name\":\"A\",\"sku\":\"x\\\"y\"},{\"id\":\"b\",\"name\":\"B\"}]"), Columns);
        // The builder takes records of another list and plain Json alike. Adding source[1] before
        // source[0] shows that the order of the calls counts, not the order in the source.
        CompactListBuilder builder(Columns);
        builder.add(source[1]);
        builder.add(Json{{"id", "c"}, {"name", "C"}});
        builder.add(source[0]);
        const CompactList copy = builder.finish();
        QCOMPARE(shown(copy.toJson()),
                 shown(Json::parse("[{\"id\":\"b\",\"name\":\"B\"},{\"id\":\"c\",\"name\":\"C\"},"
                                   "{\"id\":\"a\",\"name\":\"A\",\"sku\":\"x\\\"y\"}]")));
        // Reads the copied value with its escape resolved: x"y, without the backslash.
        QCOMPARE(copy.find(QStringLiteral("a"))->text("sku"), QStringLiteral("x\"y"));
    }

    void keptRecordsMakeANewListUnlessAllAreKept()
    {
        const CompactList source = CompactList::fromJson(
            Json::parse(R"([{"id":"a","archived":true},{"id":"b","name":"B"},{"id":"c","archived":false}])"), Columns);
        // Record b has no archived field; isTrue is false for it, so it is kept.
        const auto notArchived = [](const CompactRecord &record) { return !record.isTrue("archived"); };
        const CompactList kept = CompactListBuilder::kept(source, notArchived);
        QVERIFY(!kept.isSameAs(source));
        QCOMPARE(shown(kept.toJson()), shown(Json::parse(R"([{"id":"b","name":"B"},{"id":"c","archived":false}])")));
        // Record c was at index 2 in the source and moves up to 1 once a is gone.
        QCOMPARE(kept.find(QStringLiteral("c"))->index(), std::size_t(1));
        // The second pass drops nothing, so it must hand back the same list instead of an equal
        // new one.
        QVERIFY(CompactListBuilder::kept(kept, notArchived).isSameAs(kept));
    }
};

// Makes a main() without a GUI application. The .moc file is included after it because the class
// with Q_OBJECT is declared in a .cpp file.
QTEST_GUILESS_MAIN(CompactListTest)
#include "tst_compact_list.moc"
