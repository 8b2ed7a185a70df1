/*
 * Tests the membership rules as plain functions from Json records to buttons, texts, paths and
 * bodies, with no server and no state shared between tests. term() supplies a complete term
 * record, and a test overwrites just the fields its case depends on before it calls the rule.
 * Helpers turn results into lists of labels or keys, so order is checked along with content. A
 * refusal is an AppError, and where its wording matters the test catches it and compares the text.
 * The offer form is the object with state: its fields are set first, and body() is built from
 * them.
 */
#include <QTest>

#include "base/memberships/membership_actions.h"
#include "base/memberships/membership_cards.h"
#include "base/memberships/membership_offer_form.h"
#include "base/memberships/membership_requests.h"
#include "base/util/app_error.h"

// The memberships desk's rules without widgets: which buttons a card offers, the card texts,
// the renewal start, the hand-over to the till and the request bodies with their key order.
class MembershipRulesTest : public QObject {
    Q_OBJECT
private:
    // The base record is a term with unlimited visits (visits_left is null), nobody checked in, no
    // freeze and no sale. The two statuses are separate arguments because they can disagree, as
    // when a term is active but frozen at present.
    static Json term(const char *status, const char *effective)
    {
        return Json{{"id", "t-1"},         {"customer", "c-1"},       {"customer_name", "Amina Wafula"},
                    {"name", "Monthly gym"}, {"offer", "o-1"},         {"branch", "b-1"},
                    {"branch_name", "Main Street"}, {"status", status}, {"effective_status", effective},
                    {"starts_on", "2025-03-01"}, {"ends_on", "2025-03-31"}, {"reference", "MEM-00012"},
                    {"total", "3000.00"},     {"visits_used", 4},        {"visits_left", nullptr},
                    {"open_visit", nullptr},  {"active_freeze", nullptr}, {"sale", nullptr},
                    {"charge_line", {{"product", "p-fees"}, {"description", "Monthly gym"}, {"quantity", "1"},
                                     {"unit_price", "3000.00"}, {"tax_rate", "16.00"}, {"tax_inclusive", true}}},
                    {"revision", 3}};
    }
    static QStringList labels(const QList<membership_actions::Term> &actions)
    {
        QStringList out;
        for (const auto action : actions)
            out << membership_actions::label(action);
        return out;
    }
    // Gives the keys in the order the body holds them, joined by commas, so one comparison covers
    // both the set of keys and their order.
    static QString keys(const Json &body)
    {
        QStringList out;
        for (const auto &item : body.items())
            out << QString::fromStdString(item.key());
        return out.join(u',');
    }

private Q_SLOTS:
    void termButtonsFollowStatusEffectiveStatusAndRole_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("effective");
        QTest::addColumn<QString>("extra");  // open_visit, active_freeze, sale set as named
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("buttons");
        const QString staff = QStringLiteral("supervisor");
        QTest::newRow("quote, employee") << "pending" << "pending" << "" << "employee"
                                         << QStringList{"Statement PDF", "Pay & activate"};
        // Cancelling a quote is offered to the supervisor and not to the employee; taking the
        // payment is open to both.
        QTest::newRow("quote, supervisor") << "pending" << "pending" << "" << staff
                                           << QStringList{"Statement PDF", "Pay & activate", "Cancel quote"};
        QTest::newRow("active, employee") << "active" << "active" << "sale" << "employee"
                                          << QStringList{"Statement PDF", "Check in", "Quote next term"};
        QTest::newRow("active, supervisor")
            << "active" << "active" << "sale" << staff
            << QStringList{"Statement PDF", "Check in", "Approve freeze", "Suspend", "Quote next term"};
        // An open visit takes Check in away, so a member who is inside is not offered a second
        // check-in; the other buttons stay.
        QTest::newRow("checked in") << "active" << "active" << "sale,open_visit" << "administrator"
                                    << QStringList{"Statement PDF", "Approve freeze", "Suspend", "Quote next term"};
        QTest::newRow("active and frozen")
            << "active" << "frozen" << "sale,active_freeze" << staff
            << QStringList{"Statement PDF", "Resume freeze early", "Suspend", "Quote next term"};
        // Resuming early needs the id of the running freeze. With a frozen status but no id there
        // is nothing to address, so the button is left out.
        QTest::newRow("frozen without a freeze id") << "active" << "frozen" << "sale" << staff
                                                    << QStringList{"Statement PDF", "Suspend", "Quote next term"};
        QTest::newRow("frozen, employee") << "active" << "frozen" << "sale,active_freeze" << "employee"
                                          << QStringList{"Statement PDF", "Quote next term"};
        QTest::newRow("suspended") << "suspended" << "suspended" << "sale" << staff
                                   << QStringList{"Statement PDF", "Resume", "Quote next term"};
        QTest::newRow("suspended, employee") << "suspended" << "suspended" << "sale" << "employee"
                                             << QStringList{"Statement PDF", "Quote next term"};
        // The status is still active and only the effective status has run out: Suspend follows
        // the first, while Check in and Approve freeze follow the second.
        QTest::newRow("expired") << "active" << "expired" << "sale" << staff
                                 << QStringList{"Statement PDF", "Suspend", "Quote next term"};
    }
    void termButtonsFollowStatusEffectiveStatusAndRole()
    {
        QFETCH(QString, status);
        QFETCH(QString, effective);
        QFETCH(QString, extra);
        QFETCH(QString, role);
        QFETCH(QStringList, buttons);
        // The pointers from toUtf8() are valid only until the end of this statement, which is
        // enough because term() copies the text into the record.
        Json record = term(status.toUtf8().constData(), effective.toUtf8().constData());
        // Without SkipEmptyParts an empty column would yield one empty key and add a stray entry
        // to the record.
        for (const QString &key : extra.split(u',', Qt::SkipEmptyParts))
            record[key.toStdString()] = "x-1";
        QCOMPARE(labels(membership_actions::forTerm(record, role)), buttons);
    }

    void visitButtonsFollowTheEntryAndRole_data()
    {
        QTest::addColumn<QString>("checkedOut");
        QTest::addColumn<QString>("voided");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("buttons");  // CheckOut = 1, Correct = 2
        QTest::newRow("open, employee") << "" << "" << "employee" << 1;
        // The buttons are added up as bits, so 3 means check-out and correction together.
        QTest::newRow("open, supervisor") << "" << "" << "supervisor" << 3;
        QTest::newRow("closed, supervisor") << "2025-03-01T10:00:00Z" << "" << "supervisor" << 2;
        QTest::newRow("closed, employee") << "2025-03-01T10:00:00Z" << "" << "employee" << 0;
        // A corrected entry offers nothing, not even to an administrator and although it has no
        // check-out time.
        QTest::newRow("corrected") << "" << "2025-03-01T10:00:00Z" << "administrator" << 0;
    }
    void visitButtonsFollowTheEntryAndRole()
    {
        QFETCH(QString, checkedOut);
        QFETCH(QString, voided);
        QFETCH(QString, role);
        QFETCH(int, buttons);
        Json entry{{"id", "v-1"}, {"customer_name", "Brian"}, {"checked_in_at", "2025-03-01T08:00:00Z"},
                   {"checked_out_at", checkedOut.isEmpty() ? Json() : Json(checkedOut.toStdString())},
                   {"voided_at", voided.isEmpty() ? Json() : Json(voided.toStdString())}, {"revision", 1}};
        int got = 0;
        for (const auto action : membership_actions::forVisit(entry, role))
            got |= action == membership_actions::Visit::CheckOut ? 1 : 2;
        QCOMPARE(got, buttons);
        // The line looks at the check-out time alone: the corrected row has none, so it too ends
        // in Out: Open.
        QCOMPARE(membership_cards::visitLine(entry).endsWith(QLatin1String("Out: Open")), checkedOut.isEmpty());
    }

    void offersAreManagedByAdministratorsOnly()
    {
        QVERIFY(membership_actions::managesOffers(QStringLiteral("administrator")));
        QVERIFY(!membership_actions::managesOffers(QStringLiteral("supervisor")));
        QVERIFY(!membership_actions::managesOffers(QStringLiteral("employee")));
    }

    void cardsShowTheValuesAsSent()
    {
        Json record = term("active", "active");
        QCOMPARE(membership_cards::termTitle(record), QStringLiteral("Amina Wafula · Monthly gym"));
        // A null visits_left reads as unlimited; once it is a number such as 6, the line ends in
        // that count instead.
        QCOMPARE(membership_cards::termLines(record),
                 (QStringList{"Main Street · active · 2025-03-01 to 2025-03-31 (end date excluded)",
                              "MEM-00012 · Fee 3000.00 · Visits used 4 · Unlimited within term"}));
        record["visits_left"] = 6;
        record["open_visit"] = "v-9";
        QVERIFY(membership_cards::termLines(record).at(1).endsWith(QLatin1String("Visits left 6")));
        QCOMPARE(membership_cards::termNote(record),
                 QStringLiteral("Currently checked in. Open Attendance to record checkout."));

        Json offer{{"name", "10-visit pass"}, {"branch_name", "Main Street"}, {"price", "2500.00"},
                   {"duration_days", 60}, {"visit_limit", 10}, {"active", false}};
        QCOMPARE(membership_cards::offerLine(offer), QStringLiteral("2500.00 / 60 days · 10 visits · Unavailable"));
        // An offer marks unlimited visits with 0, where a term does so with null.
        offer["visit_limit"] = 0;
        offer["active"] = true;
        QCOMPARE(membership_cards::offerLine(offer), QStringLiteral("2500.00 / 60 days · Unlimited visits · Available"));
    }

    void renewalStartsWhereThePaidTermEnds_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("endsOn");  // empty: a new quote
        QTest::addColumn<QDate>("start");     // invalid: refused
        const QDate today(2025, 3, 10);
        QTest::newRow("new quote") << today << "" << today;
        // A renewal does not reach back to an end that has passed: the new term starts today. Only
        // an end after today moves the start.
        QTest::newRow("ended in the past") << today << "2025-02-01" << today;
        QTest::newRow("ends today") << today << "2025-03-10" << today;
        QTest::newRow("ends next week") << today << "2025-03-17" << QDate(2025, 3, 17);
        // The limit of 366 days is itself allowed: 2025-03-10 plus 366 days is 2026-03-11, as no
        // 29 February lies between. The next row would need 367 days and is refused.
        QTest::newRow("ends on the last day allowed") << today << "2026-03-11" << QDate(2026, 3, 11);
        QTest::newRow("ends a day beyond") << today << "2026-03-12" << QDate();
        // 366 days from the eve of a clock change back in a summer-time zone hold one more change
        // back than forward; counted in seconds they end a day short, in calendar days they do not.
        QTest::newRow("summer-time year") << QDate(2024, 10, 26) << "2025-10-27" << QDate(2025, 10, 27);
    }
    void renewalStartsWhereThePaidTermEnds()
    {
        QFETCH(QDate, today);
        QFETCH(QString, endsOn);
        QFETCH(QDate, start);
        const Json previous = endsOn.isEmpty() ? Json() : Json{{"ends_on", endsOn.toStdString()}};
        // An invalid date in the table marks a refusal. The macro proves the type of the
        // exception; the second call is there to read its message, which the macro does not hand
        // over.
        if (!start.isValid()) {
            QVERIFY_THROWS_EXCEPTION(AppError, membership_quote::startFor(previous, today));
            try {
                membership_quote::startFor(previous, today);
            } catch (const AppError &refusal) {
                QCOMPARE(refusal.text(), QStringLiteral("This term ends too far ahead. Renewals can be quoted "
                                                        "within the next 366 days."));
            }
            return;
        }
        QCOMPARE(membership_quote::startFor(previous, today), start);
    }

    void handOverDiffersFromTheTermOnlyByKindAndLines()
    {
        const Json record = term("pending", "pending");
        // The map is the record plus _kind and lines. Once those two are erased the texts must
        // match, so a changed value, a dropped key or another order would show.
        Json map = membership_hand_over::map(record);
        QCOMPARE(json::textAt(map, "_kind"), QStringLiteral("membership"));
        QCOMPARE(json::toText(map.at("lines")), json::toText(Json::array({record.at("charge_line")})));
        map.erase("_kind");
        map.erase("lines");
        QCOMPARE(json::toText(map), json::toText(record));
    }

    void termWithoutBillableLineNeverReachesTheTill_data()
    {
        QTest::addColumn<QString>("line");  // JSON text, empty: key missing
        // Missing and null are separate cases: here the key is absent, in the next row it is
        // present and holds null.
        QTest::newRow("missing") << "";
        QTest::newRow("null") << "null";
        QTest::newRow("text") << "\"p-1\"";
        // Even a list whose entry looks like a line is refused, because charge_line has to be a
        // single object.
        QTest::newRow("list") << "[{\"product\":\"p-1\"}]";
    }
    void termWithoutBillableLineNeverReachesTheTill()
    {
        QFETCH(QString, line);
        Json record = term("pending", "pending");
        // term() comes with a good line, so it is removed first; otherwise the missing case would
        // be handed over without a refusal.
        record.erase("charge_line");
        if (!line.isEmpty())
            record["charge_line"] = json::parse(line.toUtf8());
        try {
            membership_hand_over::map(record);
            QFAIL("a term without a billable line was handed over");
        } catch (const AppError &refusal) {
            QCOMPARE(refusal.text(), QStringLiteral("This membership quote has no billable line. Refresh the desk or "
                                                    "ask an administrator to review the offer."));
        }
    }

    void bodiesKeepThePlatformsKeyOrderAndTypes()
    {
        const Json record = term("active", "active");
        // The ids go in as quote, offer and customer, which is also the order of the keys. The
        // start is written as a plain day, without a time that a zone could shift.
        const Json quote = membership_requests::quote("q-1", "o-1", "c-1", QDate(2025, 3, 31));
        QCOMPARE(keys(quote), QStringLiteral("id,offer,customer,starts_on"));
        QCOMPARE(json::textAt(quote, "starts_on"), QStringLiteral("2025-03-31"));

        // The reason loses its outer blanks and keeps the one between the words. Revision 3 comes
        // from the record.
        const Json status = membership_requests::statusChange("op-1", record, "suspended", "  Unpaid locker  ");
        QCOMPARE(json::toText(status),
                 QStringLiteral(R"({"operation_id":"op-1","revision":3,"status":"suspended","reason":"Unpaid locker"})"));

        // The form delivers the days as text: +7 becomes the number 7, while 7.5 is refused and
        // not rounded.
        const Json freeze = membership_requests::freeze(Json{{"days", "+7"}, {"reason", "Travel"}}, record, "f-1");
        QCOMPARE(json::toText(freeze), QStringLiteral(R"({"days":7,"reason":"Travel","revision":3,"id":"f-1"})"));
        QVERIFY_THROWS_EXCEPTION(AppError, membership_requests::freeze(Json{{"days", "7.5"}, {"reason", ""}}, record, "f"));

        Json frozen = record;
        frozen["active_freeze"] = "f-1";
        // The record has its freeze id set, yet that id is not part of the body, which holds just
        // the reason, the revision and the operation id.
        const Json resume = membership_requests::resumeFreeze(Json{{"reason", "Back"}}, frozen, "op-2");
        QCOMPARE(json::toText(resume), QStringLiteral(R"({"reason":"Back","revision":3,"operation_id":"op-2"})"));

        QCOMPARE(json::toText(membership_requests::checkIn("v-1", record)),
                 QStringLiteral(R"({"id":"v-1","enrollment":"t-1"})"));
        // The revision sent is the visit's own, 2, and not the term's 3. A null QString as the
        // reason still gives an empty text and not a JSON null.
        const Json entry{{"id", "v-1"}, {"revision", 2}};
        QCOMPARE(json::toText(membership_requests::visitAction("op-3", entry, QString())),
                 QStringLiteral(R"({"operation_id":"op-3","revision":2,"reason":""})"));
    }

    void addressesEncodeIdsAndTheSearch()
    {
        QCOMPARE(membership_requests::enrollmentsPath(QString()), QStringLiteral("/api/industry/memberships/enrollments/?q="));
        // The search text is trimmed, then a blank becomes +. A typed + therefore has to become
        // %2B, or it would be read back as a blank, and & becomes %26 so that it does not end the
        // parameter.
        QCOMPARE(membership_requests::enrollmentsPath(QStringLiteral("  Amina W&1+ ")),
                 QStringLiteral("/api/industry/memberships/enrollments/?q=Amina+W%261%2B"));
        QCOMPARE(membership_requests::statePath(QStringLiteral("a/b?c")),
                 QStringLiteral("/api/industry/memberships/enrollments/a%2Fb%3Fc/state/"));
        // In a path a blank is written %20; the + form belongs to queries.
        QCOMPARE(membership_requests::visitPath(QStringLiteral("v 1"), QStringLiteral("void")),
                 QStringLiteral("/api/industry/memberships/attendance/v%201/void/"));
        // A slash separates folders and a colon cannot stand in a Windows file name, so both turn
        // into underscores; the blank stays.
        QCOMPARE(membership_requests::statementName(Json{{"reference", "MEM/2025:07 A"}}),
                 QStringLiteral("TAVOLY_MEM_2025_07 A"));
    }

    void offerFormStartsWithTheDefaultsAndBuildsItsBody()
    {
        const Json branches = Json::array({Json{{"id", "b-1"}, {"name", "Main Street"}}, Json{{"id", "b-2"}, {"name", "Airport Road"}}});
        const Json products = Json::array({Json{{"id", "s-1"}, {"item_kind", "service"}, {"name", "Gym fee"}, {"archived", false}},
                                           Json{{"id", "s-2"}, {"item_kind", "service"}, {"name", "Old fee"}, {"archived", true}},
                                           Json{{"id", "g-1"}, {"item_kind", "goods"}, {"name", "Towel"}}});
        const BranchAccess access = BranchAccess::fromWorkspace(
            Json{{"branch_modules", {{"b-1", {"memberships"}}, {"b-2", {"loyalty"}}}}});

        MembershipOfferForm blank(branches, products, access, std::nullopt);
        // Only b-1 has the memberships module, so b-2 is not offered although it is in the list of
        // branches.
        QCOMPARE(blank.branchChoices().size(), 1);
        QCOMPARE(blank.days, QStringLiteral("30"));
        QCOMPARE(blank.visits, QStringLiteral("0"));
        QCOMPARE(blank.taxRate, QStringLiteral("0"));
        QVERIFY(blank.price.isEmpty() && blank.taxInclusive && blank.active && blank.service.isEmpty());
        // Branch, name and price are not filled in yet, so a body is refused; the defaults alone
        // do not make an offer.
        QVERIFY_THROWS_EXCEPTION(AppError, blank.body("n-1"));
        blank.branch = QStringLiteral("b-1");
        blank.name = QStringLiteral(" Monthly gym ");
        blank.price = QStringLiteral("3000.00");
        // Without a service the offer carries its own tax rate and tax flag.
        QCOMPARE(keys(blank.body("n-1")), QStringLiteral("id,branch,name,duration_days,visit_limit,price,active,tax_rate,tax_inclusive"));
        blank.visits = QStringLiteral("1e3");
        QVERIFY_THROWS_EXCEPTION(AppError, blank.body("n-1"));
        blank.visits = QStringLiteral("0");
        blank.service = QStringLiteral("s-1");
        // With a service chosen the two tax keys are gone and service takes their place. Days and
        // visits become numbers, the price stays text, and the name has lost its outer blanks.
        QCOMPARE(json::toText(blank.body("n-1")),
                 QStringLiteral(R"({"id":"n-1","branch":"b-1","name":"Monthly gym","duration_days":30,"visit_limit":0,)"
                                R"("price":"3000.00","active":true,"service":"s-1"})"));

        // An offer billed through a service since archived keeps it until a replacement is chosen.
        const Json offer{{"id", "o-1"}, {"name", "Monthly gym"}, {"branch", "b-1"}, {"price", "3000.00"},
                         {"duration_days", 30}, {"visit_limit", 0}, {"active", true}, {"service", "s-2"},
                         {"tax_rate", "16.00"}, {"tax_inclusive", true}, {"revision", 4}};
        MembershipOfferForm editing(branches, products, access, offer);
        QCOMPARE(editing.serviceChoices().size(), 3);
        // The archived s-2 stays among the choices because this offer uses it, second in the list
        // and under a fixed text instead of its old name.
        QCOMPARE(editing.serviceChoices().at(1).name, QString::fromLatin1(MembershipOfferForm::UnavailableServiceName));
        QCOMPARE(editing.service, QStringLiteral("s-2"));
        const Json update = editing.body("o-1");
        QCOMPARE(json::textAt(update, "service"), QStringLiteral("s-2"));
        // An update carries the offer's revision, while the bodies built for a new offer above
        // have no such key.
        QCOMPARE(json::toText(update.at("revision")), QStringLiteral("4"));

        // Without an allowed branch the offer is not editable here.
        MembershipOfferForm refused(branches, products, BranchAccess(), offer);
        // A default-built BranchAccess does not allow the offer's branch b-1, even though that
        // branch is in the list passed in.
        QVERIFY(!refused.branchAllowed());
    }
};

QTEST_GUILESS_MAIN(MembershipRulesTest)
#include "tst_membership_rules.moc"
