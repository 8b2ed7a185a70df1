/*
 * Checks how record fields become text for people: single values, a record's title, its one-line
 * summary, and the test for identifiers. The first three are table driven, with JSON text in the
 * rows that is parsed just before the call. Expected times depend on the time zone that
 * initTestCase() sets before the other tests run. The summary rows build on the value rules,
 * because amounts, moments and statuses appear there in the same formatted form.
 */
#include <QTest>

#include <cstdlib>
#include <ctime>

#include "base/records/record_format.h"

namespace
{

// Takes raw JSON, so a text value needs its own escaped quotes. Malformed input throws and fails
// the test.
Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

// The class is declared in a .cpp file, so its meta-object code comes in through the .moc include
// at the end.
class RecordFormatTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this slot once, before the first data row or test.
    void initTestCase()
    {
        // Three hours ahead of UTC, without summer time, so the expected local times hold.
        qputenv("TZ", "Africa/Nairobi");
        // Setting the variable changes just the environment; tzset() makes the C library take the
        // new zone from it.
        tzset();
    }

    // The key matters as much as the value: it decides whether a value is read as a moment, money,
    // a quantity or a plain text. Null, empty text and identifiers are recognised by the value
    // itself.
    void valueTexts_data()
    {
        QTest::addColumn<QString>("key");
        // The quotes are part of the value: "\"0\"" is a JSON text, while 1500 without them is a
        // JSON number. Both forms must format alike under money and quantity keys.
        QTest::addColumn<QString>("value"); // JSON
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << "name"
                              << "null"
                              << "Not set";
        QTest::newRow("empty text") << "name"
                                    << "\"\""
                                    << "Not set";
        // Only a truly empty text counts as not set; a single blank is shown as it is.
        QTest::newRow("blank is a text") << "name"
                                         << "\" \""
                                         << " ";
        QTest::newRow("true") << "bargainable"
                              << "true"
                              << "Yes";
        QTest::newRow("false") << "active"
                               << "false"
                               << "No";
        QTest::newRow("identifier") << "branch"
                                    << "\"6f0c3c52-3d64-4b8e-9a57-2a0d4c1b7e10\""
                                    << "Linked record";
        // The identifier check comes before the money format, and capital hex digits are accepted
        // too.
        QTest::newRow("identifier under any key") << "total"
                                                  << "\"6F0C3C52-3D64-4B8E-9A57-2A0D4C1B7E10\""
                                                  << "Linked record";
        // The length is right, but an x stands where the first hyphen belongs, so the shape is
        // checked and not just the length.
        QTest::newRow("36 characters but not an id") << "name"
                                                     << "\"6f0c3c52x3d64-4b8e-9a57-2a0d4c1b7e10\""
                                                     << "6f0c3c52x3d64-4b8e-9a57-2a0d4c1b7e10";
        // 11:07 UTC plus three hours is 14:07.
        QTest::newRow("utc moment in local time") << "created_at"
                                                  << "\"2024-03-05T11:07:00Z\""
                                                  << "05 Mar 2024, 14:07";
        // Seconds are cut off, not rounded: 11:07:59 still shows minute 07.
        QTest::newRow("fractions of a second") << "occurred_at"
                                               << "\"2024-03-05T11:07:59.123456Z\""
                                               << "05 Mar 2024, 14:07";
        // 11:07 at +01:00 is 10:07 UTC, which is 13:07 local time.
        QTest::newRow("offset") << "updated_at"
                                << "\"2024-03-05T11:07:00+01:00\""
                                << "05 Mar 2024, 13:07";
        QTest::newRow("no offset is local") << "created_at"
                                            << "\"2024-03-05T11:07:00\""
                                            << "05 Mar 2024, 11:07";
        // A date without a time counts as local midnight, so no hours are added.
        QTest::newRow("date under _at") << "created_at"
                                        << "\"2024-12-25\""
                                        << "25 Dec 2024, 00:00";
        // This key does not end in _at but is still treated as a moment. 23:30 UTC plus three
        // hours also moves the date to the next day.
        QTest::newRow("last_seen") << "last_seen"
                                   << "\"2024-03-05T23:30:00Z\""
                                   << "06 Mar 2024, 02:30";
        // Text that cannot be read as a moment falls back to itself instead of an error or an
        // empty string.
        QTest::newRow("not a moment") << "created_at"
                                      << "\"pending\""
                                      << "pending";
        // The same kind of date stays untouched here, because the key does not mark it as a
        // moment.
        QTest::newRow("date without _at") << "expires_on"
                                          << "\"2024-03-05\""
                                          << "2024-03-05";
        QTest::newRow("money text") << "total"
                                    << "\"1234.5\""
                                    << "1,234.50";
        // Money has two decimals and commas between thousands, so .891 is rounded to .89.
        QTest::newRow("money number") << "amount"
                                      << "1234567.891"
                                      << "1,234,567.89";
        // An exact tie: 0.125 lies midway between 0.12 and 0.13. Rounding half to even would give
        // 0.12.
        QTest::newRow("money half away from zero") << "unit_cost"
                                                   << "\"0.125\""
                                                   << "0.13";
        // The negative tie moves away from zero as well; rounding half up would give -0.12.
        QTest::newRow("negative money half away from zero") << "net"
                                                            << "\"-0.125\""
                                                            << "-0.13";
        QTest::newRow("money zero") << "credit_limit"
                                    << "\"0\""
                                    << "0.00";
        QTest::newRow("money with exponent") << "cost"
                                             << "\"1e3\""
                                             << "1,000.00";
        // Quantities keep up to four decimals and lose trailing zeros, unlike money, which keeps
        // two.
        QTest::newRow("quantity trailing zeros") << "quantity"
                                                 << "\"2.50000\""
                                                 << "2.5";
        QTest::newRow("quantity grouped") << "reorder_level"
                                          << "1500"
                                          << "1,500";
        // The same 0.125 that money rounds to 0.13 stays whole under a quantity key.
        QTest::newRow("quantity four places") << "refundable_quantity"
                                              << "\"0.125\""
                                              << "0.125";
        // A tie at the fifth decimal: 1234.56785 goes up to .5679, where half to even would stop
        // at .5678.
        QTest::newRow("quantity rounded at four places") << "quantity"
                                                         << "\"1234.56785\""
                                                         << "1,234.5679";
        // Rounding gives 3.0000 first, and then the zeros and the decimal point are dropped.
        // Trimming before rounding would leave them in.
        QTest::newRow("quantity whole after rounding") << "quantity"
                                                       << "\"2.99999\""
                                                       << "3";
        // Looking like a number is not enough: reading a product code as one would lose its
        // leading zeros.
        QTest::newRow("number under other key unchanged") << "sku"
                                                          << "\"00123\""
                                                          << "00123";
        QTest::newRow("json number under other key") << "loyalty_points"
                                                     << "250"
                                                     << "250";
        QTest::newRow("json decimal as decoded") << "rate"
                                                 << "2.5"
                                                 << "2.5";
        // A money key with unreadable text shows that text, not 0.00.
        QTest::newRow("money key, not a number") << "total"
                                                 << "\"abc\""
                                                 << "abc";
        QTest::newRow("status") << "status"
                                << "\"received\""
                                << "Received";
        // This status has a wording of its own; received, employee and mpesa just get a capital
        // first letter.
        QTest::newRow("status in transit") << "status"
                                           << "\"in_transit\""
                                           << "On the way";
        QTest::newRow("role") << "role"
                              << "\"employee\""
                              << "Employee";
        QTest::newRow("method") << "method"
                                << "\"mpesa\""
                                << "Mpesa";
        // Inside a list, texts lose their quotes and null stays null instead of becoming "Not
        // set".
        QTest::newRow("list text form") << "tags"
                                        << "[\"a\", 2, null]"
                                        << "[a, 2, null]";
        // Keys come out unquoted and in the order of the document, so reason stays ahead of n.
        QTest::newRow("map text form") << "details"
                                       << "{\"reason\": \"late\", \"n\": 1}"
                                       << "{reason: late, n: 1}";
    }
    void valueTexts()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(recordValue(key, Json::parse(value.toStdString())), text);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("title");
        // A filled display_name wins over name. The next row has it as null, which counts as
        // missing and lets name through.
        QTest::newRow("product display name") << "products"
                                              << R"({"name": "Cola", "display_name": "Cola 2L"})"
                                              << "Cola 2L";
        QTest::newRow("product name") << "products"
                                      << R"({"name": "Cola", "display_name": null})"
                                      << "Cola";
        QTest::newRow("product fallback") << "products"
                                          << "{}"
                                          << "Product";
        QTest::newRow("stock") << "stock"
                               << R"({"product_name": "Milk"})"
                               << "Milk";
        QTest::newRow("stock fallback") << "stock"
                                        << "{}"
                                        << "Stock item";
        QTest::newRow("transfer")
            << "transfers"
            << R"({"source_name": "Main Street", "destination_name": "Airport Road"})"
            << "Main Street → Airport Road";
        // Each end has its own placeholder, so the arrow stays even when neither branch name is
        // known.
        QTest::newRow("empty transfer") << "transfers"
                                        << "{}"
                                        << "Source branch → Destination branch";
        QTest::newRow("staff") << "staff"
                               << R"({"user_name": "amina"})"
                               << "amina";
        QTest::newRow("staff fallback") << "staff"
                                        << "{}"
                                        << "Staff member";
        QTest::newRow("shift") << "shifts"
                               << R"({"user_name": "amina", "branch_name": "Main Street"})"
                               << "amina · Main Street";
        // The person falls back to the same words as for staff, and the branch falls back to
        // "Shift".
        QTest::newRow("empty shift") << "shifts"
                                     << "{}"
                                     << "Staff member · Shift";
        QTest::newRow("sale by receipt") << "sales"
                                         << R"({"receipt": "R-0001"})"
                                         << "R-0001";
        QTest::newRow("expense by category") << "expenses"
                                             << R"({"category": "Fuel", "name": null})"
                                             << "Fuel";
        // A kind without its own fallback shows the kind itself with a capital letter, here still
        // in the plural.
        QTest::newRow("other kind fallback") << "approvals"
                                             << "{}"
                                             << "Approvals";
        // A title need not be a JSON text; the number 7 is turned into text.
        QTest::newRow("number title in text form") << "branches"
                                                   << R"({"name": 7})"
                                                   << "7";
    }
    void titles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, record);
        QFETCH(QString, title);
        QCOMPARE(recordTitle(kind, Json::parse(record.toStdString())), title);
    }

    void summaries_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("summary");
        // For this kind the order is fixed and not taken from the record: minimum_price precedes
        // sku in the JSON but comes last here. A key present with null shows "Not set", and name
        // does not appear.
        QTest::newRow("product")
            << "products"
            << R"({"name": "Cola", "minimum_price": null, "sku": "BE-1", "selling_price": "120"})"
            << "Product code: BE-1  •  Selling price: 120.00  •  Lowest allowed price: Not set";
        // Each part follows its key's format, so 42.000 becomes 42 as a quantity and 10.5 becomes
        // 10.50 as money.
        QTest::newRow("stock")
            << "stock"
            << R"({"branch_name": "Main Street", "quantity": "42.000", "average_cost": "10.5"})"
            << "Branch: Main Street  •  Quantity: 42  •  Average buying cost: 10.50";
        // The payments list is reduced to the method of each entry, formatted as a value and
        // joined with commas.
        QTest::newRow("sale with payments")
            << "sales"
            << R"({"occurred_at": "2024-03-05T11:07:00Z", "total": "250", "branch_name": "Main Street", "payments": [{"method": "cash"}, {"method": "mpesa"}]})"
            << "Date and time: 05 Mar 2024, 14:07  •  Total amount: 250.00  •  Branch: Main Street "
               " •  Paid by: Cash, Mpesa";
        // An absent branch drops its whole part, while an empty payments list keeps its label with
        // nothing behind it. The trailing blank is therefore part of the expected text.
        QTest::newRow("sale without branch, no payments")
            << "sales"
            << R"({"occurred_at": "2024-03-05T11:07:00Z", "total": "250", "payments": []})"
            << "Date and time: 05 Mar 2024, 14:07  •  Total amount: 250.00  •  Paid by: ";
        QTest::newRow("transfer")
            << "transfers"
            << R"({"status": "in_transit", "created_at": "2024-03-05T11:07:00Z"})"
            << "Status: On the way  •  Created: 05 Mar 2024, 14:07";
        QTest::newRow("staff") << "staff"
                               << R"({"role": "supervisor", "active": true})"
                               << "Role: Supervisor  •  Access enabled: Yes";
        // The platform text stays in lower case, unlike role and status values.
        QTest::newRow("device") << "devices"
                                << R"({"platform": "windows", "revoked": false})"
                                << "Platform: windows  •  Access blocked: No";
        // Here id, name, the branch identifier and the lines list are passed over. The rest keeps
        // the order of the document, status before amount.
        QTest::newRow("unlisted kind skips ids, lists, maps")
            << "expenses"
            << R"({"id": "x", "name": "n", "branch": "6f0c3c52-3d64-4b8e-9a57-2a0d4c1b7e10", "lines": [], "status": "draft", "amount": "50"})"
            << "Status: Draft  •  Amount: 50.00";
        // updated_at is skipped without using up one of the four places, so d still fits in and e
        // is the first one left out.
        QTest::newRow("unlisted kind: first four")
            << "suppliers"
            << R"({"a": 1, "b": 2, "updated_at": "x", "c": 3, "d": 4, "e": 5})"
            << "A: 1  •  B: 2  •  C: 3  •  D: 4";
        // Absent keys produce no "Not set" parts, so an empty record gives an empty summary.
        QTest::newRow("nothing") << "products"
                                 << "{}"
                                 << "";
    }
    void summaries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, record);
        QFETCH(QString, summary);
        QCOMPARE(recordSummary(kind, Json::parse(record.toStdString())), summary);
    }

    void identifiersAreTextOnly()
    {
        QVERIFY(isRecordIdentifier(parse("\"6f0c3c52-3d64-4b8e-9a57-2a0d4c1b7e10\"")));
        // Numbers and booleans must be turned down without an error, as values of any JSON type
        // can be passed in.
        QVERIFY(!isRecordIdentifier(parse("12345678")));
        QVERIFY(!isRecordIdentifier(parse("true")));
        // The last group is one digit short, 35 characters instead of 36.
        QVERIFY(!isRecordIdentifier(parse("\"6f0c3c52-3d64-4b8e-9a57-2a0d4c1b7e1\"")));
    }
};

// Runs the slots under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(RecordFormatTest)
#include "tst_record_format.moc"
