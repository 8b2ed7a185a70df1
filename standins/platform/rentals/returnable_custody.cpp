/*
 * Moves returnable containers between a pool's counts and customers' loans, together with the
 * refundable security held against them. A change checks the stored records it depends on, writes
 * the updated copy and then adds a movement naming the actor and time. Reserving copies the pool's
 * rate but takes no stock; issuing takes it once enough security is held; taking containers back
 * restores stock and releases security, which a refund then pays out. Issuing and taking back
 * write pool and loan separately, so they rely on the caller's transaction to keep the two in
 * step.
 */
#include "platform/rentals/returnable_custody.h"

#include <QUuid>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"
#include "platform/rentals/hire_time.h"

using desk_rules::refuse;
using desk_rules::s;
using desk_rules::textAt;

namespace {

const QString PoolKind = QString::fromLatin1(ReturnableCustody::Pools);
const QString LoanKind = QString::fromLatin1(ReturnableCustody::Loans);

// An absent or unreadable amount becomes a default-constructed one instead of a refusal, so this
// suits stored fields; amounts from a request body go through desk_rules::money or
// securityMovement.
SaleAmount amountOf(const Json &value)
{
    return SaleAmount::from(value).value_or(SaleAmount());
}

// The 0LL default makes the read 64-bit and lets a record without the field count as 0.
qint64 countOf(const Json &record, const char *key)
{
    return record.value(key, 0LL);
}

QString requireReason(const Json &body)
{
    const QString reason = desk_rules::trimmedAt(body, "reason");
    if (reason.isEmpty())
        refuse("reason", QString::fromLatin1(error_texts::blank));
    return reason;
}

// The action is a past participle completing the sentence: issuing a loan already returned answers
// "A returned loan cannot be issued."
void requireLoanStatus(const Json &loan, const char *status, const QString &action)
{
    if (json_value::stringAt(loan, "status") != QLatin1String(status))
        desk_rules::refuseDetail(400, QStringLiteral("A %1 loan cannot be %2.").arg(json_value::stringAt(loan, "status"), action));
}

}  // namespace

// Keeps a reference to the record store, which must outlive this object. The one time given here
// stamps whatever the object writes, and branchRuns is asked only when a pool is created.
ReturnableCustody::ReturnableCustody(RecordStore &records, RequestScope scope, qint64 nowMicros,
                                     HireAgreements::BranchRuns branchRuns)
    : m_records(records), m_scope(std::move(scope)), m_now(nowMicros), m_branchRuns(std::move(branchRuns))
{
}

QString ReturnableCustody::actorName() const
{
    return json_value::stringAt(m_scope.actor, "username");
}

bool ReturnableCustody::matches(const Json &loan, const QString &search)
{
    if (search.isEmpty())
        return true;
    for (const char *key : {"customer_name", "reference", "name"}) {
        if (json_value::stringAt(loan, key).contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The lookup is confined to the scope's business, so another business's loan id answers not found
// just as an unknown id does.
Json ReturnableCustody::requireLoan(const QString &id) const
{
    const std::optional<Json> loan = m_records.find(m_scope.business, LoanKind, id);
    if (!loan)
        throw HttpError::notFound();
    return *loan;
}

Json ReturnableCustody::requirePool(const QString &id) const
{
    const std::optional<Json> pool = m_records.find(m_scope.business, PoolKind, id);
    if (!pool)
        throw HttpError::notFound();
    return *pool;
}

// Every change of custody or security leaves an audit line.
void ReturnableCustody::record(const Json &subject, const QString &kind, const QString &note, const Json &extra)
{
    // The generated id serves both as the store key and as the movement's own "id", so the two
    // must stay equal.
    Json movement = Json::object();
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    movement["id"] = s(id);
    movement["subject"] = subject.at("id");
    movement["kind"] = s(kind);
    // Extra fields are copied over those set above, so a caller must not pass an "id" of its own.
    // Note, time, actor and revision are set afterwards and win over extra fields of the same
    // name.
    for (const auto &[key, value] : extra.items())
        movement[key] = value;
    movement["note"] = s(note);
    movement["at"] = s(hire_time::text(m_now));
    movement["actor"] = s(actorName());
    movement["revision"] = 1;
    m_records.insert(m_scope.business, QString::fromLatin1(Movements), id, movement);
}

// Outstanding is derived here on each save, so callers change only the issued and returned counts:
// 5 issued and 2 returned stores 3. A loan not yet issued stores 0.
void ReturnableCustody::saveLoan(Json &loan)
{
    loan["outstanding"] = countOf(loan, "issued_quantity") - countOf(loan, "returned_quantity");
    desk_rules::store(m_records, m_scope.business, LoanKind, loan);
}

Json ReturnableCustody::createPool(const Json &body)
{
    desk_rules::requireNotEmployee(m_scope);
    const Json branch = desk_rules::requireRecord(m_records, m_scope.business, QStringLiteral("branches"), body, "branch");
    // The check is per branch: a business may run returnables in one branch and be refused a pool
    // in another.
    if (!m_branchRuns(textAt(branch, "id"), QStringLiteral("returnables")))
        refuse("branch", QStringLiteral("Returnable containers are not enabled in %1.").arg(json_value::stringAt(branch, "name")));
    const QString name = desk_rules::trimmedAt(body, "name");
    if (name.isEmpty())
        refuse("name", QString::fromLatin1(error_texts::blank));
    const qint64 opening = desk_rules::wholeNumber(body, "opening_quantity", 0);
    const SaleAmount rate = desk_rules::money(body, "deposit_per_unit", false);

    Json pool = Json::object();
    const QString id = textAt(body, "id");
    pool["id"] = s(id);
    pool["name"] = s(name);
    pool["branch"] = branch.at("id");
    pool["branch_name"] = branch.value("name", Json(""));
    // The opening quantity goes wholly to available. From then on containers move between
    // available, quarantine and issued, and only "add" and "remove" change the sum on purpose.
    pool["available"] = opening;
    pool["quarantine"] = 0;
    pool["issued"] = 0;
    pool["deposit_per_unit"] = s(rate.fixed2());
    pool["active"] = true;
    pool["revision"] = 1;
    m_records.insert(m_scope.business, PoolKind, id, pool);
    record(pool, QStringLiteral("opening"), QString(), Json{{"quantity", opening}});
    return pool;
}

// Corrects a pool by one named action, with a reason required even for a rate change or a switch
// of "active". The issued count is left alone, since it belongs to the loans.
Json ReturnableCustody::adjustPool(const QString &id, const Json &body)
{
    desk_rules::requireNotEmployee(m_scope);
    Json pool = requirePool(id);
    desk_rules::checkRevision(body, pool);
    const QString action = json_value::stringAt(body, "action");
    const qint64 quantity = desk_rules::wholeNumber(body, "quantity", 0);
    const QString reason = requireReason(body);
    const qint64 available = countOf(pool, "available");
    const qint64 quarantine = countOf(pool, "quarantine");
    // Only these four actions move containers and need at least 1. The others accept a quantity of
    // 0 and are recorded with 0, whatever was sent.
    const bool moves = action == QLatin1String("add") || action == QLatin1String("remove")
                       || action == QLatin1String("quarantine") || action == QLatin1String("release");
    if (moves && quantity < 1)
        refuse("quantity", QStringLiteral("Ensure this value is greater than or equal to 1."));
    if (action == QLatin1String("add")) {
        pool["available"] = available + quantity;
    } else if (action == QLatin1String("remove") || action == QLatin1String("quarantine")) {
        // Both actions take from available, but only "quarantine" keeps the containers in the
        // pool. With 40 available and 3 in quarantine, quarantining 5 gives 35 and 8, while
        // removing 5 gives 35 and 3.
        if (quantity > available)
            refuse("quantity", QStringLiteral("Only %1 containers are available.").arg(available));
        pool["available"] = available - quantity;
        if (action == QLatin1String("quarantine"))
            pool["quarantine"] = quarantine + quantity;
    } else if (action == QLatin1String("release")) {
        if (quantity > quarantine)
            refuse("quantity", QStringLiteral("Only %1 containers are in quarantine.").arg(quarantine));
        pool["quarantine"] = quarantine - quantity;
        pool["available"] = available + quantity;
    } else if (action == QLatin1String("rate")) {
        // Affects later reservations only, because each loan carries its own copy of the rate.
        pool["deposit_per_unit"] = s(desk_rules::money(body, "deposit_per_unit", false).fixed2());
    } else if (action == QLatin1String("deactivate") || action == QLatin1String("activate")) {
        pool["active"] = action == QLatin1String("activate");
    } else {
        // An unknown action stops here, before the pool is stored or a movement written.
        refuse("action", QStringLiteral("\"%1\" is not a valid choice.").arg(action));
    }
    desk_rules::store(m_records, m_scope.business, PoolKind, pool);
    record(pool, action, reason, Json{{"quantity", moves ? quantity : 0}});
    return pool;
}

// Makes a loan without touching the pool's counts. Two reservations of 30 against 40 available are
// therefore both accepted, and issue() checks the stock again when containers leave.
Json ReturnableCustody::reserve(const Json &body)
{
    const Json pool = desk_rules::requireRecord(m_records, m_scope.business, PoolKind, body, "pool");
    const Json customer =
        desk_rules::requireRecord(m_records, m_scope.business, QStringLiteral("customers"), body, "customer");
    const qint64 quantity = desk_rules::wholeNumber(body, "quantity", 1);
    // A pool without the field counts as active. Closing a pool stops new reservations only; loans
    // already made can still be issued and taken back.
    if (pool.value("active", Json(true)) != Json(true))
        refuse("pool", QStringLiteral("%1 is not open for new reservations.").arg(json_value::stringAt(pool, "name")));
    if (quantity > countOf(pool, "available"))
        refuse("quantity", QStringLiteral("Only %1 containers are available.").arg(countOf(pool, "available")));
    const SaleAmount rate = amountOf(pool.value("deposit_per_unit", Json("0")));

    Json loan = Json::object();
    const QString id = textAt(body, "id");
    loan["id"] = s(id);
    loan["reference"] = s(desk_rules::nextReference(m_records, m_scope.business, LoanKind, QStringLiteral("RC-")));
    loan["pool"] = pool.at("id");
    loan["name"] = pool.value("name", Json(""));
    loan["customer"] = customer.at("id");
    loan["customer_name"] = customer.value("name", Json(""));
    loan["branch"] = pool.at("branch");
    loan["branch_name"] = pool.value("branch_name", Json(""));
    loan["status"] = "reserved";
    loan["quantity"] = quantity;
    loan["issued_quantity"] = 0;
    loan["returned_quantity"] = 0;
    loan["outstanding"] = 0;
    loan["deposit_per_unit"] = s(rate.fixed2());
    // Fixed at reservation from the agreed quantity: 5 containers at 200.00 require 1000.00.
    loan["required"] = s((rate * SaleAmount(quantity)).fixed2());
    loan["held"] = "0.00";
    loan["refundable"] = "0.00";
    loan["created_at"] = s(hire_time::text(m_now));
    loan["revision"] = 1;
    m_records.insert(m_scope.business, LoanKind, id, loan);
    record(loan, QStringLiteral("reserved"), QString(), Json{{"quantity", quantity}});
    return loan;
}

Json ReturnableCustody::issue(const QString &id, const Json &body)
{
    Json loan = requireLoan(id);
    desk_rules::checkRevision(body, loan);
    requireLoanStatus(loan, "reserved", QStringLiteral("issued"));
    const QString reason = desk_rules::trimmedAt(body, "reason");
    const SaleAmount required = amountOf(loan.value("required", Json("0")));
    const SaleAmount held = amountOf(loan.value("held", Json("0")));
    // Holding exactly the required sum is enough, and a loan from a pool with a zero rate can be
    // issued with nothing held.
    if (held < required)
        desk_rules::refuseDetail(400, QStringLiteral("Receive the agreed security of KES %1 before issuing (KES %2 held).")
                                          .arg(required.fixed2(), held.fixed2()));
    Json pool = requirePool(textAt(loan, "pool"));
    const qint64 quantity = countOf(loan, "quantity");
    // Needed because reserving sets no stock aside: after one loan of 30 leaves a pool of 40, a
    // second loan of 30 is refused with 10 available.
    if (quantity > countOf(pool, "available"))
        desk_rules::refuseDetail(400, QStringLiteral("Only %1 containers are available.").arg(countOf(pool, "available")));
    pool["available"] = countOf(pool, "available") - quantity;
    pool["issued"] = countOf(pool, "issued") + quantity;
    desk_rules::store(m_records, m_scope.business, PoolKind, pool);
    loan["status"] = "issued";
    loan["issued_quantity"] = quantity;
    loan["issued_at"] = s(hire_time::text(m_now));
    saveLoan(loan);
    record(loan, QStringLiteral("issued"), reason, Json{{"quantity", quantity}});
    return loan;
}

// Takes back some or all of the outstanding containers. The loan stays "issued" after a partial
// return, so this can be called again until none is outstanding.
Json ReturnableCustody::receiveBack(const QString &id, const Json &body)
{
    Json loan = requireLoan(id);
    desk_rules::checkRevision(body, loan);
    requireLoanStatus(loan, "issued", QStringLiteral("taken back"));
    const qint64 quantity = desk_rules::wholeNumber(body, "quantity", 1);
    const bool quarantine = desk_rules::flag(body, "quarantine");
    const QString reason = desk_rules::trimmedAt(body, "reason");
    const qint64 outstanding = countOf(loan, "outstanding");
    if (quantity > outstanding)
        refuse("quantity", QStringLiteral("Only %1 containers are outstanding.").arg(outstanding));

    Json pool = requirePool(textAt(loan, "pool"));
    // Containers set apart for quarantine do not become available until adjustPool releases them.
    // The loan is credited the same either way.
    pool[quarantine ? "quarantine" : "available"] = countOf(pool, quarantine ? "quarantine" : "available") + quantity;
    // The issued count stops at 0 instead of going negative.
    pool["issued"] = qMax<qint64>(0, countOf(pool, "issued") - quantity);
    desk_rules::store(m_records, m_scope.business, PoolKind, pool);

    const SaleAmount held = amountOf(loan.value("held", Json("0")));
    const SaleAmount refundable = amountOf(loan.value("refundable", Json("0")));
    // Adds the returned containers' security to what is already released but not yet refunded.
    // With 5 containers at 200.00 and 1000.00 held, returning 2 releases 400.00; once that is
    // refunded, 600.00 is held and returning the other 3 releases 600.00. The cap keeps refundable
    // from exceeding held, which deposit() relies on.
    SaleAmount released = refundable + amountOf(loan.value("deposit_per_unit", Json("0"))) * SaleAmount(quantity);
    if (released > held)
        released = held;
    loan["returned_quantity"] = countOf(loan, "returned_quantity") + quantity;
    loan["refundable"] = s(released.fixed2());
    // Compares with the outstanding count read before this return, so equality means nothing is
    // left with the customer.
    if (quantity == outstanding)
        loan["status"] = "returned";
    saveLoan(loan);
    record(loan, QStringLiteral("returned"), reason, Json{{"quantity", quantity}, {"quarantine", quarantine}});
    return loan;
}

Json ReturnableCustody::cancel(const QString &id, const Json &body)
{
    desk_rules::requireNotEmployee(m_scope);
    Json loan = requireLoan(id);
    desk_rules::checkRevision(body, loan);
    requireLoanStatus(loan, "reserved", QStringLiteral("cancelled"));
    // With security held the loan waits as "cancelled" until deposit() refunds it down to zero;
    // with none there is nothing to settle and it closes at once. The movement says "cancelled" in
    // both cases.
    loan["status"] = amountOf(loan.value("held", Json("0"))).sign() > 0 ? "cancelled" : "closed";
    // No container left the pool, so the whole held sum is released and no count needs restoring.
    loan["refundable"] = loan.value("held", Json("0.00"));
    saveLoan(loan);
    record(loan, QStringLiteral("cancelled"), desk_rules::trimmedAt(body, "reason"));
    return loan;
}

// Receives security on a reserved or issued loan, or refunds what has been released. The entry
// answered is not inserted here as a record of its own; its fields are kept in the loan's
// movement.
Json ReturnableCustody::deposit(const QString &id, const Json &body)
{
    Json loan = requireLoan(id);
    const desk_rules::SecurityMovement movement = desk_rules::securityMovement(body);
    const QString &kind = movement.kind;
    const SaleAmount &amount = movement.amount;
    const QString status = json_value::stringAt(loan, "status");
    SaleAmount held = amountOf(loan.value("held", Json("0")));
    SaleAmount refundable = amountOf(loan.value("refundable", Json("0")));
    if (kind == QLatin1String("received")) {
        if (status != QLatin1String("reserved") && status != QLatin1String("issued"))
            desk_rules::refuseDetail(400, QStringLiteral("A %1 loan takes no more security.").arg(status));
        held += amount;
    } else {
        // Any kind other than "received" is handled as a refund, which employees may not make. The
        // limit is the released sum, not the held one: with 1000.00 held and 400.00 released,
        // 500.00 is refused.
        desk_rules::requireNotEmployee(m_scope);
        if (amount > refundable)
            refuse("amount", QStringLiteral("Only KES %1 is released for refund.").arg(refundable.fixed2()));
        // Both sums fall together, so refundable stays within held and a refund within the limit
        // cannot take held below zero.
        held = held - amount;
        refundable = refundable - amount;
    }
    // Runs before the loan is saved, so a refusal here leaves held and refundable as they were
    // stored.
    desk_rules::requireMovementCustody(m_records, m_scope, movement, textAt(loan, "branch"),
                                       json_value::stringAt(loan, "branch_name"));

    loan["held"] = s(held.fixed2());
    loan["refundable"] = s(refundable.fixed2());
    // Uses the status read at the start. Only a returned or cancelled loan closes at zero; a
    // reserved or issued one keeps its status because containers may still go out or come back.
    if (held.sign() == 0 && (status == QLatin1String("returned") || status == QLatin1String("cancelled")))
        loan["status"] = "closed";
    saveLoan(loan);
    Json entry = Json::object();
    entry["id"] = s(textAt(body, "id"));
    entry["loan"] = loan.at("id");
    entry["kind"] = s(kind);
    entry["amount"] = s(amount.fixed2());
    entry["method"] = s(movement.method);
    entry["reference"] = s(movement.reference);
    entry["shift"] = movement.shift;
    entry["held"] = loan.at("held");
    entry["refundable"] = loan.at("refundable");
    entry["status"] = loan.at("status");
    Json audit = entry;
    // record() copies extra fields over its own, so the entry's id would replace the movement's
    // generated one. It is carried as "deposit" instead.
    audit.erase("id");
    audit["deposit"] = entry.at("id");
    record(loan, QStringLiteral("security_") + kind, movement.reference, audit);
    return entry;
}
