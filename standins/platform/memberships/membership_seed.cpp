/*
 * Fills one business with sample membership data placed around the current moment: offers, terms
 * with visits and a freeze, classes with bookings, loyalty accounts and prepaid accounts. addTo
 * runs the steps in order and passes the branches, customers, instructors and offers along as JSON
 * copies. Terms are also kept in m_terms, where addClasses finds them by position, so addTerms has
 * to run first and keep its order. Dates are offsets from m_today or m_now, which keeps the
 * samples current whenever the seed runs.
 */
#include "platform/memberships/membership_seed.h"

#include <QTimeZone>

#include "platform/memberships/membership_desk_context.h"
#include "platform/memberships/loyalty_endpoints.h"
#include "platform/memberships/member_class_endpoints.h"
#include "platform/memberships/membership_terms.h"
#include "platform/memberships/prepaid_endpoints.h"
#include "platform/sample_seed.h"

using namespace membership_terms;
using membership_fields::s;

namespace {

// The key's first part keeps kinds apart: the term "quote" uses "term/quote" and a visit uses
// "visit/ending/1", so equal names in different kinds do not share an id. A new record needs a key
// not used elsewhere here.
QString id(const QString &key)
{
    return SampleSeed::idFor(QStringLiteral("sample/memberships/") + key);
}

// The Z is literal text in the format, so the moment must be converted to UTC first; otherwise a
// local time would be labelled as UTC.
std::string momentText(const QDateTime &moment)
{
    return s(moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")));
}

}  // namespace

// m_today is worked out from the member m_now, as the parameter has been moved from by then. This
// relies on m_now being declared before m_today in the class, because members are initialised in
// declaration order.
MembershipSeed::MembershipSeed(AccountStore &accounts, RecordStore &records, QDateTime now)
    : m_accounts(accounts), m_records(records), m_now(std::move(now)), m_today(MembershipDeskContext::dayOf(m_now))
{
}

// The record is taken by value, so the revision is set on the stored copy only and the caller's
// JSON stays without it. The record must already have an id, since at() throws when the key is
// missing.
void MembershipSeed::store(const QString &business, const char *kind, Json record)
{
    record["revision"] = 1;
    m_records.insert(business, QString::fromLatin1(kind), json_value::text(record.at("id")), record);
}

// Takes wall-clock time in Nairobi, which is three hours ahead of UTC: localMoment(-3, 7, 5) is
// 04:05 UTC three days before m_today.
QDateTime MembershipSeed::localMoment(int dayOffset, int hour, int minute) const
{
    return QDateTime(m_today.addDays(dayOffset), QTime(hour, minute), QTimeZone("Africa/Nairobi")).toUTC();
}

void MembershipSeed::addTo(const QString &business, const QHash<QString, QString> &passwords)
{
    // Runs before the check on branches and customers, so the supervisor is set up even when the
    // business has too little data for the other samples.
    addSupervisor(business, passwords);
    const QList<Json> branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    const QList<Json> customers = m_records.list(business, QStringLiteral("customers"), {}, 0, 10);
    // The steps below pick customers by fixed position, up to index 6, and use the first branch,
    // so they cannot run on shorter lists.
    if (branches.isEmpty() || customers.size() < 8)
        return;
    const QList<Json> instructors = addInstructors(business, branches);
    const Json monthly = addOffer(business, branches.first(), "Monthly gym", 30, 0, "3000.00");
    const Json visits = addOffer(business, branches.first(), "10-visit pass", 60, 10, "2500.00");
    addTerms(business, customers, monthly, visits);
    addClasses(business, instructors, monthly);
    addLoyalty(business, customers);
    addPrepaid(business, customers, branches.first());
}

// The user and the role are checked separately: an existing user is kept as it is and still gains
// the role in a business where it has none.
void MembershipSeed::addSupervisor(const QString &business, const QHash<QString, QString> &passwords)
{
    const QString name = QStringLiteral("supervisor");
    if (!m_accounts.userByName(name))
        m_accounts.createUser(name, QStringLiteral("supervisor@sampleshop.example"),
                              passwords.value(name, QStringLiteral("supervisor123")));
    const qint64 user = m_accounts.userByName(name)->id;
    if (!m_accounts.roleIn(business, user))
        m_accounts.addMember(business, user, QStringLiteral("supervisor"));
}

// The order of the returned list matters, because addClasses chooses its instructors by index.
QList<Json> MembershipSeed::addInstructors(const QString &business, const QList<Json> &branches)
{
    struct Coach {
        const char *name;
        int branch;
    };
    const Coach coaches[] = {{"Coach Achieng Otieno", 0}, {"Coach Brian Kamau", 0}, {"Coach Njeri Wambui", 1}};
    QList<Json> made;
    for (const Coach &coach : coaches) {
        // The wanted branch is capped at the last one: in a business with a single branch, Coach
        // Njeri Wambui's index 1 becomes 0. The list must not be empty, which addTo has checked.
        const Json &branch = branches.at(qMin<qsizetype>(coach.branch, branches.size() - 1));
        Json staff = Json::object();
        staff["id"] = s(id(QStringLiteral("instructor/") + QLatin1String(coach.name)));
        staff["name"] = coach.name;
        staff["role"] = "employee";
        staff["branch"] = branch.at("id");
        staff["branch_name"] = branch.at("name");
        staff["services"] = Json::array();
        staff["is_active"] = true;
        store(business, "staff", staff);
        made.append(staff);
    }
    return made;
}

Json MembershipSeed::addOffer(const QString &business, const Json &branch, const char *name, qint64 days,
                              qint64 visits, const char *price)
{
    Json offer = Json::object();
    offer["id"] = s(id(QStringLiteral("offer/") + QLatin1String(name)));
    offer["name"] = name;
    offer["branch"] = branch.at("id");
    offer["branch_name"] = branch.at("name");
    offer["price"] = price;
    offer["duration_days"] = days;
    offer["visit_limit"] = visits;
    offer["active"] = true;
    offer["service"] = nullptr;
    offer["service_name"] = nullptr;
    offer["tax_rate"] = "16.00";
    offer["tax_inclusive"] = true;
    store(business, OfferKind, offer);
    // store set the revision on its own copy, so it is repeated here to make the returned offer
    // match the stored one before a term is quoted from it.
    offer["revision"] = 1;
    return offer;
}

// Quotes a term through the same quote function as the shared terms code, then stores it. The
// returned JSON is a copy, so a caller that changes it must write it back with replace. For a
// start ten days ago, daysTo gives -10 and the quote is dated day -11 at noon; a term starting
// today is quoted at m_now.
Json MembershipSeed::addTerm(const QString &business, const QString &key, const Json &offer, const Json &customer,
                             const QDate &startsOn, bool paid)
{
    // A paid term was quoted the day before it started.
    const QDateTime quotedAt = startsOn < m_today ? localMoment(static_cast<int>(m_today.daysTo(startsOn)) - 1, 12, 0) : m_now;
    Json term = quote(id(QStringLiteral("term/") + key), offer, customer, startsOn, nextReference(m_records, business),
                      QString::fromStdString(momentText(quotedAt)), m_records, business);
    // Sets the same status and sale link that settling a real sale would leave on the term.
    if (paid) {
        term["status"] = "active";
        term["sale"] = s(id(QStringLiteral("sale/") + key));
    }
    term["revision"] = 1;
    m_records.insert(business, QString::fromLatin1(EnrollmentKind), json_value::text(term.at("id")), term);
    return term;
}

// Stores a visit and updates the caller's term in memory only; the caller must then replace the
// stored term. A valid out time gives a finished visit, an invalid one an open visit, and a
// correction text makes it voided.
Json MembershipSeed::addVisit(const QString &business, Json &term, const QString &key, const QDateTime &in,
                              const QDateTime &out, const QString &correction)
{
    Json visit = Json::object();
    visit["id"] = s(id(QStringLiteral("visit/") + key));
    visit["enrollment"] = term.at("id");
    visit["customer"] = term.at("customer");
    visit["customer_name"] = term.at("customer_name");
    visit["branch"] = term.at("branch");
    visit["branch_name"] = term.at("branch_name");
    visit["checked_in_at"] = momentText(in);
    visit["checked_out_at"] = out.isValid() ? Json(momentText(out)) : Json();
    // A corrected visit is voided ten minutes after check-in, so one that began at 19:20 is voided
    // at 19:30.
    visit["voided_at"] = correction.isEmpty() ? Json() : Json(momentText(in.addSecs(600)));
    visit["correction_reason"] = correction.isEmpty() ? Json() : Json(s(correction));
    visit["class_booking"] = nullptr;
    store(business, AttendanceKind, visit);
    // Voided visits do not use up the term's visits.
    if (correction.isEmpty())
        term["visits_used"] = term.value("visits_used", 0LL) + 1;
    // Only a visit that is neither finished nor voided becomes the term's open visit.
    if (!out.isValid() && correction.isEmpty())
        term["open_visit"] = visit.at("id");
    return visit;
}

// Builds one term for each state worth showing. The append order is relied on by addClasses: 0 is
// the quote, 1 checked in, 2 frozen, 3 suspended and 4 ending. Each term is appended after its
// last change, so m_terms holds the same state as the store.
void MembershipSeed::addTerms(const QString &business, const QList<Json> &customers, const Json &monthly,
                              const Json &visits)
{
    const QString kind = QString::fromLatin1(EnrollmentKind);
    // An unpaid quote starting today.
    m_terms.append(addTerm(business, QStringLiteral("quote"), monthly, customers.at(0), m_today, false));

    // Paid, in force, and the member is in the gym now.
    Json inGym = addTerm(business, QStringLiteral("checked-in"), monthly, customers.at(1), m_today.addDays(-10), true);
    addVisit(business, inGym, QStringLiteral("checked-in/1"), localMoment(-3, 7, 5), localMoment(-3, 8, 10), QString());
    // The invalid QDateTime leaves this visit open, which is what puts the member in the gym, 40
    // minutes after arriving.
    addVisit(business, inGym, QStringLiteral("checked-in/2"), m_now.addSecs(-40 * 60), QDateTime(), QString());
    // addVisit changed the visit count and the open visit on the local copy only, so the stored
    // term is brought up to date here.
    m_records.replace(business, kind, json_value::text(inGym.at("id")), inGym);
    m_terms.append(inGym);

    // Frozen three days ago for two weeks: the end moved out by the frozen days.
    Json frozen = addTerm(business, QStringLiteral("frozen"), visits, customers.at(2), m_today.addDays(-20), true);
    // The visits fall on days -17, -14, -11 and -8, all before the freeze starts on day -3.
    for (int i = 1; i <= 4; ++i)
        addVisit(business, frozen, QStringLiteral("frozen/%1").arg(i), localMoment(-20 + 3 * i, 17, 30),
                 localMoment(-20 + 3 * i, 18, 45), QString());
    Json freeze = Json::object();
    freeze["id"] = s(id(QStringLiteral("freeze/frozen")));
    freeze["enrollment"] = frozen.at("id");
    freeze["starts_on"] = dateText(m_today.addDays(-3));
    freeze["ends_on"] = dateText(m_today.addDays(11));
    // Must agree with the two dates above, from day -3 to day 11, and with the days added to the
    // term's end below.
    freeze["days"] = 14;
    freeze["reason"] = "Travelling for work";
    freeze["approved_by"] = "admin";
    freeze["resumed_on"] = nullptr;
    freeze["resume_reason"] = nullptr;
    store(business, FreezeKind, freeze);
    frozen["ends_on"] = dateText(dateAt(frozen, "ends_on").addDays(14));
    // The link goes both ways: the freeze names its term and the term names the freeze now in
    // force.
    frozen["active_freeze"] = freeze.at("id");
    m_records.replace(business, kind, json_value::text(frozen.at("id")), frozen);
    m_terms.append(frozen);

    Json suspended = addTerm(business, QStringLiteral("suspended"), monthly, customers.at(3), m_today.addDays(-5), true);
    // Suspension replaces the active status that addTerm gave, while the sale link stays.
    suspended["status"] = "suspended";
    m_records.replace(business, kind, json_value::text(suspended.at("id")), suspended);
    m_terms.append(suspended);

    // Ends next week, with a corrected visit among its history.
    Json ending = addTerm(business, QStringLiteral("ending"), monthly, customers.at(4), m_today.addDays(-23), true);
    addVisit(business, ending, QStringLiteral("ending/1"), localMoment(-12, 6, 40), localMoment(-12, 7, 50), QString());
    addVisit(business, ending, QStringLiteral("ending/2"), localMoment(-6, 18, 0), localMoment(-6, 19, 15), QString());
    // With no check-out but a correction text, this visit is voided and not open, so the term ends
    // up with two visits used and no open visit.
    addVisit(business, ending, QStringLiteral("ending/3"), localMoment(-6, 19, 20), QDateTime(),
             QStringLiteral("Scanned the wrong member card"));
    m_records.replace(business, kind, json_value::text(ending.at("id")), ending);
    m_terms.append(ending);
}

// Stores each session with its bookings, which copy the session's title, branch and times and the
// term's customer and reference. The instructor and term numbers in the table are positions in the
// instructors list and in m_terms, so a change to either order must be carried over here.
void MembershipSeed::addClasses(const QString &business, const QList<Json> &instructors, const Json &monthly)
{
    struct Session {
        const char *key;
        const char *title;
        int instructor;
        int day;
        int hour;
        int capacity;
        bool forMonthly;
        bool cancelled;
        QList<int> terms;  // indexes of m_terms with a booking
    };
    // Morning spin has two places and two bookings, so it shows a full class. Evening yoga is tied
    // to the monthly offer, and its one booking uses term 4, which is on that offer. Boxing basics
    // shows a cancelled class.
    const QList<Session> sessions = {
        {"spin", "Morning spin", 0, 1, 6, 2, false, false, {1, 4}},
        {"yoga", "Evening yoga", 1, 2, 18, 12, true, false, {4}},
        {"boxing", "Boxing basics", 0, 3, 17, 8, false, true, {1}},
    };
    for (const Session &session : sessions) {
        const Json &instructor = instructors.at(session.instructor);
        Json record = Json::object();
        record["id"] = s(id(QStringLiteral("class/") + QLatin1String(session.key)));
        record["title"] = session.title;
        // The class takes place at its instructor's branch, so the two cannot disagree.
        record["branch"] = instructor.at("branch");
        record["branch_name"] = instructor.at("branch_name");
        record["instructor"] = instructor.at("id");
        record["instructor_name"] = instructor.at("name");
        record["offer"] = session.forMonthly ? monthly.at("id") : Json();
        record["offer_name"] = session.forMonthly ? monthly.at("name") : Json();
        record["starts_at"] = momentText(localMoment(session.day, session.hour, 30));
        // Classes last one hour, 6:30 to 7:30 for the spin class. The hour in the table must stay
        // at 22 or below for the end to be a valid time on the same day.
        record["ends_at"] = momentText(localMoment(session.day, session.hour + 1, 30));
        // A cancelled session holds no places, although its bookings are still stored below,
        // marked as cancelled with the same reason.
        record["reserved"] = session.cancelled ? 0 : session.terms.size();
        record["capacity"] = session.capacity;
        record["cancelled"] = session.cancelled;
        record["cancel_reason"] = session.cancelled ? Json("Instructor unavailable") : Json();
        store(business, MemberClassEndpoints::ClassKind, record);
        for (const int index : session.terms) {
            const Json &term = m_terms.at(index);
            Json booking = Json::object();
            // The term's position is part of the key, as in "booking/spin/1", so a session can
            // hold several terms but each only once.
            booking["id"] = s(id(QStringLiteral("booking/%1/%2").arg(QLatin1String(session.key)).arg(index)));
            booking["session"] = record.at("id");
            booking["enrollment"] = term.at("id");
            booking["customer"] = term.at("customer");
            booking["customer_name"] = term.at("customer_name");
            booking["reference"] = term.at("reference");
            booking["title"] = record.at("title");
            booking["branch"] = record.at("branch");
            booking["branch_name"] = record.at("branch_name");
            booking["starts_at"] = record.at("starts_at");
            booking["ends_at"] = record.at("ends_at");
            booking["status"] = session.cancelled ? "cancelled" : "reserved";
            booking["attendance"] = nullptr;
            booking["reason"] = session.cancelled ? Json("Instructor unavailable") : Json();
            store(business, MemberClassEndpoints::BookingKind, booking);
        }
    }
}

// Gives accounts to customers 1 to 4, with balances that include a negative one.
void MembershipSeed::addLoyalty(const QString &business, const QList<Json> &customers)
{
    LoyaltyEndpoints::program(m_records, business);
    const qint64 points[] = {320, 45, -40, 1280};
    for (int i = 0; i < 4; ++i) {
        const Json &customer = customers.at(i + 1);
        Json account = Json::object();
        account["id"] = s(id(QStringLiteral("loyalty/%1").arg(i)));
        account["customer"] = customer.at("id");
        account["customer_name"] = customer.at("name");
        account["points"] = points[i];
        // Only the last account, the one with 1280 points, is inactive.
        account["active"] = i != 3;
        // The accounts are created 40, 39, 38 and 37 days ago, so they have a clear order by age.
        account["created_at"] = momentText(m_now.addDays(-40 + i));
        store(business, LoyaltyEndpoints::AccountKind, account);
    }
}

// Each account gets a single top-up for its whole balance, so its movements add up to the balance
// shown. A changed balance in the table carries through to both records.
void MembershipSeed::addPrepaid(const QString &business, const QList<Json> &customers, const Json &branch)
{
    struct Account {
        int customer;
        const char *balance;
        const char *limit;
        bool active;
    };
    const Account accounts[] = {{0, "1500.00", "0.00", true}, {5, "250.50", "500.00", true}, {6, "80.00", "0.00", false}};
    int index = 0;
    for (const Account &entry : accounts) {
        const Json &customer = customers.at(entry.customer);
        Json account = Json::object();
        account["id"] = s(id(QStringLiteral("prepaid/%1").arg(index)));
        account["customer"] = customer.at("id");
        account["customer_name"] = customer.at("name");
        account["balance"] = entry.balance;
        account["daily_limit"] = entry.limit;
        account["active"] = entry.active;
        account["created_at"] = momentText(m_now.addDays(-30));
        store(business, PrepaidEndpoints::AccountKind, account);

        Json movement = Json::object();
        movement["id"] = s(id(QStringLiteral("prepaid-movement/%1").arg(index)));
        movement["account"] = account.at("id");
        movement["kind"] = "topup";
        movement["amount"] = entry.balance;
        movement["method"] = "mpesa";
        // The number is padded to four digits, giving QK0007SEED, QK0008SEED and QK0009SEED, so
        // each top-up has its own reference.
        movement["reference"] = s(QStringLiteral("QK%1SEED").arg(index + 7, 4, 10, QLatin1Char('0')));
        movement["branch"] = branch.at("id");
        movement["shift"] = nullptr;
        // Equals the amount because this is the account's first movement, starting from nothing.
        movement["balance_after"] = entry.balance;
        movement["recorded_by"] = "admin";
        movement["recorded_at"] = momentText(m_now.addDays(-30));
        store(business, PrepaidEndpoints::MovementKind, movement);
        ++index;
    }
}
