/*
 * Runs hire agreements from booking to settlement: reserved, checked_out, returned and closed, or
 * cancelled from reserved. A change loads the agreement with openChange, takes a snapshot, edits
 * the JSON copy, recomputes the fees where they can change, records an amendment and saves;
 * nothing reaches the agreement's record before save. Security held is a running balance that
 * deposit and settleSale move, each writing a movement record beside it. Several records change in
 * one operation and no method here opens a transaction, so the caller has to supply one. Every
 * method uses the one time given to the constructor.
 */
#include "platform/rentals/hire_agreements.h"

#include <QSet>
#include <QUuid>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"
#include "platform/rentals/hire_time.h"

using desk_rules::refuse;
using desk_rules::s;
using desk_rules::textAt;

namespace {

const QString Kind = QString::fromLatin1(HireAgreements::Contracts);

// Lenient reading for stored records: a missing or unreadable amount counts as zero. Amounts sent
// by a client go through desk_rules::money, which refuses them instead.
SaleAmount amountOf(const Json &value)
{
    return SaleAmount::from(value).value_or(SaleAmount());
}

// An unreadable or missing stored time becomes 0, the start of the epoch, rather than an error.
// Times sent by a client go through requireTime.
qint64 timeOf(const Json &record, const char *key)
{
    return hire_time::parse(record.value(key, Json())).value_or(0);
}

// Lines without a whole-number billed_periods are billed by booked_days, and by nothing when that
// is missing too.
qint64 periodsOf(const Json &line)
{
    const Json &billed = line.value("billed_periods", Json());
    return billed.is_number_integer() ? billed.get<qint64>() : line.value("booked_days", 0LL);
}

qint64 requireTime(const Json &body, const char *field)
{
    const std::optional<qint64> at = hire_time::parse(body.value(field, Json()));
    if (!at)
        refuse(field, QStringLiteral("Datetime has wrong format. Use ISO-8601 with a time zone."));
    return *at;
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A line is still out, or still booked, until returned_at is set; a missing key counts the same as
// null.
bool isOpenLine(const Json &line)
{
    return line.value("returned_at", Json()).is_null();
}

}  // namespace

// The time is passed in once, so the stamps on the agreement, its amendment and its movements
// agree within one operation.
HireAgreements::HireAgreements(RecordStore &records, RequestScope scope, qint64 nowMicros, BranchRuns branchRuns)
    : m_records(records), m_scope(std::move(scope)), m_now(nowMicros), m_branchRuns(std::move(branchRuns))
{
}

SaleAmount HireAgreements::rateOf(const Json &record)
{
    // Records imported from older fleets carry "rate" only.
    const Json &daily = record.value("daily_rate", Json());
    // Only a missing or null daily_rate falls back to "rate". A daily_rate of "0.00" is a real
    // price and stays zero.
    return amountOf(daily.is_null() ? record.value("rate", Json()) : daily);
}

// Falls back like rateOf, from late_daily_rate to late_rate.
SaleAmount HireAgreements::lateRateOf(const Json &record)
{
    const Json &late = record.value("late_daily_rate", Json());
    return amountOf(late.is_null() ? record.value("late_rate", Json()) : late);
}

// A closed or cancelled agreement stays active while security is still held, because that money
// has yet to be refunded.
bool HireAgreements::isActive(const Json &contract)
{
    const QString status = json_value::stringAt(contract, "status");
    return status == QLatin1String("reserved") || status == QLatin1String("checked_out")
           || status == QLatin1String("returned") || amountOf(contract.value("deposit_balance", Json())).sign() > 0;
}

QString HireAgreements::actorName() const
{
    return json_value::stringAt(m_scope.actor, "username");
}

// Gives an empty object when nothing was configured. Readers then fall back to their defaults: no
// charge service, a tax rate of 0 and prices that include tax.
Json HireAgreements::settings() const
{
    return m_records.find(m_scope.business, QString::fromLatin1(Settings), QString::fromLatin1(SettingsId))
        .value_or(Json::object());
}

// Answers null for an unknown id, for callers that can go on without the agreement;
// requireContract throws not found instead.
Json HireAgreements::contract(const QString &id) const
{
    return m_records.find(m_scope.business, Kind, id).value_or(Json());
}

Json HireAgreements::requireContract(const QString &id) const
{
    const std::optional<Json> found = m_records.find(m_scope.business, Kind, id);
    if (!found)
        throw HttpError::notFound();
    return *found;
}

// The common gate of the agreement changes. The role comes first, then existence, revision and
// status, so a client with an outdated copy gets the 409 that asks for a reload rather than a
// status refusal it cannot explain. The result is a copy; edits to it are lost unless save is
// called.
Json HireAgreements::openChange(const QString &id, const Json &body, std::initializer_list<const char *> statuses,
                                const QString &action, bool staffOnly) const
{
    if (staffOnly)
        desk_rules::requireNotEmployee(m_scope);
    Json contract = requireContract(id);
    desk_rules::checkRevision(body, contract);
    requireStatus(contract, statuses, action);
    return contract;
}

QString HireAgreements::custodyNote(const Json &body)
{
    const QString note = desk_rules::trimmedAt(body, "note");
    if (note.isEmpty())
        refuse("note", QStringLiteral("Enter a custody or condition note."));
    return note;
}

// The action completes the sentence shown to the user, so it must be a past participle: "A closed
// agreement cannot be extended."
void HireAgreements::requireStatus(const Json &contract, std::initializer_list<const char *> statuses,
                                   const QString &action) const
{
    const QString status = json_value::stringAt(contract, "status");
    for (const char *allowed : statuses) {
        if (status == QLatin1String(allowed))
            return;
    }
    desk_rules::refuseDetail(400, QStringLiteral("A %1 agreement cannot be %2.").arg(status, action));
}

// Computes the fees from the lines alone, so it can be repeated at any time with the same result.
// Hire is rate times billed periods, summed over the lines; late and damage are charges already
// fixed on each line by returnLine. With two lines at 500.00 for 3 periods and 200.00 for 3, hire
// is 2100.00.
Json HireAgreements::quoteOf(const Json &contract, const Json &settings)
{
    SaleAmount hire;
    SaleAmount late;
    SaleAmount damage;
    for (const Json &line : contract.value("lines", Json::array())) {
        hire += rateOf(line) * SaleAmount(periodsOf(line));
        late += amountOf(line.value("late_charge", Json("0")));
        damage += amountOf(line.value("damage_charge", Json("0")));
    }
    // Rounded once after the sum, so rounding differences do not add up line by line.
    hire = hire.cents();
    const SaleAmount subtotal = hire + late + damage;
    const SaleAmount rate = amountOf(settings.value("tax_rate", Json("0")));
    // Turns a percentage into a fraction, 16 into 0.16. The factor is given as decimal text, which
    // avoids a binary floating-point 0.01.
    const SaleAmount share = rate * *SaleAmount::from(Json("0.01"));
    SaleAmount tax;
    SaleAmount total;
    // With inclusive prices the tax is taken out of the subtotal: 1160.00 at 16 percent is 1160.00
    // / 1.16 = 1000.00 net, so the tax is 160.00 and the total stays 1160.00. Otherwise it is
    // added on top: 1000.00 gives 160.00 tax and a total of 1160.00. A missing flag means
    // inclusive.
    if (settings.value("tax_inclusive", Json(true)) == Json(true)) {
        total = subtotal;
        tax = subtotal - subtotal.dividedToCents(SaleAmount(1) + share);
    } else {
        tax = (subtotal * share).cents();
        total = subtotal + tax;
    }
    Json quote = Json::object();
    quote["hire"] = s(hire.fixed2());
    quote["late"] = s(late.fixed2());
    quote["damage"] = s(damage.fixed2());
    quote["tax"] = s(tax.fixed2());
    quote["total"] = s(total.fixed2());
    return quote;
}

// The fees, the security the lines require and the one billable line that the till sells
// through the charge service.
void HireAgreements::refreshFees(Json &contract) const
{
    // Has to run after each change to the periods, late charges or damage charges, and before
    // recordAmendment, whose "after" snapshot copies the quote.
    const Json charge = settings();
    contract["quote"] = quoteOf(contract, charge);
    SaleAmount required;
    for (const Json &line : contract.value("lines", Json::array()))
        required += amountOf(line.value("required_deposit", Json("0")));
    contract["required_deposit"] = s(required.fixed2());
    // Without a configured service there is no product to sell, so the charge line is cleared
    // while the quote is still kept up to date.
    if (textAt(charge, "service").isEmpty()) {
        contract["charge_line"] = nullptr;
        return;
    }
    const Json &quote = contract.at("quote");
    const SaleAmount subtotal = amountOf(quote.at("hire")) + amountOf(quote.at("late")) + amountOf(quote.at("damage"));
    const bool inclusive = charge.value("tax_inclusive", Json(true)) == Json(true);
    Json line = Json::object();
    line["product"] = charge.at("service");
    line["description"] = s(QStringLiteral("Hire ") + json_value::stringAt(contract, "reference"));
    line["quantity"] = "1";
    // The price is the subtotal, not the quote's total, because the line carries its own tax rate
    // and inclusive flag. With 1000.00 and 16 percent on top, the line says 1000.00, while the
    // quote's total is 1160.00.
    line["unit_price"] = s(subtotal.fixed2());
    line["tax_rate"] = charge.value("tax_rate", Json("0"));
    line["tax_inclusive"] = inclusive;
    contract["charge_line"] = std::move(line);
}

// Copies the asset's prices, billing periods and required deposit into the line, so a later price
// change on the asset leaves existing agreements alone. The rates go through rateOf and lateRateOf
// and are therefore always stored under the daily_rate and late_daily_rate keys.
Json HireAgreements::lineOf(const Json &asset, qint64 start, qint64 due) const
{
    Json line = Json::object();
    line["id"] = s(newId());
    line["asset"] = asset.at("id");
    line["tag"] = asset.value("tag", Json(""));
    line["description"] = asset.value("name", Json(""));
    line["billing_period"] = asset.value("billing_period", Json("day"));
    line["daily_rate"] = s(rateOf(asset).fixed2());
    line["late_billing_period"] = asset.value("late_billing_period", Json("day"));
    line["late_daily_rate"] = s(lateRateOf(asset).fixed2());
    line["required_deposit"] = asset.value("required_deposit", Json("0.00"));
    line["starts_at"] = s(hire_time::text(start));
    const qint64 periods = hire_time::startedPeriods(start, due, line.at("billing_period"));
    // Both counts start out equal. quoteOf bills billed_periods, and booked_days is what periodsOf
    // falls back to, so code that changes the span has to set both.
    line["booked_days"] = periods;
    line["billed_periods"] = periods;
    line["returned_at"] = nullptr;
    line["late_charge"] = "0.00";
    line["damage_charge"] = "0.00";
    return line;
}

// An asset is free for [start, end) unless an unreturned line of another live agreement holds
// it then; an overdue unit counts as held until now.
void HireAgreements::checkAvailability(const QString &asset, const QString &tag, qint64 start, qint64 end,
                                       const QString &ignoreContract) const
{
    // Goes through all agreements of the business, since bookings are kept only in the agreements'
    // lines and not on the asset.
    for (const Json &other : m_records.list(m_scope.business, Kind, {}, 0, -1)) {
        const QString status = json_value::stringAt(other, "status");
        // Returned, closed and cancelled agreements hold nothing. A change to an existing
        // agreement passes its own id, or it would collide with its own booking; reserve passes an
        // empty one.
        if (textAt(other, "id") == ignoreContract
            || (status != QLatin1String("reserved") && status != QLatin1String("checked_out")))
            continue;
        for (const Json &line : other.value("lines", Json::array())) {
            if (textAt(line, "asset") != asset || !isOpenLine(line))
                continue;
            const qint64 from = timeOf(line, "starts_at");
            // A line has its own start but no due time of its own; the agreement's applies to all
            // of its lines.
            qint64 until = timeOf(other, "due_at");
            // A unit due at 10:00 that is still out at 13:00 is held until 13:00, so a booking
            // from 12:00 is refused. A reserved agreement is held only until its due time.
            if (status == QLatin1String("checked_out"))
                until = qMax(until, m_now);
            // Strict comparisons let bookings touch: one that ends at 12:00 does not clash with
            // one that starts at 12:00, while a start at 11:59 does.
            if (from < end && start < until)
                refuse("assets", QStringLiteral("%1 is already booked on %2 until %3.")
                                     .arg(tag, json_value::stringAt(other, "reference"), hire_time::text(until)));
        }
    }
}

// Does nothing when the asset record no longer exists, so the agreement can still be changed.
// Otherwise the asset's own revision moves on, and a client editing that asset has to reload it.
void HireAgreements::setAssetStatus(const QString &asset, const char *status)
{
    std::optional<Json> record = m_records.find(m_scope.business, QString::fromLatin1(Assets), asset);
    if (!record)
        return;
    (*record)["status"] = status;
    desk_rules::store(m_records, m_scope.business, QString::fromLatin1(Assets), *record);
}

// The part of an agreement that amendments compare before and after. Late and damage charges show
// up only through the fees, so the quote must be current when this is taken. The result is a copy
// that later edits do not touch.
Json HireAgreements::snapshot(const Json &contract) const
{
    Json lines = Json::array();
    for (const Json &line : contract.value("lines", Json::array())) {
        Json entry = Json::object();
        entry["line"] = line.value("id", Json());
        entry["asset"] = line.value("asset", Json());
        entry["tag"] = line.value("tag", Json());
        entry["booked_days"] = periodsOf(line);
        entry["daily_rate"] = line.value("daily_rate", Json());
        entry["billing_period"] = line.value("billing_period", Json());
        lines.push_back(std::move(entry));
    }
    Json shot = Json::object();
    shot["fees"] = contract.value("quote", Json::object());
    shot["security_held"] = contract.value("deposit_balance", Json("0.00"));
    shot["due_at"] = contract.value("due_at", Json());
    shot["lines"] = std::move(lines);
    return shot;
}

// Takes the "after" snapshot itself, so the agreement must already be fully changed, while the
// "before" snapshot must have been taken ahead of the first edit. It also raises amendment_count
// on the caller's copy, which is why save has to follow.
void HireAgreements::recordAmendment(Json &contract, const char *kind, const QString &reason, const Json &before)
{
    Json amendment = Json::object();
    const QString id = newId();
    amendment["id"] = s(id);
    amendment["contract"] = contract.at("id");
    amendment["kind"] = kind;
    amendment["at"] = s(hire_time::text(m_now));
    amendment["actor"] = s(actorName());
    amendment["reason"] = s(reason);
    amendment["before"] = before;
    amendment["after"] = snapshot(contract);
    amendment["revision"] = 1;
    m_records.insert(m_scope.business, QString::fromLatin1(Amendments), id, amendment);
    contract["amendment_count"] = contract.value("amendment_count", 0LL) + 1;
}

void HireAgreements::save(Json &contract)
{
    desk_rules::store(m_records, m_scope.business, Kind, contract);
}

// Books assets without touching their status: the reserved agreement alone holds the time, through
// checkAvailability. Every check comes before the single insert, so a refusal leaves nothing
// behind.
Json HireAgreements::reserve(const Json &body)
{
    const Json branch = desk_rules::requireRecord(m_records, m_scope.business, QStringLiteral("branches"), body, "branch");
    const QString branchId = textAt(branch, "id");
    if (!m_branchRuns(branchId, QStringLiteral("rentals")))
        refuse("branch", QStringLiteral("Rentals are not enabled in %1.").arg(json_value::stringAt(branch, "name")));
    const Json customer =
        desk_rules::requireRecord(m_records, m_scope.business, QStringLiteral("customers"), body, "customer");
    const qint64 start = requireTime(body, "starts_at");
    const qint64 due = requireTime(body, "due_at");
    // An equal time is refused too, as an empty span would never overlap another booking in the
    // usual way.
    if (due <= start)
        refuse("due_at", QStringLiteral("The return time must be after the start."));
    const Json &chosen = body.value("assets", Json());
    if (!chosen.is_array() || chosen.empty())
        refuse("assets", QStringLiteral("Choose at least one hire asset."));
    const Json charge = settings();
    // Checked up front because refreshFees would otherwise leave charge_line null, and the
    // finished hire could not be charged.
    if (textAt(charge, "service").isEmpty())
        desk_rules::refuseDetail(400, QStringLiteral("Configure the rental charge service before reserving assets."));

    Json lines = Json::array();
    QSet<QString> seen;
    for (const Json &entry : chosen) {
        const QString assetId = json_value::text(entry);
        const std::optional<Json> asset = m_records.find(m_scope.business, QString::fromLatin1(Assets), assetId);
        if (!asset)
            refuse("assets", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(assetId));
        const QString tag = json_value::stringAt(*asset, "tag");
        const QString status = json_value::stringAt(*asset, "status");
        // Needed besides checkAvailability, which sees only stored agreements and not the lines
        // being collected here.
        if (seen.contains(assetId))
            refuse("assets", QStringLiteral("%1 is chosen twice.").arg(tag));
        seen.insert(assetId);
        if (textAt(*asset, "branch") != branchId)
            refuse("assets", QStringLiteral("%1 is kept in another branch.").arg(tag));
        // A unit that is out now may still be booked for a later time; whether the times clash is
        // decided by checkAvailability below. Other statuses, such as maintenance, are refused.
        if (status != QLatin1String("available") && status != QLatin1String("on_hire"))
            refuse("assets", QStringLiteral("%1 cannot be hired while %2.").arg(tag, status));
        checkAvailability(assetId, tag, start, due, QString());
        lines.push_back(lineOf(*asset, start, due));
    }

    Json contract = Json::object();
    const QString id = textAt(body, "id");
    // The id comes from the client's body and is not generated, unlike the ids of the lines.
    contract["id"] = s(id);
    contract["reference"] = s(desk_rules::nextReference(m_records, m_scope.business, Kind, QStringLiteral("HIRE-")));
    contract["customer"] = customer.at("id");
    contract["customer_name"] = customer.value("name", Json(""));
    contract["branch"] = branch.at("id");
    contract["branch_name"] = branch.value("name", Json(""));
    contract["status"] = "reserved";
    contract["starts_at"] = s(hire_time::text(start));
    contract["due_at"] = s(hire_time::text(due));
    contract["notes"] = s(desk_rules::trimmedAt(body, "notes"));
    contract["lines"] = std::move(lines);
    // Starting values; refreshFees below replaces required_deposit, quote and charge_line. The
    // deposit balance stays at zero until deposit records money received.
    contract["required_deposit"] = "0.00";
    contract["deposit_balance"] = "0.00";
    contract["quote"] = Json::object();
    contract["charge_line"] = nullptr;
    contract["amendment_count"] = 0;
    contract["sale"] = nullptr;
    contract["created_at"] = s(hire_time::text(m_now));
    contract["created_by"] = s(actorName());
    // Set by hand because a new record is inserted without desk_rules::store; the first later save
    // makes it 2.
    contract["revision"] = 1;
    // Must come after the lines and the reference are set, as the charge line's description
    // contains the reference.
    refreshFees(contract);
    m_records.insert(m_scope.business, Kind, id, contract);
    return contract;
}

// Open to employees as well, unlike the other changes that go through openChange. Fees stay as
// booked, and the billed time still runs from the reserved start, not from the moment of the
// handover.
Json HireAgreements::handover(const QString &id, const Json &body)
{
    Json contract = openChange(id, body, {"reserved"}, QStringLiteral("handed over"), false);
    const QString note = custodyNote(body);
    // All units are checked before any is marked, so one unavailable unit stops the whole
    // handover. This is needed because a reservation may be made for a unit that is out, and that
    // unit may not have come back. An asset that cannot be found has an empty status and is
    // refused by the second check.
    for (const Json &line : contract.at("lines")) {
        const QString assetId = textAt(line, "asset");
        const Json asset = m_records.find(m_scope.business, QString::fromLatin1(Assets), assetId).value_or(Json::object());
        const QString status = json_value::stringAt(asset, "status");
        if (status == QLatin1String("on_hire"))
            desk_rules::refuseDetail(400, QStringLiteral("%1 is still out on another hire; an overdue item cannot be handed over twice.")
                                              .arg(json_value::stringAt(line, "tag")));
        if (status != QLatin1String("available"))
            desk_rules::refuseDetail(400, QStringLiteral("%1 is %2 and cannot be handed over.")
                                              .arg(json_value::stringAt(line, "tag"), status));
    }
    const Json before = snapshot(contract);
    for (const Json &line : contract.at("lines"))
        setAssetStatus(textAt(line, "asset"), "on_hire");
    contract["status"] = "checked_out";
    contract["handed_over_at"] = s(hire_time::text(m_now));
    recordAmendment(contract, "handover", note, before);
    save(contract);
    return contract;
}

// The assets need no release: reserving never changed their status, and checkAvailability skips
// cancelled agreements. Security already received stays in deposit_balance, where deposit can
// refund it.
Json HireAgreements::cancel(const QString &id, const Json &body)
{
    Json contract = openChange(id, body, {"reserved"}, QStringLiteral("cancelled"), true);
    const QString note = custodyNote(body);
    const Json before = snapshot(contract);
    contract["status"] = "cancelled";
    recordAmendment(contract, "cancellation", note, before);
    save(contract);
    return contract;
}

// Takes back one line per call; the agreement becomes returned only with its last line.
// billed_periods is left alone, so bringing a unit back early does not lower the hire fee.
Json HireAgreements::returnLine(const QString &id, const Json &body)
{
    Json contract = openChange(id, body, {"checked_out"}, QStringLiteral("returned"), true);
    const QString note = custodyNote(body);
    // The charge must be sent even when there is no damage; 0 is accepted, a missing field is not.
    const SaleAmount damage = desk_rules::money(body, "damage_charge", false);
    const bool maintenance = desk_rules::flag(body, "maintenance");
    const QString lineId = textAt(body, "line");
    const Json before = snapshot(contract);

    bool found = false;
    bool allBack = true;
    for (Json &line : contract.at("lines")) {
        if (textAt(line, "id") == lineId) {
            if (!isOpenLine(line))
                refuse("line", QStringLiteral("%1 was already returned.").arg(json_value::stringAt(line, "tag")));
            found = true;
            // Lateness runs from the agreement's due time to now, in the line's own late billing
            // period. With 2 late periods at 300.00 the late charge is 600.00.
            const qint64 latePeriods =
                hire_time::startedPeriods(timeOf(contract, "due_at"), m_now, line.value("late_billing_period", Json()));
            line["returned_at"] = s(hire_time::text(m_now));
            line["late_periods"] = latePeriods;
            line["late_charge"] = s((lateRateOf(line) * SaleAmount(latePeriods)).cents().fixed2());
            line["damage_charge"] = s(damage.fixed2());
            line["condition_note"] = s(note);
            setAssetStatus(textAt(line, "asset"), maintenance ? "maintenance" : "available");
        }
        // Evaluated after the matching line was updated, so the line returned just now counts as
        // back. With three lines and two returned earlier, returning the third makes this true.
        allBack = allBack && !isOpenLine(line);
    }
    // Only a matching line causes a write inside the loop, so nothing has been stored when this
    // refuses.
    if (!found)
        refuse("line", QStringLiteral("This line is not on the agreement."));
    if (allBack) {
        contract["status"] = "returned";
        contract["returned_at"] = s(hire_time::text(m_now));
    }
    // Brings the new late and damage charges into the quote and the charge line before the
    // amendment copies them.
    refreshFees(contract);
    recordAmendment(contract, "return", note, before);
    save(contract);
    return contract;
}

// Swaps the unit on one line and keeps the line's id, rates, periods and required deposit. The
// customer goes on paying the agreed price, so the fees are not recomputed.
Json HireAgreements::substitute(const QString &id, const Json &body)
{
    Json contract = openChange(id, body, {"reserved", "checked_out"}, QStringLiteral("changed"), true);
    const bool out = json_value::stringAt(contract, "status") == QLatin1String("checked_out");
    const QString condition = desk_rules::trimmedAt(body, "original_condition");
    const QString reason = desk_rules::trimmedAt(body, "reason");
    if (condition.isEmpty())
        refuse("original_condition", QString::fromLatin1(error_texts::blank));
    if (reason.isEmpty())
        refuse("reason", QString::fromLatin1(error_texts::blank));
    // Required in both states, but it takes effect only when the original unit is actually out.
    const bool maintenance = desk_rules::flag(body, "maintenance");
    const Json replacement =
        desk_rules::requireRecord(m_records, m_scope.business, QString::fromLatin1(Assets), body, "replacement");
    const QString replacementId = textAt(replacement, "id");
    const QString status = json_value::stringAt(replacement, "status");
    if (textAt(replacement, "branch") != textAt(contract, "branch"))
        refuse("replacement", QStringLiteral("The replacement must be in the agreement's branch."));
    // For an agreement that is only reserved, a replacement now out on hire may still be back in
    // time; checkAvailability settles that. Once the agreement is checked out, the unit is needed
    // at once and must be available.
    if (!(status == QLatin1String("available") || (!out && status == QLatin1String("on_hire"))))
        refuse("replacement", QStringLiteral("%1 is %2 and cannot replace this unit.")
                                  .arg(json_value::stringAt(replacement, "tag"), status));
    // Returned lines count too, so a unit that was on this agreement and came back cannot be used
    // again as a replacement.
    for (const Json &line : contract.at("lines")) {
        if (textAt(line, "asset") == replacementId)
            refuse("replacement", QStringLiteral("%1 is already on this agreement.").arg(json_value::stringAt(line, "tag")));
    }

    // The original unit's condition is kept only in the amendment's "before" part, because the
    // line goes on to describe the replacement.
    Json before = snapshot(contract);
    before["original_condition"] = s(condition);
    const QString lineId = textAt(body, "line");
    bool found = false;
    for (Json &line : contract.at("lines")) {
        if (textAt(line, "id") != lineId)
            continue;
        if (!isOpenLine(line))
            refuse("line", QStringLiteral("%1 was already returned.").arg(json_value::stringAt(line, "tag")));
        found = true;
        // A unit swapped while out is needed from now on; for a reservation it is needed from the
        // line's booked start.
        const qint64 start = out ? m_now : timeOf(line, "starts_at");
        checkAvailability(replacementId, json_value::stringAt(replacement, "tag"), start, timeOf(contract, "due_at"),
                          textAt(contract, "id"));
        // Has to happen before the line is overwritten, since line["asset"] still names the unit
        // coming back. For a reservation neither unit changes hands, so both statuses stay as they
        // are.
        if (out) {
            setAssetStatus(textAt(line, "asset"), maintenance ? "maintenance" : "available");
            setAssetStatus(replacementId, "on_hire");
        }
        line["asset"] = replacement.at("id");
        line["tag"] = replacement.value("tag", Json(""));
        line["description"] = replacement.value("name", Json(""));
    }
    if (!found)
        refuse("line", QStringLiteral("This line is not on the agreement."));
    recordAmendment(contract, "substitution", reason, before);
    save(contract);
    return contract;
}

// Moves the due time of a hire that is out and not yet overdue. The check against now matters
// because late charges are counted from due_at: a later due time would wipe out the lateness
// already run up.
Json HireAgreements::extend(const QString &id, const Json &body)
{
    Json contract = openChange(id, body, {"checked_out"}, QStringLiteral("extended"), true);
    const qint64 oldDue = timeOf(contract, "due_at");
    if (oldDue <= m_now)
        desk_rules::refuseDetail(400, QStringLiteral("This hire is overdue. An extension cannot erase accrued late time."));
    const QString reason = desk_rules::trimmedAt(body, "reason");
    if (reason.isEmpty())
        refuse("reason", QString::fromLatin1(error_texts::blank));
    const qint64 due = requireTime(body, "due_at");
    if (due <= oldDue)
        refuse("due_at", QStringLiteral("The new due time must be after the current one."));

    const Json before = snapshot(contract);
    for (Json &line : contract.at("lines")) {
        // Units already returned keep their billed periods, and they are not held any longer.
        if (!isOpenLine(line))
            continue;
        // Only the added stretch from the old to the new due time is checked, as this agreement
        // already holds the time before it.
        checkAvailability(textAt(line, "asset"), json_value::stringAt(line, "tag"), oldDue, due, textAt(contract, "id"));
        // Counted afresh from the line's start to the new due time and not added to the old count,
        // so a period that was begun before the old due time is not billed twice.
        const qint64 periods = hire_time::startedPeriods(timeOf(line, "starts_at"), due, line.value("billing_period", Json()));
        line["booked_days"] = periods;
        line["billed_periods"] = periods;
    }
    contract["due_at"] = s(hire_time::text(due));
    refreshFees(contract);
    recordAmendment(contract, "extension", reason, before);
    save(contract);
    return contract;
}

// Moves the whole span of a reservation, start and due. The rates on the lines stay as agreed;
// only the number of periods is counted again.
Json HireAgreements::reschedule(const QString &id, const Json &body)
{
    Json contract = openChange(id, body, {"reserved"}, QStringLiteral("rescheduled"), true);
    const QString reason = desk_rules::trimmedAt(body, "reason");
    if (reason.isEmpty())
        refuse("reason", QString::fromLatin1(error_texts::blank));
    const qint64 start = requireTime(body, "starts_at");
    const qint64 due = requireTime(body, "due_at");
    if (due <= start)
        refuse("due_at", QStringLiteral("The return time must be after the start."));

    const Json before = snapshot(contract);
    for (Json &line : contract.at("lines")) {
        // The whole new span is checked while this agreement is ignored, so it may overlap its own
        // old time, for example when 10:00 to 12:00 moves to 11:00 to 13:00.
        checkAvailability(textAt(line, "asset"), json_value::stringAt(line, "tag"), start, due, textAt(contract, "id"));
        const qint64 periods = hire_time::startedPeriods(start, due, line.value("billing_period", Json()));
        line["starts_at"] = s(hire_time::text(start));
        line["booked_days"] = periods;
        line["billed_periods"] = periods;
    }
    contract["starts_at"] = s(hire_time::text(start));
    contract["due_at"] = s(hire_time::text(due));
    refreshFees(contract);
    recordAmendment(contract, "rescheduling", reason, before);
    save(contract);
    return contract;
}

// Records security received or refunded and answers the movement, not the agreement. The new
// balance is worked out from the stored agreement, and the body's revision is not consulted. No
// amendment is written; the movement record is the trace of the change.
Json HireAgreements::deposit(const QString &id, const Json &body)
{
    Json contract = requireContract(id);
    const desk_rules::SecurityMovement movementBody = desk_rules::securityMovement(body);
    const QString &kind = movementBody.kind;
    const SaleAmount &amount = movementBody.amount;
    const SaleAmount balance = amountOf(contract.value("deposit_balance", Json("0")));
    // Security comes in only before the return and goes out only after it or after a cancellation.
    // Employees may receive it but not refund it. securityMovement lets just these two kinds
    // through, so the else branch is always a refund.
    if (kind == QLatin1String("received")) {
        requireStatus(contract, {"reserved", "checked_out"}, QStringLiteral("given more security"));
    } else {
        desk_rules::requireNotEmployee(m_scope);
        requireStatus(contract, {"returned", "closed", "cancelled"}, QStringLiteral("refunded before the return"));
        // Refunding exactly the held amount is allowed and brings the balance to zero.
        if (amount > balance)
            refuse("amount", QStringLiteral("A refund cannot exceed the security held (KES %1).").arg(balance.fixed2()));
    }
    desk_rules::requireMovementCustody(m_records, m_scope, movementBody, textAt(contract, "branch"),
                                       json_value::stringAt(contract, "branch_name"));

    Json movement = Json::object();
    // The client's id becomes the movement's id.
    const QString movementId = textAt(body, "id");
    movement["id"] = s(movementId);
    movement["contract"] = contract.at("id");
    movement["kind"] = s(kind);
    movement["amount"] = s(amount.fixed2());
    movement["method"] = s(movementBody.method);
    movement["reference"] = s(movementBody.reference);
    movement["shift"] = movementBody.shift;
    movement["sale"] = nullptr;
    movement["at"] = s(hire_time::text(m_now));
    movement["actor"] = s(actorName());
    movement["revision"] = 1;
    // With 2000.00 held, receiving 500.00 gives 2500.00 and refunding 500.00 gives 1500.00. The
    // result is written to both the movement and the agreement, so each movement shows the balance
    // it left behind.
    const SaleAmount held = kind == QLatin1String("received") ? balance + amount : balance - amount;
    movement["deposit_balance"] = s(held.fixed2());
    m_records.insert(m_scope.business, QString::fromLatin1(Deposits), movementId, movement);

    contract["deposit_balance"] = s(held.fixed2());
    save(contract);
    return movement;
}

// Closes a returned agreement against the sale that charges it. Payments with the method "deposit"
// use up security already held, so no new money moves for them and no shift is checked here.
void HireAgreements::settleSale(Json &sale)
{
    SaleAmount applied;
    for (const Json &payment : sale.value("payments", Json::array())) {
        if (json_value::stringAt(payment, "method") == QLatin1String("deposit"))
            applied += amountOf(payment.value("amount", Json()));
    }
    const QString id = textAt(sale, "rental_contract");
    // A sale that names no agreement is an ordinary one and passes untouched, unless it tries to
    // pay with security, which has no balance to come from.
    if (id.isEmpty()) {
        if (applied.sign() > 0)
            refuse("payments", QStringLiteral("A security deposit payment must name the hire agreement it settles."));
        return;
    }
    const std::optional<Json> found = m_records.find(m_scope.business, Kind, id);
    if (!found)
        refuse("rental_contract", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(id));
    Json contract = *found;
    // Only the returned status can be settled: before it the charges are not final, and a closed
    // agreement cannot be settled a second time.
    if (json_value::stringAt(contract, "status") != QLatin1String("returned"))
        refuse("rental_contract", QStringLiteral("%1 is %2, not awaiting settlement.")
                                      .arg(json_value::stringAt(contract, "reference"),
                                           json_value::stringAt(contract, "status")));
    const SaleAmount balance = amountOf(contract.value("deposit_balance", Json("0")));
    if (applied > balance)
        refuse("payments", QStringLiteral("Security applied (KES %1) is more than the security held (KES %2).")
                               .arg(applied.fixed2(), balance.fixed2()));
    // A sale paid wholly by other means writes no movement, but the agreement below is closed all
    // the same.
    if (applied.sign() > 0) {
        Json movement = Json::object();
        const QString movementId = newId();
        movement["id"] = s(movementId);
        movement["contract"] = contract.at("id");
        movement["kind"] = "applied";
        movement["amount"] = s(applied.fixed2());
        movement["method"] = "deposit";
        movement["reference"] = "";
        movement["shift"] = sale.value("shift", Json());
        movement["sale"] = sale.value("id", Json());
        movement["at"] = s(hire_time::text(m_now));
        movement["actor"] = s(actorName());
        movement["revision"] = 1;
        m_records.insert(m_scope.business, QString::fromLatin1(Deposits), movementId, movement);
    }
    // Unused security stays on the closed agreement. With 5000.00 held and 3200.00 applied,
    // 1800.00 remains; deposit can refund it, and isActive keeps the agreement listed as active
    // until then.
    contract["deposit_balance"] = s((balance - applied).fixed2());
    contract["status"] = "closed";
    contract["sale"] = sale.value("id", Json());
    contract["closed_at"] = s(hire_time::text(m_now));
    save(contract);
}
