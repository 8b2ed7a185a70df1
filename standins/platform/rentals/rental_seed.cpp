/*
 * Fills a business with sample hires, fleet transfers and container loans by calling the
 * operations of HireAgreements, HireFleet and ReturnableCustody with clocks set in the past.
 * addTo() sets the members the other methods share, then adds the fleet first, because agreements
 * and transfers look its assets up. Ids are worked out from names, so a later step finds an
 * earlier record by naming it again. A change carries the revision its record has at that moment,
 * so records are read again between steps and the order of the calls matters. The customers must
 * already be in the business.
 */
#include "platform/rentals/rental_seed.h"

#include <QDateTime>

#include <stdexcept>

#include "common/http_error.h"

#include "platform/rentals/hire_agreements.h"
#include "platform/rentals/hire_fleet.h"
#include "platform/rentals/hire_time.h"
#include "platform/rentals/returnable_custody.h"
#include "platform/sample_seed.h"

namespace {

// Microseconds, the unit of hire_time. A day is 86,400,000,000 of them, more than 32 bits hold, so
// the sums must stay in qint64.
constexpr qint64 Minute = 60LL * 1000000LL;
constexpr qint64 Hour = 60 * Minute;
constexpr qint64 Day = 24 * Hour;

std::string s(const QString &text)
{
    return text.toStdString();
}

// One row of the sample fleet. "branch" is an index into m_branches, and "rate" and "lateRate" are
// prices for one "period" and one "latePeriod", which may differ in length.
struct AssetLine {
    const char *tag;
    const char *name;
    int branch;
    const char *period;
    const char *rate;
    const char *latePeriod;
    const char *lateRate;
    const char *deposit;
};

// The tags go into the asset ids, and the methods below name assets by them, so renaming one here
// breaks those lookups. An agreement must also be made in the branch its asset has here: MT-01 is
// hired in branch 0 and HD-02 in branch 1. SC-02 is priced 4500 a week but 900 for a late day.
const AssetLine fleet[] = {
    {"MT-01", "Marquee tent 6 x 12 m", 0, "day", "1500", "day", "2000", "5000"},
    {"MT-02", "Marquee tent 6 x 12 m", 0, "day", "1500", "day", "2000", "5000"},
    {"HD-01", "Hammer drill", 0, "hour", "200", "hour", "300", "3000"},
    {"SC-02", "Scaffold set", 0, "week", "4500", "day", "900", "10000"},
    {"DV-01", "Delivery van", 0, "30_days", "60000", "day", "3500", "50000"},
    {"GN-01", "Generator 5 kVA", 0, "day", "2500", "day", "3000", "8000"},
    {"CM-01", "Concrete mixer", 0, "day", "1800", "day", "2200", "6000"},
    {"PJ-01", "Projector and screen", 0, "day", "1200", "day", "1500", "4000"},
    {"FC-01", "Folding chairs (50)", 0, "day", "1000", "day", "1200", "2500"},
    {"SC-01", "Scaffold set", 1, "week", "4500", "day", "900", "10000"},
    {"HD-02", "Hammer drill", 1, "hour", "200", "hour", "300", "3000"},
    {"PA-01", "PA speaker set", 1, "day", "1200", "day", "1500", "4000"},
};

}  // namespace

// The same prefix and name have to give the same id on each call; the lookups below depend on it.
// The prefix keeps the ids of one seeded business apart from those of another.
QString RentalSeed::idFor(const QString &name) const
{
    return SampleSeed::idFor(m_prefix + QLatin1Char('/') + name);
}

// Finds a customer seeded elsewhere under the same prefix. A missing one gives an empty object, on
// which the callers' at("id") then throws.
Json RentalSeed::customer(int index) const
{
    return m_records.find(m_business, QStringLiteral("customers"), SampleSeed::idFor(m_prefix + QStringLiteral("/customer/") + QString::number(index)))
        .value_or(Json::object());
}

// The agreement must already be reserved, since the result of the lookup is used without a test.
// It reads the stored state anew, which gives step() a current revision.
Json RentalSeed::agreement(const QString &id) const
{
    return *m_records.find(m_business, QString::fromLatin1(HireAgreements::Contracts), id);
}

// Sets the shared members before anything is added. One m_now serves the whole run, so the
// distances between the sample times are exact even if seeding takes a while.
void RentalSeed::addTo(const QString &business, const QString &prefix, qint64 adminId)
{
    m_business = business;
    m_prefix = prefix;
    m_admin = adminId;
    // Whole minutes, as a desk shows reservation times.
    m_now = QDateTime::currentDateTimeUtc().toSecsSinceEpoch() / 60 * 60 * 1000000LL;
    m_branches = m_records.list(business, QStringLiteral("branches"), {}, 0, -1);
    // The sample needs a second branch for its assets and as the destination of transfers. With
    // fewer, nothing is written and no error is raised.
    if (m_branches.size() < 2)
        return;
    try {
        addFleet();
        addAgreements();
        addTransfers();
        addContainers();
    } catch (const HttpError &refusal) {
        // The seed follows the endpoints' own rules; a refusal means the two drifted apart.
        throw std::runtime_error("the sample hire seed was refused: " + refusal.reply().body().toStdString());
    }
}

namespace {

// Stands for a signed-in administrator, since no request is there to resolve a scope from.
RequestScope adminScope(const QString &business, qint64 admin)
{
    RequestScope scope;
    scope.business = business;
    scope.actor["id"] = admin;
    scope.actor["username"] = "admin";
    scope.actor["role"] = "administrator";
    return scope;
}

// The sample layout: rentals in every branch, returnable containers in the first only.
HireAgreements::BranchRuns sampleBranches(const QString &firstBranch)
{
    // The id is captured by value because the returned function outlives the call, and its callers
    // pass a temporary string.
    return [firstBranch](const QString &branch, const QString &module) {
        return module != QLatin1String("returnables") || branch == firstBranch;
    };
}

// Builds the two fields a change needs. The record must be the latest stored one: an older copy
// would bring an old revision along.
Json operation(const QString &id, const Json &record)
{
    Json body = Json::object();
    body["operation_id"] = s(id);
    body["revision"] = record.value("revision", 0LL);
    return body;
}

}  // namespace

void RentalSeed::addFleet()
{
    const RequestScope scope = adminScope(m_business, m_admin);
    const auto runs = sampleBranches(json_value::stringAt(m_branches.first(), "id"));
    // Registration is dated 60 days back, so the fleet is older than the first sample hire, which
    // was reserved 35 days ago.
    HireFleet hire(m_records, scope, m_now - 60 * Day, runs);
    Json settings = Json::object();
    settings["create_service"] = true;
    settings["tax_rate"] = "16";
    settings["tax_inclusive"] = true;
    hire.configureChargeService(settings);

    for (const AssetLine &line : fleet) {
        Json body = Json::object();
        // The path "rental-asset/" plus the tag is built again wherever an asset is looked up, so
        // it has to be spelled the same in those places.
        body["id"] = s(idFor(QStringLiteral("rental-asset/") + QString::fromLatin1(line.tag)));
        body["branch"] = m_branches.at(line.branch).at("id");
        body["tag"] = line.tag;
        body["name"] = line.name;
        body["description"] = "Inspected and serviced on registration.";
        // "daily_rate" takes the price of one billing period even when that is an hour or a week;
        // "billing_period" below says which.
        body["daily_rate"] = line.rate;
        body["late_daily_rate"] = line.lateRate;
        body["billing_period"] = line.period;
        body["late_billing_period"] = line.latePeriod;
        body["required_deposit"] = line.deposit;
        hire.registerAsset(body);
    }

    // A unit imported from an older fleet list names its rates "rate" and "late_rate".
    Json washer = Json::object();
    // This record is inserted directly instead of through registerAsset(), because it must keep
    // the older rate names. That is why its status, branch name and revision are written out by
    // hand.
    washer["id"] = s(idFor(QStringLiteral("rental-asset/PW-01")));
    washer["tag"] = "PW-01";
    washer["name"] = "Pressure washer";
    washer["description"] = "Imported from the old fleet list.";
    washer["branch"] = m_branches.at(1).at("id");
    washer["branch_name"] = m_branches.at(1).value("name", Json(""));
    washer["status"] = "available";
    washer["rate"] = "900.00";
    washer["late_rate"] = "1200.00";
    washer["billing_period"] = "day";
    washer["late_billing_period"] = "day";
    washer["required_deposit"] = "3500.00";
    washer["revision"] = 1;
    m_records.insert(m_business, QString::fromLatin1(HireAgreements::Assets), json_value::stringAt(washer, "id"), washer);

    // Takes two assets out of hire. Both were registered above with no other change since, and
    // neither is used by the agreements or transfers below.
    for (const auto &[tag, status] : {std::pair{"GN-01", "maintenance"}, std::pair{"CM-01", "retired"}}) {
        const QString id = idFor(QStringLiteral("rental-asset/") + QString::fromLatin1(tag));
        const Json asset = *m_records.find(m_business, QString::fromLatin1(HireAgreements::Assets), id);
        Json body = operation(idFor(QStringLiteral("asset-state/") + QString::fromLatin1(tag)), asset);
        body["status"] = status;
        // The status is made a std::string for the comparison; comparing the two char pointers
        // would compare addresses instead of text.
        body["note"] = std::string(status) == "retired" ? "Drum cracked beyond repair." : "Starter motor replaced; awaiting test run.";
        hire.changeState(id, body);
    }
}

// Adds six agreements, each left at a different stage. They are told in order of time, with every
// operation run by an object whose clock stands at the moment it is meant to have happened.
void RentalSeed::addAgreements()
{
    const RequestScope scope = adminScope(m_business, m_admin);
    const auto runs = sampleBranches(json_value::stringAt(m_branches.first(), "id"));
    // Gives a HireAgreements that takes "when" as the present. A new one is made for each
    // operation, so a single agreement can pass through several days.
    const auto at = [&](qint64 when) { return HireAgreements(m_records, scope, when, runs); };
    const auto asset = [&](const char *tag) { return s(idFor(QStringLiteral("rental-asset/") + QString::fromLatin1(tag))); };
    // Reserves as a client would, with the times written as text, and returns the id that the
    // following steps use to refer to the agreement.
    const auto reserve = [&](qint64 when, const char *name, int customerIndex, int branch, Json assets, qint64 start,
                             qint64 due, const char *notes) {
        Json body = Json::object();
        const QString id = idFor(QStringLiteral("hire/") + QString::fromLatin1(name));
        body["id"] = s(id);
        body["branch"] = m_branches.at(branch).at("id");
        body["customer"] = customer(customerIndex).at("id");
        body["assets"] = std::move(assets);
        body["starts_at"] = s(hire_time::text(start));
        body["due_at"] = s(hire_time::text(due));
        body["notes"] = notes;
        at(when).reserve(body);
        return id;
    };
    // Reads the revision at the moment of the call, so it must be called after the previous change
    // to that agreement is stored. The operation id joins agreement and step name, so a step name
    // can be used once for an agreement.
    const auto step = [&](const QString &id, const char *name) {
        return operation(idFor(QStringLiteral("hire-step/") + id + QLatin1Char('/') + QString::fromLatin1(name)), agreement(id));
    };
    // The amount is part of the movement's id: a second receipt of the same amount on one
    // agreement would get the same id and need a different name.
    const auto security = [&](qint64 when, const QString &id, const char *amount, const char *method, const char *reference) {
        Json body = Json::object();
        body["id"] = s(idFor(QStringLiteral("hire-security/") + id + QLatin1Char('/') + QString::fromLatin1(amount)));
        body["kind"] = "received";
        body["amount"] = amount;
        body["method"] = method;
        body["reference"] = reference;
        body["shift"] = nullptr;
        at(when).deposit(id, body);
    };
    const auto handover = [&](qint64 when, const QString &id) {
        Json body = step(id, "handover");
        body["note"] = "Checked together with the customer; no marks.";
        at(when).handover(id, body);
    };
    // Returns the lines one by one, calling step() again for each because the previous return has
    // changed the agreement. The damage charge is sent with every line, so it is meant for
    // agreements with one asset, as both uses below are.
    const auto returnAll = [&](qint64 when, const QString &id, const char *damage) {
        // A copy is needed here: at() points into a temporary agreement, and the loop also changes
        // the stored one as it goes.
        const Json lines = agreement(id).at("lines");
        for (const Json &line : lines) {
            Json body = step(id, "return");
            // Replaces the id from step(), which would be the same for all lines of the agreement,
            // with one made from the line.
            body["operation_id"] = s(idFor(QStringLiteral("hire-return/") + json_value::stringAt(line, "id")));
            body["note"] = "Returned; inspected at the counter.";
            body["line"] = line.at("id");
            body["damage_charge"] = damage;
            body["maintenance"] = false;
            at(when).returnLine(id, body);
        }
    };

    // Reserved for the day after tomorrow, with part of the security received.
    const QString reserved = reserve(m_now - 2 * Hour, "reserved", 0, 0, Json::array({asset("MT-01")}),
                                     m_now + 2 * Day + 8 * Hour, m_now + 4 * Day + 8 * Hour,
                                     "Wedding at Karura; tent to be pitched by our crew.");
    // The tent asks for 5000, so 3000 of the security is still open on this agreement.
    security(m_now - Hour, reserved, "2000", "mpesa", "QGH4K2L7PX");

    // On hire by the hour, due back within the hour.
    const QString dueSoon = reserve(m_now - 4 * Hour, "due-soon", 1, 0, Json::array({asset("HD-01")}),
                                    m_now - 3 * Hour, m_now + 40 * Minute, "Site work on Ngong Road.");
    // Covers the drill's 3000 in full before the hand-over at the same instant. The hire runs from
    // three hours ago to 40 minutes ahead, 3 h 40 min, which makes four started hours.
    security(m_now - 3 * Hour, dueSoon, "3000", "bank", "EFT 88213");
    handover(m_now - 3 * Hour, dueSoon);

    // Rescheduled before hand-over, then extended while out: three amendments.
    const QString amended = reserve(m_now - 7 * Day, "amended", 2, 0, Json::array({asset("MT-02"), asset("SC-02")}),
                                    m_now - 6 * Day, m_now - 4 * Day, "Exhibition stand.");
    Json moved = step(amended, "reschedule");
    moved["reason"] = "Customer moved the exhibition by two days.";
    moved["starts_at"] = s(hire_time::text(m_now - 4 * Day));
    moved["due_at"] = s(hire_time::text(m_now + Day));
    // Six days and two hours ago is two hours before the original start, so the agreement is still
    // only reserved when it is moved.
    at(m_now - 6 * Day - 2 * Hour).reschedule(amended, moved);
    // The security for both assets: 5000 for the tent and 10000 for the scaffold set.
    security(m_now - 4 * Day, amended, "15000", "card", "Card slip 4471");
    handover(m_now - 4 * Day, amended);
    // Built only after the hand-over, because it copies the revision that the hand-over left
    // behind.
    Json longer = step(amended, "extend");
    longer["reason"] = "Exhibition extended; customer approved by phone.";
    longer["due_at"] = s(hire_time::text(m_now + 3 * Day));
    // Made a day ago, while the rescheduled hire still had two days to run; the new end is three
    // days ahead instead of one.
    at(m_now - Day).extend(amended, longer);

    // Returned two days late with a damage charge: waiting for settlement at the till.
    const QString returned = reserve(m_now - 35 * Day, "returned", 3, 0, Json::array({asset("DV-01")}),
                                     m_now - 34 * Day, m_now - 4 * Day, "Monthly hire for deliveries.");
    security(m_now - 34 * Day, returned, "50000", "bank", "EFT 77120");
    handover(m_now - 34 * Day, returned);
    // The hire ran from day -34 to day -4, exactly one period of 30 days. Coming back 2 days and 3
    // hours ago is 1 day and 21 hours past the end, which makes two started late days at 3500, or
    // 7000.
    returnAll(m_now - 2 * Day - 3 * Hour, returned, "1500");

    // Settled at the till with part of the security; the rest is still to refund.
    const QString settled = reserve(m_now - 11 * Day, "settled", 4, 1, Json::array({asset("HD-02")}),
                                    m_now - 10 * Day, m_now - 10 * Day + 5 * Hour, "Half-day job.");
    security(m_now - 10 * Day, settled, "3000", "mpesa", "QFT2M9ZK1A");
    handover(m_now - 10 * Day, settled);
    // Returned exactly at the due time, five hours after the start, so five periods of one hour
    // are begun and no late one.
    returnAll(m_now - 10 * Day + 5 * Hour, settled, "0");
    // Settled at a till before these sample records were kept, so no sale record comes with it.
    const Json chargeLine = agreement(settled).at("charge_line");
    // A single payment of method "deposit" for the full unit price of the charge line, so the sale
    // is paid out of the security held. The charge line is read after the return.
    Json payment = Json::object();
    payment["method"] = "deposit";
    payment["amount"] = chargeLine.at("unit_price");
    Json sale = Json::object();
    sale["id"] = nullptr;
    sale["payments"] = Json::array({payment});
    sale["rental_contract"] = s(settled);
    // Dated one hour after the return. This is the same call that the sales step makes for a real
    // sale.
    at(m_now - 10 * Day + 6 * Hour).settleSale(sale);

    // Cancelled before hand-over.
    const QString cancelled = reserve(m_now - 3 * Day, "cancelled", 5, 1, Json::array({asset("PA-01")}),
                                      m_now + 5 * Day, m_now + 6 * Day, "Church fundraiser.");
    Json drop = step(cancelled, "cancel");
    drop["note"] = "Event called off by the customer.";
    // Cancelled two days ago, seven days before the hire was to start. No security was taken, so
    // none is left to refund.
    at(m_now - 2 * Day).cancel(cancelled, drop);
}

// Adds two transfers from the first branch to the second: one received, one still on its way. Both
// assets are free, since no agreement above uses them.
void RentalSeed::addTransfers()
{
    const RequestScope scope = adminScope(m_business, m_admin);
    const auto runs = sampleBranches(json_value::stringAt(m_branches.first(), "id"));
    const QString assets = QString::fromLatin1(HireAgreements::Assets);
    // Sends an asset to the second branch at the given time. The body carries the revision of the
    // asset, not of a transfer, because the transfer does not exist yet.
    const auto dispatch = [&](qint64 when, const char *tag, const char *note) {
        const Json asset = *m_records.find(m_business, assets, idFor(QStringLiteral("rental-asset/") + QString::fromLatin1(tag)));
        Json body = Json::object();
        body["id"] = s(idFor(QStringLiteral("fleet-transfer/") + QString::fromLatin1(tag)));
        body["asset"] = asset.at("id");
        body["destination"] = m_branches.at(1).at("id");
        body["revision"] = asset.value("revision", 0LL);
        body["note"] = note;
        return HireFleet(m_records, scope, when, runs).dispatch(body);
    };
    const Json chairs = dispatch(m_now - 3 * Day, "FC-01", "Loaded on the van with straps; two chairs scuffed.");
    // Completing works on the transfer, so the revision now comes from the record that dispatch()
    // returned.
    Json receipt = operation(idFor(QStringLiteral("fleet-receipt/FC-01")), chairs);
    receipt["physical_receipt_confirmed"] = true;
    receipt["maintenance"] = false;
    receipt["note"] = "All 50 chairs counted; two scuffed as noted.";
    // The last argument marks a receipt at the destination; false would mean a return to the
    // source. It is dated a day after the dispatch.
    HireFleet(m_records, scope, m_now - 2 * Day, runs).complete(json_value::stringAt(chairs, "id"), receipt, true);
    // Left without a receipt, so this transfer stays "dispatched" and shows in the list of active
    // transfers.
    dispatch(m_now - 2 * Hour, "PJ-01", "Projector in its case, screen rolled; lamp hours 412.");
}

// Adds three container pools and five loans, all through one custody object whose clock stands a
// day back, so unlike the hires they share one time. The pools are in the first branch because
// sampleBranches() runs returnables only there.
void RentalSeed::addContainers()
{
    const RequestScope scope = adminScope(m_business, m_admin);
    const auto runs = sampleBranches(json_value::stringAt(m_branches.first(), "id"));
    ReturnableCustody custody(m_records, scope, m_now - Day, runs);
    const auto pool = [&](const char *name, qint64 opening, const char *rate) {
        Json body = Json::object();
        body["branch"] = m_branches.first().at("id");
        body["name"] = name;
        body["opening_quantity"] = opening;
        body["deposit_per_unit"] = rate;
        body["id"] = s(idFor(QStringLiteral("container-pool/") + QString::fromLatin1(name)));
        return custody.createPool(body);
    };
    const Json water = pool("20 L water bottle", 120, "300");
    const Json gas = pool("13 kg gas cylinder", 35, "4500");
    const Json small = pool("6 kg gas cylinder", 20, "2500");
    // The action is part of the operation id, so each action can be used once for a pool. The rate
    // is sent back as it was, since the body carries one even when only stock changes.
    const auto adjust = [&](const Json &target, const char *action, qint64 quantity, const char *reason) {
        Json body = Json::object();
        body["action"] = action;
        body["quantity"] = quantity;
        body["deposit_per_unit"] = target.value("deposit_per_unit", Json("0"));
        body["reason"] = reason;
        body["operation_id"] = s(idFor(QStringLiteral("pool-action/") + json_value::stringAt(target, "id") + QLatin1Char('/') + QString::fromLatin1(action)));
        // Read again because "target" is the copy from the creation of the pool and keeps the
        // revision it had then.
        const Json current = *m_records.find(m_business, QString::fromLatin1(ReturnableCustody::Pools), json_value::stringAt(target, "id"));
        body["revision"] = current.value("revision", 0LL);
        custody.adjustPool(json_value::stringAt(target, "id"), body);
    };
    adjust(water, "quarantine", 4, "Cracked necks found at the weekly check.");
    // Deactivating moves no stock, hence the quantity 0. No loan below draws on this pool.
    adjust(small, "deactivate", 0, "Supplier stopped refilling this size.");

    const QString loans = QString::fromLatin1(ReturnableCustody::Loans);
    // Reserves containers for a customer and returns the loan's id; the steps after it look the
    // loan up by that id for its latest state.
    const auto loan = [&](const char *name, const Json &target, int customerIndex, qint64 quantity) {
        Json body = Json::object();
        body["pool"] = target.at("id");
        body["customer"] = customer(customerIndex).at("id");
        body["quantity"] = quantity;
        body["id"] = s(idFor(QStringLiteral("container-loan/") + QString::fromLatin1(name)));
        return json_value::stringAt(custody.reserve(body), "id");
    };
    const auto current = [&](const QString &id) { return *m_records.find(m_business, loans, id); };
    // The id is made from the loan and the kind, so a loan can have one "received" and one
    // "refunded" movement here, but not two of a kind.
    const auto security = [&](const QString &id, const char *kind, const char *amount, const char *method, const char *reference) {
        Json body = Json::object();
        body["amount"] = amount;
        body["method"] = method;
        body["reference"] = reference;
        body["id"] = s(idFor(QStringLiteral("container-security/") + id + QLatin1Char('/') + QString::fromLatin1(kind)));
        body["kind"] = kind;
        body["shift"] = nullptr;
        custody.deposit(id, body);
    };
    // Prepares a change with the loan's present revision. It is called right where the change is
    // made, after any security movement, so that the revision is not out of date.
    const auto change = [&](const QString &id, const char *action) {
        Json body = Json::object();
        body["reason"] = "Counted at the counter.";
        body["operation_id"] = s(idFor(QStringLiteral("container-step/") + id + QLatin1Char('/') + QString::fromLatin1(action)));
        body["revision"] = current(id).value("revision", 0LL);
        return body;
    };
    const auto giveBack = [&](const QString &id, qint64 quantity) {
        Json body = Json::object();
        body["quantity"] = quantity;
        body["quarantine"] = false;
        // Kept in a named variable because items() refers to the object it is called on; called on
        // the temporary itself, it would leave the loop reading a destroyed one.
        const Json rest = change(id, "return");
        for (const auto &[key, value] : rest.items())
            body[key] = value;
        custody.receiveBack(id, body);
    };

    // Stays at the first stage: no security is received and nothing is issued.
    loan("reserved", water, 6, 4);

    const QString issued = loan("issued", gas, 7, 2);
    // Two gas cylinders at 4500 each make the 9000. The containers are issued and stay with the
    // customer.
    security(issued, "received", "9000", "mpesa", "QKL8N3TR5B");
    custody.issue(issued, change(issued, "issue"));

    const QString returned = loan("returned", water, 8, 6);
    security(returned, "received", "1800", "bank", "EFT 55102");
    custody.issue(returned, change(returned, "issue"));
    // All six bottles come back, but their security of 6 x 300 = 1800 has no refund here, so the
    // loan is returned with money still held.
    giveBack(returned, 6);

    const QString cancelled = loan("cancelled", water, 9, 2);
    security(cancelled, "received", "600", "mpesa", "QMN5P8WS2D");
    // Cancelled before being issued, with the security of 2 x 300 = 600 received and no refund
    // recorded.
    custody.cancel(cancelled, change(cancelled, "cancel"));

    const QString closed = loan("closed", gas, 10, 1);
    security(closed, "received", "4500", "card", "Card slip 9932");
    custody.issue(closed, change(closed, "issue"));
    giveBack(closed, 1);
    // The one loan taken through to the end: one cylinder issued and returned, and its full 4500
    // refunded. The refund comes after the return, and its kind gives it an id different from the
    // receipt's.
    security(closed, "refunded", "4500", "card", "Card reversal 9932");
}
