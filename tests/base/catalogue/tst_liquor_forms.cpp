/*
 * Checks the forms built by liquor_forms and the display texts made by liquor_view, with plain
 * JSON in and no server. A builder returns a BusinessAction holding an endpoint, fields with their
 * labels and initial values, and a build function that turns entered values into the request body.
 * The tests play the user: they inspect the fields, then call build with values keyed as the
 * fields are. Bodies are often compared as dumped text or key lists, so key order matters as well
 * as content.
 */
#include <QtTest>

#include "base/catalogue/liquor_forms.h"
#include "base/catalogue/liquor_view.h"
#include "base/util/app_error.h"

namespace {

// Makes one count line that has not been counted yet. A null factor leaves "pack_factor" out
// altogether instead of storing null, which is how the "missing" case below gets a line without
// the key.
Json line(const char *id, const char *name, const char *lot, Json factor)
{
    Json entry = Json{{"id", id}, {"name", name}, {"lot", lot}, {"counted", ""}, {"expected", nullptr}};
    if (!factor.is_null())
        entry["pack_factor"] = std::move(factor);
    return entry;
}

// Runs the call and returns the text of the AppError it throws, or an empty string if it throws
// nothing. Callers compare with a non-empty message, so a call that is wrongly accepted fails the
// comparison. Exceptions of other types pass through.
QString refusal(const std::function<void()> &run)
{
    try {
        run();
    } catch (const AppError &error) {
        return error.text();
    }
    return QString();
}

const QString CountRefusal =
    QStringLiteral("Use whole full packs and nonnegative loose units. Count every row, including zero.");

}  // namespace

class LiquorFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The quantity is packs times factor plus loose units, written as plain decimal text. An empty
    // quantity column marks a case that must be refused.
    void countEntryConvertsPacks_data()
    {
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("packs");
        QTest::addColumn<QString>("loose");
        QTest::addColumn<QString>("quantity");  // empty: refused with the count refusal
        // 2 packs of 24 plus 3 loose: 48 + 3 = 51.
        QTest::newRow("crates and bottles") << "24" << "2" << "3" << "51";
        // The result is written in shortest form, so 7.50 comes out as 7.5. Loose units may be
        // fractions, unlike packs.
        QTest::newRow("loose only, trailing zero") << "24" << "0" << "7.50" << "7.5";
        // Packs are judged by value and not by spelling: 2.0 is whole, so 2 × 12 = 24.
        QTest::newRow("whole pack written 2.0") << "12" << "2.0" << "0" << "24";
        // 1e1 is read as 10, and the product 240 is written without an exponent.
        QTest::newRow("exponent") << "24" << "1e1" << "0" << "240";
        // Refused although 2.5 × 24 is a whole 60: the pack count itself must be whole.
        QTest::newRow("part of a pack") << "24" << "2.5" << "0" << "";
        QTest::newRow("negative packs") << "24" << "-1" << "0" << "";
        QTest::newRow("negative loose") << "24" << "0" << "-0.5" << "";
        // A blank is not taken as zero in either field; the user has to type the 0.
        QTest::newRow("blank packs") << "24" << "" << "3" << "";
        QTest::newRow("blank loose") << "24" << "1" << " " << "";
        QTest::newRow("malformed") << "24" << "two" << "3" << "";
    }
    void countEntryConvertsPacks()
    {
        QFETCH(QString, factor);
        QFETCH(QString, packs);
        QFETCH(QString, loose);
        QFETCH(QString, quantity);
        // The factor goes in as JSON text here; the form test below also passes it as a number.
        const Json lines = Json::array({line("l-1", "Lake Lager 500 ml", "", Json(json::toStd(factor)))});
        // Value keys end in the index of the line, so packs0 and loose0 belong to the first one.
        const Json values = Json{{"packs0", json::toStd(packs)}, {"loose0", json::toStd(loose)}};
        if (quantity.isEmpty()) {
            QCOMPARE(refusal([&] { liquor_forms::entryBody(QStringLiteral("e-1"), lines, values); }), CountRefusal);
            return;
        }
        const Json body = liquor_forms::entryBody(QStringLiteral("e-1"), lines, values);
        // The id passed in comes back unchanged, and the quantity is sent as a JSON string, not a
        // number.
        QCOMPARE(QString::fromStdString(body.dump()),
                 QStringLiteral(R"({"id":"e-1","lines":[{"id":"l-1","quantity":"%1"}]})").arg(quantity));
    }

    // A pack size the server sent unreadable fails the entry in the form, naming the line.
    void countEntryRefusesBadPackSize_data()
    {
        QTest::addColumn<Json>("factor");
        QTest::newRow("missing") << Json();
        QTest::newRow("text") << Json("crate");
        QTest::newRow("object") << Json::object();
    }
    void countEntryRefusesBadPackSize()
    {
        QFETCH(Json, factor);
        const Json lines = Json::array({line("l-1", "House Red 750 ml", "HR-2406", factor)});
        // Both entered values are valid and no full pack is counted, so the refusal can come only
        // from the pack size. It is checked even when it would be multiplied by zero.
        const Json values = Json{{"packs0", "0"}, {"loose0", "4"}};
        // The lot follows the name here because this line has one; without a lot the label is the
        // name alone, as the gin line below shows.
        QCOMPARE(refusal([&] { liquor_forms::entryBody(QStringLiteral("e-1"), lines, values); }),
                 QStringLiteral("House Red 750 ml · HR-2406: pack size is not a number."));
    }

    void countEntryFormOffersTwoFieldsPerLine()
    {
        // This line already has a quantity, while the one from line() next to it has none, so the
        // two show both kinds of starting value.
        Json counted = line("l-2", "Dry Gin 750 ml", "", Json(12));
        counted["counted"] = "9";
        // The slash in the id must reach the endpoint as %2F, or it would split the path into
        // another segment. The branch is there to show that the body leaves it out.
        const Json count = Json{{"id", "c/1"}, {"branch", "b-1"},
                                {"lines", Json::array({line("l-1", "House Red 750 ml", "HR-2406", Json("12")), counted})}};
        const BusinessAction form = liquor_forms::enterCount(count);
        QCOMPARE(form.endpoint, QStringLiteral("/api/industry/liquor/counts/c%2F1/enter/"));
        QCOMPARE(form.fields.size(), 4);
        // Fields come in pairs, packs before loose, in line order. Pack size "12" as text and 12
        // as a number give the same label.
        QCOMPARE(form.fields[0].label, QStringLiteral("House Red 750 ml · HR-2406 — full packs of 12"));
        QCOMPARE(form.fields[1].label, QStringLiteral("House Red 750 ml · HR-2406 — loose base units"));
        QCOMPARE(form.fields[2].label, QStringLiteral("Dry Gin 750 ml — full packs of 12"));
        // The 9 already counted is offered as 0 packs and 9 loose units.
        QVERIFY(form.fields[2].initial == Json("0"));
        QVERIFY(form.fields[3].initial == Json("9"));
        // Confirming unchanged sends the quantity already entered; the entry never names a branch.
        const Json body = form.build(Json{{"packs0", "1"}, {"loose0", "0"}, {"packs1", "0"}, {"loose1", "9"}});
        QVERIFY(!body.contains("branch"));
        // 0 × 12 + 9 gives back the 9 that was loaded.
        QCOMPARE(json::textAt(body.at("lines")[1], "quantity"), QStringLiteral("9"));
        // Two builds of the same form carry the same id, so sending the entry again repeats it
        // under one id.
        QVERIFY(body.at("id") == form.build(Json{{"packs0", "1"}, {"loose0", "0"}, {"packs1", "0"}, {"loose1", "9"}}).at("id"));
    }

    void deskFormsBeginWithIdAndBranch()
    {
        // The count's id is kept by the form when it is made; the user enters only the reason, and
        // build adds the rest.
        const BusinessAction approve = liquor_forms::approveCount(Json{{"id", "count-7"}}, QStringLiteral("b-1"));
        QCOMPARE(approve.endpoint, QStringLiteral("/api/industry/liquor/approve-count/"));
        const Json body = approve.build(Json{{"reason", "Shelf recount agreed"}});
        QStringList keys;
        // Collects the keys in the order the body stores them, which is the order they are sent
        // in.
        for (auto entry = body.begin(); entry != body.end(); ++entry)
            keys.append(QString::fromStdString(entry.key()));
        QCOMPARE(keys, (QStringList{"id", "branch", "count", "reason"}));
        QCOMPARE(json::textAt(body, "branch"), QStringLiteral("b-1"));
        QCOMPARE(json::textAt(body, "count"), QStringLiteral("count-7"));
        // Every retry of one form sends the same id; another form makes another.
        QVERIFY(approve.build(Json::object()).at("id") == body.at("id"));
        // Same count and same branch, yet a new id: it belongs to the form object and is not
        // derived from its inputs.
        QVERIFY(liquor_forms::approveCount(Json{{"id", "count-7"}}, QStringLiteral("b-1")).build(Json::object()).at("id")
                != body.at("id"));
    }

    void startFormNamesEveryCounter()
    {
        // The three records step through the choice of label: user_name wins over name, name is
        // used when there is no user_name, and "Staff" stands in when both are missing. The
        // numeric id 4 becomes the text "4".
        const Json staff = Json::array({Json{{"id", 4}, {"user_name", "cashier"}, {"name", "Cashier"}},
                                        Json{{"id", "s-2"}, {"name", "Wanjiku"}}, Json{{"id", "s-3"}}});
        const BusinessAction start = liquor_forms::startCount(staff, QStringLiteral("b-1"));
        QCOMPARE(start.fields.size(), 1);
        QCOMPARE(QString::fromStdString(start.fields[0].options.dump()),
                 QStringLiteral(R"([{"id":"4","name":"cashier"},{"id":"s-2","name":"Wanjiku"},{"id":"s-3","name":"Staff"}])"));
        // A null counter does not stop build, and the branch is still filled in.
        QCOMPARE(json::textAt(start.build(Json{{"counter", nullptr}}), "branch"), QStringLiteral("b-1"));
    }

    void policyHoursKeptOrReplaced_data()
    {
        QTest::addColumn<Json>("loaded");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("hours");
        // Only days 0 and 5 have hours, so a body that kept the week is easily told from one that
        // filled in all seven days.
        const Json week = Json{{"0", Json::array({"17:00", "23:00"})}, {"5", Json::array({"12:00", "23:30"})}};
        QTest::newRow("kept as loaded") << Json{{"hours", week}} << false << QString::fromStdString(week.dump());
        QTest::newRow("none loaded") << Json::object() << false << QStringLiteral("{}");
        QString seven;
        // Writes the expected JSON by hand, with a comma before each day but the first:
        // "0":["16:00","22:00"],"1":["16:00","22:00"] and so on up to day 6.
        for (int day = 0; day < 7; ++day)
            seven += QStringLiteral("%1\"%2\":[\"16:00\",\"22:00\"]").arg(day ? "," : "").arg(day);
        QTest::newRow("replaced") << Json{{"hours", week}} << true << QLatin1Char('{') + seven + QLatin1Char('}');
    }
    void policyHoursKeptOrReplaced()
    {
        QFETCH(Json, loaded);
        QFETCH(bool, replace);
        QFETCH(QString, hours);
        const BusinessAction form = liquor_forms::policy(loaded, QStringLiteral("b-1"));
        // opens and closes are given in each case, also when set_hours is false, which shows that
        // they are then ignored and the loaded hours are sent.
        const Json values = Json{{"age_check", true}, {"minimum_age", "18"}, {"licence_reference", ""},
                                 {"licence_expires", ""}, {"bar_mode", false}, {"set_hours", replace},
                                 {"opens", "16:00"}, {"closes", "22:00"}};
        const Json body = form.build(values);
        QStringList keys;
        for (auto entry = body.begin(); entry != body.end(); ++entry)
            keys.append(QString::fromStdString(entry.key()));
        // set_hours, opens and closes steer the form only; they do not appear in the body, where
        // "hours" takes their place.
        QCOMPARE(keys, (QStringList{"id", "branch", "age_check", "minimum_age", "licence_reference", "licence_expires",
                                    "bar_mode", "hours"}));
        QCOMPARE(QString::fromStdString(body.at("hours").dump()), hours);
    }

    void policyFormStartsFromLoadedPolicy()
    {
        // Looks up a field's starting value by key. A missing field yields the text "absent",
        // which equals none of the expected values, so the check fails instead of reading past the
        // list.
        const auto initial = [](const BusinessAction &form, const char *key) {
            for (const ActionField &field : form.fields) {
                if (field.key == QLatin1String(key))
                    return field.initial;
            }
            return Json("absent");
        };
        // With no policy loaded the form proposes defaults: age check on, minimum age 18, bar mode
        // off, opening at 17:00.
        const BusinessAction fresh = liquor_forms::policy(Json::object(), QStringLiteral("b"));
        QVERIFY(initial(fresh, "age_check") == Json(true));
        QVERIFY(initial(fresh, "minimum_age") == Json("18"));
        QVERIFY(initial(fresh, "bar_mode") == Json(false));
        QVERIFY(initial(fresh, "opens") == Json("17:00"));
        const BusinessAction loaded =
            liquor_forms::policy(Json{{"age_check", false}, {"minimum_age", 21}, {"bar_mode", true}}, QStringLiteral("b"));
        // A loaded false must survive: the default true applies only when the key is missing.
        QVERIFY(initial(loaded, "age_check") == Json(false));
        // The number 21 becomes text, the same type as the default "18".
        QVERIFY(initial(loaded, "minimum_age") == Json("21"));
        QVERIFY(initial(loaded, "bar_mode") == Json(true));
    }

    void lossOffersUntrackedFirst()
    {
        const BusinessAction loss = liquor_forms::loss(CompactList(), Json::array({Json{{"id", "lot-1"}, {"name", "House Red · HR-2406"}}}),
                                                       QStringLiteral("b"));
        QVERIFY(loss.fields[0].records.has_value());  // products through the searchable picker
        // The empty id stands for "Not batch tracked" and is preselected, so a lot is recorded
        // only if the user picks one.
        QVERIFY(loss.fields[1].initial == Json(""));
        QCOMPARE(QString::fromStdString(loss.fields[1].options.dump()),
                 QStringLiteral(R"([{"id":"","name":"Not batch tracked"},{"id":"lot-1","name":"House Red · HR-2406"}])"));
        // build passes the null product and the empty lot on as they are, neither refusing them
        // nor dropping the keys.
        const Json body = loss.build(Json{{"product", nullptr}, {"lot", ""}, {"quantity", "2"}, {"reason", "Broken"}});
        QVERIFY(body.at("lot") == Json(""));
        QVERIFY(body.at("product").is_null());
    }

    void tabTexts()
    {
        // Day keys and times are shown without the quotes JSON would put round them.
        QCOMPARE(liquor_view::scheduleText(Json{{"0", Json::array({"17:00", "20:30"})}, {"1", Json::array({"17:00", "20:30"})}}),
                 QStringLiteral("{0: [17:00, 20:30], 1: [17:00, 20:30]}"));
        QCOMPARE(liquor_view::scheduleText(Json()), QStringLiteral("{}"));
        QCOMPARE(liquor_view::policyLines(Json::object()),
                 (QStringList{"Age confirmation: Not configured / off", "Minimum age: Not set", "Licence: Not set",
                              "Expiry: Not set", "Weekday schedule: {}"}));
        // The leading space is what separates currency from amount; it stays when the currency is
        // missing, and a dash replaces the amount.
        QCOMPARE(liquor_view::metricValue(Json::object(), "sales_today"), QStringLiteral(" —"));
        QCOMPARE(liquor_view::metricValue(Json{{"currency", "KES"}, {"sales_today", 1250.5}}, "sales_today"), QStringLiteral("KES 1250.5"));
        QCOMPARE(liquor_view::mpesaLine(Json::object()),
                 QStringLiteral("Cashier-recorded M-Pesa awaiting independent confirmation: 0"));
        // A null days_left reads "No recent sales", while zero quantities are shown as 0.
        QCOMPARE(liquor_view::reorderLine(Json{{"quantity", "4"}, {"sold_30_days", "0"}, {"days_left", nullptr},
                                               {"suggested_order", "0"}, {"idle_days", 40}}),
                 QStringLiteral("On hand 4 · Sold/30 days 0\nDays left No recent sales · Suggested base units 0 · Idle days 40"));
        // The text "true" does not switch bar mode on; only the JSON boolean does, and that
        // changes the last page offered.
        QCOMPARE(liquor_view::connectedPages(Json{{"bar_mode", "true"}}).last(), QStringLiteral("Delivery dispatch"));
        QCOMPARE(liquor_view::connectedPages(Json{{"bar_mode", true}}).last(), QStringLiteral("Tables & kitchen"));
        QCOMPARE(liquor_view::tabsFor(QStringLiteral("supervisor")), QStringList{QStringLiteral("Counts")});
    }

    // The expected balance shows only once the server sends it (after submission, to managers).
    void countLineShowsExpectedOnlyWhenSent()
    {
        // A missing "expected" here and a null one in the next check both leave out the balance,
        // difference and cost.
        QCOMPARE(liquor_view::countLineDetail(Json{{"counted", ""}}),
                 QStringLiteral("Counted: Not entered"));
        QCOMPARE(liquor_view::countLineDetail(Json{{"counted", "51"}, {"expected", nullptr}}), QStringLiteral("Counted: 51"));
        QCOMPARE(liquor_view::countLineDetail(Json{{"counted", "94"}, {"expected", "96"}, {"variance", "-2"}, {"cost", "-360.00"}}),
                 QStringLiteral("Counted: 94 · Expected 96 · Difference -2 · Cost -360.00"));
        // The title joins name and lot with a space, whereas the entry form's labels put a dot
        // between them.
        QCOMPARE(liquor_view::countLineTitle(Json{{"name", "House Red 750 ml"}, {"lot", "HR-2406"}}),
                 QStringLiteral("House Red 750 ml HR-2406"));
    }
};

QTEST_GUILESS_MAIN(LiquorFormsTest)
#include "tst_liquor_forms.moc"
