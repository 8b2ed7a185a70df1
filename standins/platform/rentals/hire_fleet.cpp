/*
 * Carries the checks and writes behind a hire asset's life: entry into the fleet, rates, desk
 * states and moves between branches. Each change loads its records under the scope's business,
 * refuses on the first rule that fails, and writes after that. An asset's status ties the methods
 * together: a move starts only from "available", dispatch sets "in_transit", and complete is the
 * step here that ends it. The transfer record made by dispatch holds both ends of the move, and
 * complete reads the asset's new branch from it. The charge service stands apart, as one product
 * plus one settings record that names it.
 */
#include "platform/rentals/hire_fleet.h"

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"
#include "platform/rentals/hire_time.h"
#include "platform/sample_seed.h"

using desk_rules::refuse;
using desk_rules::s;
using desk_rules::textAt;

namespace {

const QString AssetKind = QString::fromLatin1(HireAgreements::Assets);
const QString TransferKind = QString::fromLatin1(HireFleet::Transfers);

// Absent and null both pass, because periodOr later turns them into "day". Anything else must be a
// key that hire_time knows, so "week" passes and "month" is refused.
void checkPeriod(const Json &body, const char *field)
{
    const auto found = body.find(field);
    if (found != body.end() && !found->is_null() && !hire_time::isPeriod(*found))
        refuse(field, QStringLiteral("\"%1\" is not a valid choice.").arg(json_value::text(*found)));
}

// Does no checking of its own: an unknown key would be returned as it is, so checkPeriod has to
// run first.
Json periodOr(const Json &body, const char *field)
{
    const Json &value = body.value(field, Json());
    return value.is_null() ? Json("day") : value;
}

}  // namespace

// The time is handed in once, so each stamp written through this object carries the same instant.
// The record store is held by reference and must outlive the object.
HireFleet::HireFleet(RecordStore &records, RequestScope scope, qint64 nowMicros,
                     HireAgreements::BranchRuns branchRuns)
    : m_records(records), m_scope(std::move(scope)), m_now(nowMicros), m_branchRuns(std::move(branchRuns))
{
}

QString HireFleet::actorName() const
{
    return json_value::stringAt(m_scope.actor, "username");
}

Json HireFleet::requireAsset(const QString &id) const
{
    const std::optional<Json> asset = m_records.find(m_scope.business, AssetKind, id);
    if (!asset)
        throw HttpError::notFound();
    return *asset;
}

// The parsed amounts are dropped here; the callers parse them again with the same arguments when
// they fill the record. A new rate field needs a line in both places.
void HireFleet::checkRates(const Json &body) const
{
    desk_rules::money(body, "daily_rate", false);
    desk_rules::money(body, "late_daily_rate", false);
    desk_rules::money(body, "required_deposit", false);
    checkPeriod(body, "billing_period");
    checkPeriod(body, "late_billing_period");
}

// Needs asset["branch"] to be set already, since the unit has to belong to that branch. The unit
// and the stock row are stored here, but the asset is only changed in memory and the caller must
// write it. A missing unit, one of another branch and one that is not available all get the same
// refusal.
void HireFleet::takeSerialOutOfStock(Json &asset, const QString &serialId)
{
    const QString kind = QStringLiteral("serial_units");
    std::optional<Json> unit = m_records.find(m_scope.business, kind, serialId);
    if (!unit || textAt(*unit, "branch") != textAt(asset, "branch")
        || json_value::stringAt(*unit, "status") != QLatin1String("available"))
        refuse("stock_serial", QStringLiteral("Choose an available serial unit of the fleet branch."));
    (*unit)["status"] = "rental_fleet";
    // Once stored as "rental_fleet" the unit no longer passes the "available" test above, so a
    // second asset cannot claim it.
    desk_rules::store(m_records, m_scope.business, kind, *unit);
    const QList<Json> rows = m_records.list(m_scope.business, QStringLiteral("stock"),
                                            {{QStringLiteral("branch"), textAt(asset, "branch")},
                                             {QStringLiteral("product"), textAt(*unit, "product")}},
                                            0, 1);
    // Without a stock row for this branch and product there is no count to lower, and the unit
    // still joins the fleet. With a row, a quantity of 5 becomes 4.
    if (!rows.isEmpty()) {
        Json stock = rows.first();
        const SaleAmount held = SaleAmount::from(stock.value("quantity", Json("0"))).value_or(SaleAmount());
        stock["quantity"] = s((held - SaleAmount(1)).text());
        desk_rules::store(m_records, m_scope.business, QStringLiteral("stock"), stock);
    }
    // These replace the nulls that registerAsset puts in for an asset without a serial unit.
    asset["stock_serial"] = unit->at("id");
    asset["serial"] = unit->value("serial", Json(""));
}

Json HireFleet::registerAsset(const Json &body)
{
    desk_rules::requireAdministrator(m_scope);
    const Json branch = desk_rules::requireRecord(m_records, m_scope.business, QStringLiteral("branches"), body, "branch");
    if (!m_branchRuns(textAt(branch, "id"), QStringLiteral("rentals")))
        refuse("branch", QStringLiteral("Rentals are not enabled in %1.").arg(json_value::stringAt(branch, "name")));
    const QString tag = desk_rules::trimmedAt(body, "tag");
    const QString name = desk_rules::trimmedAt(body, "name");
    if (tag.isEmpty())
        refuse("tag", QString::fromLatin1(error_texts::blank));
    if (name.isEmpty())
        refuse("name", QString::fromLatin1(error_texts::blank));
    // Tags are unique across the whole business, whatever the branch or status, so a retired asset
    // still occupies its tag. Case is ignored: with "GEN-01" on file, "gen-01" is refused.
    for (const Json &other : m_records.list(m_scope.business, AssetKind, {}, 0, -1)) {
        if (json_value::stringAt(other, "tag").compare(tag, Qt::CaseInsensitive) == 0)
            refuse("tag", QStringLiteral("An asset with the tag %1 already exists.").arg(tag));
    }
    // Has to come before takeSerialOutOfStock, which writes to the unit and to stock, so that a
    // bad rate or period is refused while nothing has changed.
    checkRates(body);

    Json asset = Json::object();
    const QString id = textAt(body, "id");
    asset["id"] = s(id);
    asset["tag"] = s(tag);
    asset["name"] = s(name);
    asset["description"] = s(desk_rules::trimmedAt(body, "description"));
    // Set before the serial unit is taken, because the unit's branch is compared with this value.
    asset["branch"] = branch.at("id");
    asset["branch_name"] = branch.value("name", Json(""));
    asset["status"] = "available";
    asset["daily_rate"] = s(desk_rules::money(body, "daily_rate", false).fixed2());
    asset["late_daily_rate"] = s(desk_rules::money(body, "late_daily_rate", false).fixed2());
    asset["billing_period"] = periodOr(body, "billing_period");
    asset["late_billing_period"] = periodOr(body, "late_billing_period");
    asset["required_deposit"] = s(desk_rules::money(body, "required_deposit", false).fixed2());
    asset["stock_serial"] = nullptr;
    asset["serial"] = nullptr;
    // The serial unit is optional; when the field is empty the asset is registered with both
    // serial fields left null and goods stock untouched.
    const QString serial = textAt(body, "stock_serial");
    if (!serial.isEmpty())
        takeSerialOutOfStock(asset, serial);
    asset["created_at"] = s(hire_time::text(m_now));
    asset["revision"] = 1;
    m_records.insert(m_scope.business, AssetKind, id, asset);
    return asset;
}

// Replaces the whole set of rates and is not a patch: a billing period left out of the body goes
// back to "day", even if the asset had "week". Agreements already made keep the rates on their own
// lines.
Json HireFleet::updateRates(const QString &id, const Json &body)
{
    desk_rules::requireAdministrator(m_scope);
    Json asset = requireAsset(id);
    checkRates(body);
    desk_rules::checkRevision(body, asset);
    // Removes these two keys where an asset has them, leaving daily_rate and late_daily_rate as
    // its hire amounts.
    asset.erase("rate");
    asset.erase("late_rate");
    asset["daily_rate"] = s(desk_rules::money(body, "daily_rate", false).fixed2());
    asset["late_daily_rate"] = s(desk_rules::money(body, "late_daily_rate", false).fixed2());
    asset["required_deposit"] = s(desk_rules::money(body, "required_deposit", false).fixed2());
    asset["billing_period"] = periodOr(body, "billing_period");
    asset["late_billing_period"] = periodOr(body, "late_billing_period");
    desk_rules::store(m_records, m_scope.business, AssetKind, asset);
    return asset;
}

Json HireFleet::changeState(const QString &id, const Json &body)
{
    desk_rules::requireNotEmployee(m_scope);
    Json asset = requireAsset(id);
    desk_rules::checkRevision(body, asset);
    const QString from = json_value::stringAt(asset, "status");
    const QString to = json_value::stringAt(body, "status");
    // The desk may move an asset between "available" and "maintenance", and retire it from either.
    // "retired" has no way out here, and "in_transit" is left to complete. Setting the status an
    // asset already has is refused too, as no pair matches.
    const bool allowed = (from == QLatin1String("available") && to == QLatin1String("maintenance"))
                         || (from == QLatin1String("maintenance") && to == QLatin1String("available"))
                         || ((from == QLatin1String("available") || from == QLatin1String("maintenance"))
                             && to == QLatin1String("retired"));
    if (!allowed)
        refuse("status", QStringLiteral("An asset that is %1 cannot be set to %2.").arg(from, to));
    asset["status"] = s(to);
    // Overwritten on each change, so the asset holds only the note of its latest one.
    asset["status_note"] = s(desk_rules::trimmedAt(body, "note"));
    desk_rules::store(m_records, m_scope.business, AssetKind, asset);
    return asset;
}

Json HireFleet::configureChargeService(const Json &body)
{
    desk_rules::requireAdministrator(m_scope);
    const SaleAmount rate = desk_rules::money(body, "tax_rate", false);
    // Exactly 100 is accepted; only a higher rate is refused.
    if (rate > SaleAmount(100))
        refuse("tax_rate", QStringLiteral("Ensure this value is less than or equal to 100."));
    const bool inclusive = desk_rules::flag(body, "tax_inclusive");
    // Only the JSON value true passes; a missing field or the text "true" is refused.
    if (body.value("create_service", Json()) != Json(true))
        refuse("create_service", QStringLiteral("The charge service is always made or reused here."));

    const QString settingsKind = QString::fromLatin1(HireAgreements::Settings);
    const QString settingsId = QString::fromLatin1(HireAgreements::SettingsId);
    std::optional<Json> settings = m_records.find(m_scope.business, settingsKind, settingsId);
    QString serviceId = settings ? textAt(*settings, "service") : QString();
    // The settings may be missing, or may name a product that can no longer be found. Both cases
    // lead to a new product below, and the settings are then pointed at it.
    std::optional<Json> service = serviceId.isEmpty() ? std::nullopt
                                                      : m_records.find(m_scope.business, QStringLiteral("products"), serviceId);
    if (!service) {
        serviceId = SampleSeed::idFor(m_scope.business + QStringLiteral("/rental-charge-service"));
        Json product = Json::object();
        product["id"] = s(serviceId);
        product["name"] = ChargeServiceName;
        product["display_name"] = ChargeServiceName;
        product["sku"] = "RENTAL-CHARGES";
        product["barcode"] = nullptr;
        product["category"] = "Rentals";
        product["item_kind"] = "service";
        product["unit"] = "service";
        // The product carries no price of its own, because the fee differs by agreement; a zero
        // minimum and the bargainable flag leave the amount open at sale.
        product["selling_price"] = "0.00";
        product["minimum_price"] = "0.00";
        product["bargainable"] = true;
        product["tax_rate"] = s(rate.fixed2());
        product["tax_inclusive"] = inclusive;
        product["sale_units"] = Json::array();
        product["serial_tracking"] = false;
        product["commission_staff_enabled"] = false;
        product["archived"] = false;
        product["revision"] = 1;
        m_records.insert(m_scope.business, QStringLiteral("products"), serviceId, product);
    } else {
        (*service)["tax_rate"] = s(rate.fixed2());
        (*service)["tax_inclusive"] = inclusive;
        // Reuse touches only the two tax fields; everything else on the product stays as it was.
        // They are kept equal to the settings written below, from which agreements work out their
        // tax.
        desk_rules::store(m_records, m_scope.business, QStringLiteral("products"), *service);
    }

    // Built from nothing, so any key not set here is lost when the old settings are replaced.
    Json next = Json::object();
    next["id"] = s(settingsId);
    next["service"] = s(serviceId);
    next["service_name"] = ChargeServiceName;
    next["tax_rate"] = s(rate.fixed2());
    next["tax_inclusive"] = inclusive;
    // Counted by hand because the record is written whole: revision 3 becomes 4, and first
    // settings start at 1.
    next["revision"] = settings ? settings->value("revision", 0LL) + 1 : 1;
    if (settings)
        m_records.replace(m_scope.business, settingsKind, settingsId, next);
    else
        m_records.insert(m_scope.business, settingsKind, settingsId, next);
    return next;
}

// The list does not know which asset is to be moved, so it includes that asset's own branch;
// dispatch refuses that choice.
QList<Json> HireFleet::destinations() const
{
    QList<Json> branches;
    for (const Json &branch : m_records.list(m_scope.business, QStringLiteral("branches"), {}, 0, -1)) {
        if (!m_branchRuns(textAt(branch, "id"), QStringLiteral("rentals")))
            continue;
        Json entry = Json::object();
        entry["id"] = branch.at("id");
        entry["name"] = branch.value("name", Json(""));
        branches.append(std::move(entry));
    }
    return branches;
}

Json HireFleet::dispatch(const Json &body)
{
    desk_rules::requireNotEmployee(m_scope);
    Json asset = desk_rules::requireRecord(m_records, m_scope.business, AssetKind, body, "asset");
    const Json destination =
        desk_rules::requireRecord(m_records, m_scope.business, QStringLiteral("branches"), body, "destination");
    desk_rules::checkRevision(body, asset);
    const QString note = desk_rules::trimmedAt(body, "note");
    if (note.isEmpty())
        refuse("note", QString::fromLatin1(error_texts::blank));
    if (textAt(destination, "id") == textAt(asset, "branch"))
        refuse("destination", QStringLiteral("Choose another branch than the asset's own."));
    if (!m_branchRuns(textAt(destination, "id"), QStringLiteral("rentals")))
        refuse("destination", QStringLiteral("Rentals are not enabled in %1.").arg(json_value::stringAt(destination, "name")));
    if (json_value::stringAt(asset, "status") != QLatin1String("available"))
        desk_rules::refuseDetail(400, QStringLiteral("%1 is %2; only an available asset can be dispatched.")
                                          .arg(json_value::stringAt(asset, "tag"), json_value::stringAt(asset, "status")));
    // An asset can be "available" and still be promised to a customer, so the status test above is
    // not enough. Dates are not compared: a reservation for next month blocks the move just like
    // one for today. Agreements in other statuses are skipped.
    for (const Json &contract : m_records.list(m_scope.business, QString::fromLatin1(HireAgreements::Contracts), {}, 0, -1)) {
        if (json_value::stringAt(contract, "status") != QLatin1String("reserved"))
            continue;
        for (const Json &line : contract.value("lines", Json::array())) {
            if (textAt(line, "asset") == textAt(asset, "id"))
                desk_rules::refuseDetail(400, QStringLiteral("%1 is booked on %2; move that booking first.")
                                                  .arg(json_value::stringAt(asset, "tag"),
                                                       json_value::stringAt(contract, "reference")));
        }
    }

    Json transfer = Json::object();
    const QString id = textAt(body, "id");
    transfer["id"] = s(id);
    transfer["reference"] = s(desk_rules::nextReference(m_records, m_scope.business, TransferKind, QStringLiteral("FT-")));
    transfer["asset"] = asset.at("id");
    transfer["tag"] = asset.value("tag", Json(""));
    transfer["description"] = asset.value("name", Json(""));
    // Both ends are copied with their names, so the transfer can be completed either way without
    // looking up the branches again.
    transfer["source"] = asset.at("branch");
    transfer["source_name"] = asset.value("branch_name", Json(""));
    transfer["destination"] = destination.at("id");
    transfer["destination_name"] = destination.value("name", Json(""));
    transfer["status"] = "dispatched";
    transfer["dispatched_at"] = s(hire_time::text(m_now));
    transfer["dispatched_by"] = s(actorName());
    transfer["dispatch_note"] = s(note);
    transfer["completed_at"] = nullptr;
    transfer["completed_by"] = nullptr;
    transfer["completion_note"] = nullptr;
    transfer["maintenance"] = false;
    transfer["revision"] = 1;
    m_records.insert(m_scope.business, TransferKind, id, transfer);

    // The asset's branch stays the source while it travels. This status stops a second dispatch
    // and any desk change until complete runs.
    asset["status"] = "in_transit";
    desk_rules::store(m_records, m_scope.business, AssetKind, asset);
    return transfer;
}

// Both outcomes share the same checks and differ only in which end of the transfer the asset lands
// at.
Json HireFleet::complete(const QString &id, const Json &body, bool receive)
{
    desk_rules::requireNotEmployee(m_scope);
    std::optional<Json> found = m_records.find(m_scope.business, TransferKind, id);
    if (!found)
        throw HttpError::notFound();
    Json transfer = *found;
    desk_rules::checkRevision(body, transfer);
    if (body.value("physical_receipt_confirmed", Json()) != Json(true))
        refuse("physical_receipt_confirmed", QStringLiteral("Confirm that the exact asset is physically here."));
    const bool maintenance = desk_rules::flag(body, "maintenance");
    const QString note = desk_rules::trimmedAt(body, "note");
    if (note.isEmpty())
        refuse("note", QString::fromLatin1(error_texts::blank));
    // Lets a transfer be completed once: either outcome replaces "dispatched", so a later receipt
    // or call-back is refused and cannot move the asset again.
    if (json_value::stringAt(transfer, "status") != QLatin1String("dispatched"))
        desk_rules::refuseDetail(400, QStringLiteral("This transfer was already confirmed."));
    // Only the end where the asset lands is tested. It is asked again here because a branch's
    // modules may have changed since the dispatch.
    const QString branch = textAt(transfer, receive ? "destination" : "source");
    if (!m_branchRuns(branch, QStringLiteral("rentals")))
        desk_rules::refuseDetail(400, QStringLiteral("Rentals are not enabled at this end of the transfer."));

    transfer["status"] = receive ? "received" : "returned_to_source";
    transfer["completed_at"] = s(hire_time::text(m_now));
    transfer["completed_by"] = s(actorName());
    transfer["completion_note"] = s(note);
    transfer["maintenance"] = maintenance;
    desk_rules::store(m_records, m_scope.business, TransferKind, transfer);

    // If the asset record is not found, the transfer is still closed and nothing else is written.
    // A call-back writes the source branch again, which the asset already had, and frees it from
    // "in_transit".
    if (std::optional<Json> asset = m_records.find(m_scope.business, AssetKind, textAt(transfer, "asset"))) {
        (*asset)["branch"] = transfer.at(receive ? "destination" : "source");
        (*asset)["branch_name"] = transfer.at(receive ? "destination_name" : "source_name");
        (*asset)["status"] = maintenance ? "maintenance" : "available";
        desk_rules::store(m_records, m_scope.business, AssetKind, *asset);
    }
    return transfer;
}
