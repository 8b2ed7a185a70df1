#include <QDate>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include "support/standin_platform.h"

// The stand-in platform's management figures: the dashboard and the profit report computed from
// the sample business's own sales in its calendar, the commission balances and payouts, and the
// operational ledger from activation to balanced journals.
class ManagementPlatformTest : public QObject {
    Q_OBJECT
private:
    // Qt Test runs the slots in declaration order on one object, and no slot restarts the
    // platform, so records written by one slot are there for the next.
    StandinPlatform m_platform;
    QString m_admin;
    QString m_shop;
    QString m_branch;
    // Taken from the dashboard's answer, not from the machine's clock, so that ranges still fit
    // when the two disagree about the date.
    QDate m_today;

    using Reply = StandinPlatform::Reply;

    // Sends as the administrator within the sample shop. The reply comes back whatever its status,
    // so the caller has to check it; GET requests leave the body at its null default.
    Reply call(const QByteArray &method, const QString &path, const Json &body = Json())
    {
        return m_platform.request(method, path, body, StandinPlatform::authHeaders(m_admin, m_shop));
    }
    static std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }
    static QString text(const Json &value, const char *key) { return json::textAt(value, key); }
    // Counts from the business day: with m_today at 2026-03-10, day(-1) gives "2026-03-09" and
    // day(30) gives "2026-04-09".
    std::string day(int offset = 0) const { return m_today.addDays(offset).toString(Qt::ISODate).toStdString(); }
    // Turns decimal text into whole hundredths so that sums and comparisons are exact. "12.50"
    // gives 1200 + 50 = 1250, "7" without a point gives 700, and places after the second are
    // dropped, so "3.456" gives 345.
    static qint64 cents(const Json &value)
    {
        const QString amount = json::text(value);
        const qsizetype point = amount.indexOf(QLatin1Char('.'));
        return point < 0 ? amount.toLongLong() * 100 : amount.left(point).toLongLong() * 100 + amount.mid(point + 1, 2).toLongLong();
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip the other slots, which could not work without these
    // members.
    void initTestCase()
    {
        QVERIFY2(m_platform.start(), qPrintable(m_platform.errorText()));
        // The token has to come first: the business lookup needs it, and call() needs both the
        // token and the business for its headers.
        m_admin = text(m_platform.signIn(StandinPlatform::adminUsername, StandinPlatform::adminPassword), "access");
        m_shop = m_platform.businessId(m_admin, StandinPlatform::sampleShopName);
        m_branch = text(call("GET", QStringLiteral("/api/branches/")).json.at(0), "id");
        const Reply dashboard = call("GET", QStringLiteral("/api/dashboard/"));
        QCOMPARE(dashboard.status, 200);
        // Missing or malformed text gives an invalid QDate, which the next check catches before
        // any range is built from it.
        m_today = QDate::fromString(text(dashboard.json, "business_today"), Qt::ISODate);
        QVERIFY(m_today.isValid());
    }

    void theSampleDashboardHasEverySection()
    {
        // Both ends of a period count, so 29 days back up to today makes the 30 rows expected
        // below, the first of them dated at the start.
        const std::string start = day(-29);
        const Json reply = call("GET", QStringLiteral("/api/dashboard/?start=%1&end=%2")
                                           .arg(QString::fromStdString(start), QString::fromStdString(day())))
                               .json;
        QCOMPARE(reply.at("sales_trend").size(), std::size_t(30));
        QCOMPARE(reply.at("sales_trend").front().at("date").get<std::string>(), start);
        QVERIFY(reply.at("sale_count").get<qint64>() > 30);
        QVERIFY(reply.at("low_stock").size() >= 8);
        // An item exactly at its reorder level counts as low, hence the "at most" comparison.
        // Quantities go through cents() too, which compares them in hundredths.
        for (const Json &row : reply.at("low_stock"))
            QVERIFY2(cents(row.at("quantity")) <= cents(row.at("reorder_level")), row.dump().c_str());
        QStringList methods;
        for (const Json &row : reply.at("payment_mix"))
            methods << text(row, "method");
        for (const char *method : {"cash", "mpesa", "card"})
            QVERIFY2(methods.contains(QLatin1String(method)), qPrintable(methods.join(u',')));
        // The widgets are searched as dumped text, so the check needs only the names to occur and
        // does not depend on how the entries are laid out.
        const std::string widgets = reply.at("presentation").at("widgets").dump();
        for (const char *widget : {"activity", "top_products", "expenses", "net_profit"})
            QVERIFY2(widgets.find(widget) != std::string::npos, widgets.c_str());
        QVERIFY(!reply.at("recent_sales").empty());
        QVERIFY(!reply.at("top_products").empty());
        // The daily rows add up to the period's total.
        qint64 trend = 0;
        // Adding whole cents keeps rounding out of the sum, so the total has to match to the last
        // cent.
        for (const Json &row : reply.at("sales_trend"))
            trend += cents(row.at("sales"));
        QCOMPARE(trend, cents(reply.at("total")));
    }

    void periodsAreChecked_data()
    {
        QTest::addColumn<QString>("query");
        // The key under which the refusal must be reported, which tells a right refusal from one
        // made for another reason.
        QTest::addColumn<QString>("field");
        QTest::newRow("start only") << QStringLiteral("start=2026-01-01") << QStringLiteral("end");
        // Month 13 does not exist while the end date is valid, so the start must be blamed.
        QTest::newRow("not a date") << QStringLiteral("start=2026-13-01&end=2026-12-01") << QStringLiteral("start");
        QTest::newRow("reversed") << QStringLiteral("start=2026-03-02&end=2026-03-01") << QStringLiteral("end");
        // 2025-01-01 to 2026-01-03 is 367 days apart. Both dates are valid and in order, so only
        // the length can be refused, and it is reported on the end.
        QTest::newRow("over a year") << QStringLiteral("start=2025-01-01&end=2026-01-03") << QStringLiteral("end");
        // Without dates the period falls back to today, which leaves the branch as the only thing
        // to refuse.
        QTest::newRow("unknown branch") << QStringLiteral("branch=nowhere") << QStringLiteral("branch");
    }
    void periodsAreChecked()
    {
        QFETCH(QString, query);
        QFETCH(QString, field);
        // The dashboard and the report must refuse the same periods in the same way, so each row
        // runs against both.
        for (const char *path : {"/api/dashboard/?", "/api/reports/?"}) {
            const Reply reply = call("GET", QString::fromLatin1(path) + query);
            QCOMPARE(reply.status, 400);
            QVERIFY2(reply.json.contains(json::toStd(field)), reply.body.constData());
        }
    }

    void noDatesMeanToday()
    {
        const Json reply = call("GET", QStringLiteral("/api/dashboard/")).json;
        QCOMPARE(text(reply, "start"), m_today.toString(Qt::ISODate));
        QCOMPARE(text(reply, "end"), m_today.toString(Qt::ISODate));
        QCOMPARE(reply.at("sales_trend").size(), std::size_t(1));
    }

    void theReportsFiguresAgreeWithTheDashboard()
    {
        // Day -89 up to today is 90 days with both ends counted. Both endpoints get the same text,
        // so a difference in figures cannot come from the range.
        const QString range = QStringLiteral("start=%1&end=%2").arg(QString::fromStdString(day(-89)), QString::fromStdString(day()));
        const Json report = call("GET", QStringLiteral("/api/reports/?") + range + QStringLiteral("&branch=") + m_branch).json;
        const Json dashboard = call("GET", QStringLiteral("/api/dashboard/?") + range + QStringLiteral("&branch=") + m_branch).json;
        QVERIFY(report.at("sale_count") == dashboard.at("sale_count"));
        QVERIFY(report.at("refund_count").get<qint64>() >= 1);
        // The draft expense is pending in the period across the business's branches.
        const Json whole = call("GET", QStringLiteral("/api/reports/?") + range).json;
        QVERIFY2(cents(whole.at("pending_expenses")) > 0, whole.dump().c_str());
        QVERIFY(whole.at("pending_expense_count").get<qint64>() >= 1);
        // Strictly greater: the sample data must hold at least one sale outside m_branch in this
        // range, which shows that the branch filter narrows the report.
        QVERIFY(whole.at("sale_count").get<qint64>() > report.at("sale_count").get<qint64>());
        // These keys are checked for presence only; of the amounts, just the total is compared
        // with the dashboard's.
        for (const char *key : {"sales_before_refunds", "refund_amount", "total", "tax", "net", "cost", "gross_profit",
                                "expenses", "inventory_losses", "staff_commissions", "loyalty_rewards",
                                "production_rounding_variance", "net_operating_profit"})
            QVERIFY2(report.contains(key), key);
        QCOMPARE(cents(report.at("total")), cents(dashboard.at("total")));
        QVERIFY(!text(report, "timezone").isEmpty());
        // Figures are exact decimals with two places, never floating-point text.
        QVERIFY(text(report, "net").contains(QRegularExpression(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"))));
    }

    void commissionPayoutsAreRecordedOnce()
    {
        const Json summary = call("GET", QStringLiteral("/api/industry/commissions/summary/")).json;
        // Accepts a plain list as well as an object with the rows under "results"; a reply with
        // neither becomes an empty list and fails the size check.
        const Json rows = summary.is_array() ? summary : summary.value("results", Json::array());
        QCOMPARE(rows.size(), std::size_t(3));
        Json owed;
        // Keeps the last row with something unpaid. If there is none, owed stays null and the
        // check after the loop shows the whole summary.
        for (const Json &row : rows) {
            if (cents(row.at("unpaid")) > 0)
                owed = row;
        }
        QVERIFY2(!owed.is_null(), summary.dump().c_str());
        // The id identifies the payout. Sending the same id and body again must return the first
        // answer, while the same id with another amount must be refused with 409.
        Json body{{"id", newId()}, {"staff", owed.at("staff")}, {"branch", json::toStd(m_branch)},
                  {"amount", "1.00"}, {"method", "mpesa"}, {"reference", "QX1"}};
        const Reply first = call("POST", QStringLiteral("/api/industry/commissions/payouts/"), body);
        QCOMPARE(first.status, 201);
        const Reply again = call("POST", QStringLiteral("/api/industry/commissions/payouts/"), body);
        QCOMPARE(again.status, 201);
        QVERIFY2(again.json == first.json, again.body.constData());
        body["amount"] = "2.00";
        QCOMPARE(call("POST", QStringLiteral("/api/industry/commissions/payouts/"), body).status, 409);

        // Cash needs the user's own open shift in that branch.
        Json cash{{"id", newId()}, {"staff", owed.at("staff")}, {"branch", json::toStd(m_branch)},
                  {"amount", "1.00"}, {"method", "cash"}, {"reference", ""}};
        // The administrator has opened no shift in this class, so the cash payout must be refused,
        // and the refusal must name the shift.
        const Reply refused = call("POST", QStringLiteral("/api/industry/commissions/payouts/"), cash);
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.json.contains("shift"), refused.body.constData());

        // Four payout requests were sent, but only the first may count. An unpaid balance of 12.50
        // must now read 11.50, that is 1250 - 100 = 1150 cents.
        const Json after = call("GET", QStringLiteral("/api/industry/commissions/summary/")).json;
        for (const Json &row : after.is_array() ? after : after.value("results", Json::array())) {
            if (row.at("staff") == owed.at("staff"))
                QCOMPARE(cents(row.at("unpaid")), cents(owed.at("unpaid")) - 100);
        }
    }

    void ruleUpsertsByStaffAndService()
    {
        // Asks the platform afresh at each call, so the lists before and after the change can be
        // compared.
        const auto rulesNow = [this] {
            const Json reply = call("GET", QStringLiteral("/api/industry/commissions/rules/")).json;
            return reply.is_array() ? reply : reply.value("results", Json::array());
        };
        const Json rules = rulesNow();
        QCOMPARE(rules.size(), std::size_t(2));
        Json rule = rules.front();
        // No rule id is sent; staff and service pick the rule. Kind and rate are copied from it so
        // that only the active flag changes, and the count must stay at two because the rule is
        // replaced, not added.
        const Json stop{{"staff", rule.at("staff")}, {"service", rule.at("service")}, {"kind", rule.at("kind")},
                        {"rate", rule.at("rate")}, {"active", false}};
        QCOMPARE(call("PUT", QStringLiteral("/api/industry/commissions/rules/"), stop).status, 200);
        const Json after = rulesNow();
        QCOMPARE(after.size(), std::size_t(2));
        for (const Json &row : after) {
            if (row.at("staff") == rule.at("staff") && row.at("service") == rule.at("service"))
                QVERIFY(row.at("active") == Json(false));
        }
        // The statement is asked for after the rule was switched off and must still be served. It
        // is a PDF, so the body is checked as bytes for the PDF signature.
        const Reply statement = m_platform.requestRaw(
            "GET", QStringLiteral("/api/industry/commissions/staff/%1/statement/?start=%2&end=%3")
                       .arg(text(rule, "staff"), QString::fromStdString(day(-30)), QString::fromStdString(day())),
            QByteArray(), StandinPlatform::authHeaders(m_admin, m_shop));
        QCOMPARE(statement.status, 200);
        QVERIFY(statement.body.startsWith("%PDF-"));
    }

    // In order: the ledger starts inactive, is activated once, books bills and payroll, and keeps
    // its journals balanced.
    void theLedgerFromActivationToJournals()
    {
        // A missing "enabled" key is read as off, so either form passes before activation.
        QVERIFY(call("GET", QStringLiteral("/api/erp/settings/")).json.value("enabled", Json(false)) == Json(false));
        // Only success is ruled out here; the exact refusal status for bills before activation is
        // left open.
        QCOMPARE(call("GET", QStringLiteral("/api/erp/bills/")).status == 200, false);
        // A day that is not about today is refused; a device a time zone away may name yesterday.
        QCOMPARE(call("POST", QStringLiteral("/api/erp/settings/"), Json{{"id", newId()}, {"starts_on", day(-5)}}).status, 400);
        const Json activation{{"id", newId()}, {"starts_on", day(-1)}};
        QCOMPARE(call("POST", QStringLiteral("/api/erp/settings/"), activation).status, 201);
        // The new id and the other date make this a second activation and not a repeat of the
        // first. It must leave the ledger as it was, so the start date read below is still
        // yesterday.
        QCOMPARE(call("POST", QStringLiteral("/api/erp/settings/"), Json{{"id", newId()}, {"starts_on", day()}}).status, 409);
        const Json settings = call("GET", QStringLiteral("/api/erp/settings/")).json;
        QVERIFY(settings.at("enabled") == Json(true));
        QCOMPARE(text(settings, "starts_on"), QString::fromStdString(day(-1)));
        // The journals further down post between the first two accounts, so at least two are
        // needed.
        QVERIFY(settings.at("accounts").size() >= 2);

        const Json suppliers = call("GET", QStringLiteral("/api/suppliers/?page_size=500")).json;
        const Json supplier = (suppliers.is_array() ? suppliers : suppliers.at("results")).front();
        const Json bill{{"id", newId()}, {"supplier", supplier.at("id")}, {"purchase", ""}, {"reference", "INV-7"},
                        {"amount", "500.00"}, {"issued_on", day()}, {"due_on", day(30)}};
        const Reply billed = call("POST", QStringLiteral("/api/erp/bills/"), bill);
        QCOMPARE(billed.status, 201);
        const Reply paid = call("POST", QStringLiteral("/api/erp/bills/%1/pay/").arg(text(billed.json, "id")),
                                Json{{"id", newId()}, {"amount", "200.00"}, {"paid_on", day()}, {"account", "cash"},
                                     {"reference", ""}});
        QVERIFY2(paid.status == 200 || paid.status == 201, paid.body.constData());
        const Json overview = call("GET", QStringLiteral("/api/erp/overview/")).json;
        // The bill of 500.00 less the payment of 200.00 leaves 300.00, or 30000 cents. The figure
        // covers the whole overview, so the check also relies on no other supplier bill being
        // open.
        QCOMPARE(cents(overview.at("supplier_due")), 30000);

        // A chain of ids starts here: the staff option gives the membership for the profile, the
        // profile gives the staff for the payroll, and the payroll's id goes into the pay address.
        const Json options = call("GET", QStringLiteral("/api/erp/staff-options/")).json;
        const Json account = (options.is_array() ? options : options.at("results")).front();
        const Reply profile = call("POST", QStringLiteral("/api/erp/staff/"),
                                   Json{{"id", newId()}, {"membership", account.at("id")}, {"title", "Barber"},
                                        {"monthly_salary", "30000"}});
        QCOMPARE(profile.status, 201);
        // The payroll month is named by its first day. The "01" in the format is plain text, so
        // 2026-03-17 becomes "2026-03-01".
        const std::string month = m_today.toString(QStringLiteral("yyyy-MM-01")).toStdString();
        const Reply payroll = call("POST", QStringLiteral("/api/erp/payroll/"),
                                   Json{{"id", newId()}, {"staff", profile.json.at("id")}, {"month", month},
                                        {"allowances", "0"}, {"deductions", "0"}, {"deduction_note", ""}});
        QCOMPARE(payroll.status, 201);
        const QString pay = QStringLiteral("/api/erp/payroll/%1/pay/").arg(text(payroll.json, "id"));
        QVERIFY(call("POST", pay, Json{{"id", newId()}, {"paid_on", day()}, {"account", "bank"}}).status < 300);
        // The request has a new id, so it is not a repeat of the one before; it is refused because
        // this payroll is already paid.
        QCOMPARE(call("POST", pay, Json{{"id", newId()}, {"paid_on", day()}, {"account", "bank"}}).status, 409);

        const std::string debit = settings.at("accounts").at(0).at("code").get<std::string>();
        const std::string credit = settings.at("accounts").at(1).at("code").get<std::string>();
        // Debits of 250 against credits of 200 leave 50 unmatched, so the journal must be refused
        // on its lines.
        const Json unbalanced{{"id", newId()}, {"description", "Fix"}, {"posted_on", day()},
                              {"lines", Json::array({Json{{"account", debit}, {"debit", "250"}, {"credit", "0"}},
                                                     Json{{"account", credit}, {"debit", "0"}, {"credit", "200"}}})}};
        const Reply refused = call("POST", QStringLiteral("/api/erp/journals/"), unbalanced);
        QCOMPARE(refused.status, 400);
        QVERIFY2(refused.json.contains("lines"), refused.body.constData());
        // Only the id and the second line's credit change, giving 250 on both sides. The accounts,
        // date and description are thereby shown to be acceptable.
        Json balanced = unbalanced;
        balanced["id"] = newId();
        balanced["lines"][1]["credit"] = "250";
        QCOMPARE(call("POST", QStringLiteral("/api/erp/journals/"), balanced).status, 201);
        QVERIFY(!call("GET", QStringLiteral("/api/erp/overview/")).json.at("journals").empty());
    }
};

// Supplies a main() with a QCoreApplication and no GUI. The .moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(ManagementPlatformTest)
#include "tst_management_platform.moc"
