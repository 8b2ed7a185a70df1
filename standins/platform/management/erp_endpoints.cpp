/*
 * Serves the accounts desk over HTTP: activation, supplier bills and their payments, salary
 * profiles, attendance, payroll and manual journals. Every route requires an administrator, and
 * all but the settings route also require an activated ledger. The writing handlers share one
 * course: resolve the scope, parse the body, then inside once() collect field errors, refuse them
 * together and store the record. Amounts are held as whole cents in qint64 and turned into JSON
 * only when a record is built. The records build on each other: attendance and payroll need a
 * salary profile, and a payment needs its bill.
 */
#include "platform/management/erp_endpoints.h"

#include <QUuid>

#include <algorithm>

#include "common/http_error.h"
#include "platform/rentals/desk_rules.h"

using namespace management_rules;

namespace {

// The route paths are appended directly, so the trailing slash has to stay.
const QString Base = QStringLiteral("/api/erp/");
// The accounts money can be paid from, for bills and payroll alike. Journal lines are checked
// against ErpLedger::isAccount() instead.
const QStringList PaymentAccounts = {QStringLiteral("cash"), QStringLiteral("bank"), QStringLiteral("mpesa"),
                                     QStringLiteral("card")};

// Reads the id the client chose for its request. QUuid turns text it cannot parse into a null
// UUID, which is how malformed and empty ids are caught. The text is returned even when it is
// refused, so callers must run refuseIfAny() before storing it.
QString clientId(const Json &body, Json &errors)
{
    const QString id = text(body, "id");
    if (QUuid(id).isNull())
        addError(errors, "id", QStringLiteral("Must be a valid UUID."));
    return id;
}

// Matches exactly, so a missing account or one in different letter case is refused, and the
// message quotes what was sent.
void checkAccount(const Json &body, Json &errors)
{
    if (!PaymentAccounts.contains(text(body, "account")))
        addError(errors, "account", QStringLiteral("\"%1\" is not a valid choice.").arg(text(body, "account")));
}

// Hours worked in a day: a number above 0 and at most 24, quarter hours at most.
qint64 hoursOf(const Json &body, Json &errors)
{
    // Hours go through the money parser and are therefore counted in hundredths: 7.5 hours is 750,
    // and the limit of 24 hours is 2400.
    const qint64 hours = money(body, "hours", errors);
    if (hours > 2400)
        addError(errors, "hours", QStringLiteral("Hours worked must be between 0 and 24."));
    return hours;
}

}  // namespace

// The handlers capture this, so the object must outlive the router it is installed in.
void ErpEndpoints::install(HttpRouter &router)
{
    router.add({"GET", "POST"}, Base + QStringLiteral("settings/"), [this](const HttpRequest &request) {
        if (request.method() == "POST")
            return activate(request);
        // Reading the settings asks only for an administrator, so a client can query them before
        // the ledger is active. The overview below goes through activeScope() and answers 400
        // until then.
        const RequestScope scope = adminScope(request);
        return HttpReply::json(200, m_ledger.settingsReply(scope.business));
    });
    router.add({"GET"}, Base + QStringLiteral("overview/"), [this](const HttpRequest &request) {
        const RequestScope scope = activeScope(request);
        return HttpReply::json(200, m_ledger.overview(scope.business));
    });
    // Registers one path for both listing and creating. The inner handler copies kind and the
    // member pointer because it is called long after this helper and its arguments are gone; only
    // the router is held by reference, and only while install() runs.
    const auto collection = [this, &router](const QString &path, const char *kind,
                                            HttpReply (ErpEndpoints::*create)(const HttpRequest &) const) {
        router.add({"GET", "POST"}, Base + path, [this, kind, create](const HttpRequest &request) {
            return request.method() == "GET" ? list(request, kind) : (this->*create)(request);
        });
    };
    collection(QStringLiteral("bills/"), ErpLedger::Bills, &ErpEndpoints::addBill);
    collection(QStringLiteral("staff/"), ErpLedger::Staff, &ErpEndpoints::addStaff);
    collection(QStringLiteral("attendance/"), ErpLedger::Attendance, &ErpEndpoints::recordAttendance);
    collection(QStringLiteral("payroll/"), ErpLedger::Payroll, &ErpEndpoints::postPayroll);
    collection(QStringLiteral("journals/"), ErpLedger::Journals, &ErpEndpoints::postJournal);
    // The action routes carry the record's id in the path, which the handlers read with
    // request.param("id"). The "id" in the body is a different one: it identifies the request, and
    // for a bill payment it also becomes the payment's own id.
    router.add({"POST"}, Base + QStringLiteral("bills/{id}/pay/"), [this](const HttpRequest &request) { return payBill(request); });
    router.add({"POST"}, Base + QStringLiteral("staff/{id}/settings/"),
               [this](const HttpRequest &request) { return updateStaff(request); });
    router.add({"POST"}, Base + QStringLiteral("payroll/{id}/pay/"),
               [this](const HttpRequest &request) { return payPayroll(request); });
    router.add({"GET"}, Base + QStringLiteral("staff-options/"), [this](const HttpRequest &request) { return staffOptions(request); });
}

// Resolves who is asking and for which business. The scope is returned only if
// requireAdministrator() did not throw, so a caller holding it needs no role check of its own.
RequestScope ErpEndpoints::adminScope(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    desk_rules::requireAdministrator(scope);
    return scope;
}

// Adds the activation check to adminScope(). The role is checked first, so someone who is not an
// administrator is turned away before learning whether the ledger is active.
RequestScope ErpEndpoints::activeScope(const HttpRequest &request) const
{
    const RequestScope scope = adminScope(request);
    if (!m_ledger.settings(scope.business))
        throw HttpError::detail(400, QStringLiteral("Activate ERP accounts first."));
    return scope;
}

// Answers GET for every collection route. All records of the kind are loaded and put newest first
// before page() cuts out the requested part, so the order holds across pages.
HttpReply ErpEndpoints::list(const HttpRequest &request, const char *kind) const
{
    const RequestScope scope = activeScope(request);
    return m_context.page(desk_rules::newestFirst(m_context.records().list(scope.business, QString::fromLatin1(kind), {}, 0, -1)),
                          request);
}

// Looks up the record that a body field refers to, within this business only. An empty field and
// an unknown id get different messages. An empty result always comes with an error added, and that
// is why callers may dereference it once refuseIfAny() has passed.
std::optional<Json> ErpEndpoints::named(const QString &business, const char *kind, const Json &body, const char *field,
                                        const QString &refusal, Json &errors) const
{
    const QString id = text(body, field);
    std::optional<Json> found = id.isEmpty() ? std::nullopt : m_context.records().find(business, QString::fromLatin1(kind), id);
    if (!found)
        addError(errors, field, id.isEmpty() ? QStringLiteral("This field is required.") : refusal);
    return found;
}

// Stamps and stores a new record, overwriting any created_at or revision it already had. The
// record must contain "id", since at() throws without it. The stamped copy is returned, so the
// client sees what was stored.
Json ErpEndpoints::insert(const QString &business, const char *kind, Json record) const
{
    record["created_at"] = s(ManagementContext::isoText(m_context.now()));
    record["revision"] = 1;
    m_context.records().insert(business, QString::fromLatin1(kind), json_value::text(record.at("id")), record);
    return record;
}

// Switches the ledger on. It uses adminScope() because activeScope() would demand the very
// settings this call creates.
HttpReply ErpEndpoints::activate(const HttpRequest &request) const
{
    const RequestScope scope = adminScope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&] {
        // A second activation is refused here rather than moving the start date that bills and
        // journals are checked against.
        if (m_ledger.settings(scope.business))
            throw HttpError::detail(409, QStringLiteral("ERP accounts are already active."));
        Json errors = Json::object();
        clientId(body, errors);
        const QDate starts = date(body, "starts_on", errors);
        // Today in the business's calendar; a device in another time zone may name the day
        // before or after, which is still the day the ledger starts.
        if (starts.isValid() && qAbs(starts.daysTo(m_context.today())) > 1)
            addError(errors, "starts_on", QStringLiteral("Accounts start today (%1); earlier transactions are not backfilled.")
                                              .arg(m_context.today().toString(Qt::ISODate)));
        refuseIfAny(errors);
        Json record = Json::object();
        record["id"] = "ledger";
        record["enabled"] = true;
        // A start named as tomorrow is pulled back to today, while yesterday is kept. If today is
        // the 10th, the 9th is stored as the 9th and the 11th as the 10th; the 12th was refused
        // above.
        record["starts_on"] = s(std::min(starts, m_context.today()).toString(Qt::ISODate));
        record["activated_by"] = scope.actor.value("username", Json());
        // A settings record can exist even though settings() reported none. It is then replaced
        // with its revision raised by one, since there is a single record under the fixed id
        // "ledger".
        const std::optional<Json> earlier = m_context.records().find(scope.business, QString::fromLatin1(ErpLedger::Settings),
                                                                     QStringLiteral("ledger"));
        if (earlier) {
            record["revision"] = earlier->value("revision", 1) + 1;
            m_context.records().replace(scope.business, QString::fromLatin1(ErpLedger::Settings), QStringLiteral("ledger"), record);
        } else {
            insert(scope.business, ErpLedger::Settings, record);
        }
        return m_ledger.settingsReply(scope.business);
    });
}

// Stores a supplier invoice as an open bill. Errors from all fields are gathered first, so the
// client gets them in one answer.
HttpReply ErpEndpoints::addBill(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = clientId(body, errors);
        const std::optional<Json> supplier = named(scope.business, "suppliers", body, "supplier",
                                                   QStringLiteral("Choose a supplier of this business."), errors);
        const QString purchaseId = text(body, "purchase");
        // The purchase link is optional. When given, the purchase must have been received and no
        // other bill may name it, so the same delivery is not invoiced twice. One match is enough
        // to refuse, hence the limit of 1.
        if (!purchaseId.isEmpty()) {
            const std::optional<Json> purchase = m_context.records().find(scope.business, QStringLiteral("purchases"), purchaseId);
            if (!purchase || json_value::stringAt(*purchase, "status") != QLatin1String("received"))
                addError(errors, "purchase", QStringLiteral("Link a stock purchase that has been received."));
            else if (!m_context.records().list(scope.business, QString::fromLatin1(ErpLedger::Bills),
                                               {{QStringLiteral("purchase"), purchaseId}}, 0, 1).isEmpty())
                addError(errors, "purchase", QStringLiteral("This purchase already has a supplier invoice."));
        }
        const QString reference = text(body, "reference");
        if (reference.isEmpty())
            addError(errors, "reference", QStringLiteral("Enter the supplier's invoice number."));
        const qint64 amount = money(body, "amount", errors);
        const QDate issued = date(body, "issued_on", errors);
        const QDate due = date(body, "due_on", errors);
        // Both dates must be readable before they are compared. A bill due on the day it is issued
        // is accepted.
        if (issued.isValid() && due.isValid() && due < issued)
            addError(errors, "due_on", QStringLiteral("The due date must not be before the issue date."));
        // The first day of the ledger itself is allowed; only earlier issue dates are refused.
        if (issued.isValid() && issued < m_ledger.startsOn(scope.business))
            addError(errors, "issued_on", QStringLiteral("The ledger starts on %1.").arg(m_ledger.startsOn(scope.business).toString(Qt::ISODate)));
        // Everything below depends on this stopping when there are errors: supplier is
        // dereferenced without a further check.
        refuseIfAny(errors);
        Json bill = Json::object();
        bill["id"] = s(id);
        bill["supplier"] = supplier->at("id");
        bill["supplier_name"] = supplier->value("name", Json(""));
        bill["purchase"] = s(purchaseId);
        bill["reference"] = s(reference);
        bill["amount"] = cents::json(amount);
        // A new bill starts with nothing paid and the full amount due. payBill() moves money from
        // one to the other, so paid plus due stays equal to amount.
        bill["paid"] = "0.00";
        bill["due"] = cents::json(amount);
        bill["issued_on"] = s(issued.toString(Qt::ISODate));
        bill["due_on"] = s(due.toString(Qt::ISODate));
        bill["status"] = "open";
        return insert(scope.business, ErpLedger::Bills, bill);
    });
}

// Records a full or partial payment against a bill. An unknown bill gives 404 before once() is
// reached, and the callback then works on the copy loaded here.
HttpReply ErpEndpoints::payBill(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    std::optional<Json> bill = m_context.records().find(scope.business, QString::fromLatin1(ErpLedger::Bills),
                                                        request.param(QStringLiteral("id")));
    if (!bill)
        throw HttpError::notFound();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = clientId(body, errors);
        const qint64 amount = money(body, "amount", errors);
        const QDate paidOn = date(body, "paid_on", errors);
        checkAccount(body, errors);
        // The limit is what remains due, not the bill's original amount. An unreadable due counts
        // as 0, so any positive payment is then refused.
        const qint64 due = cents::read(bill->value("due", Json())).value_or(0);
        if (amount > due)
            addError(errors, "amount", QStringLiteral("The payment is more than the %1 still due.").arg(cents::text(due)));
        refuseIfAny(errors);
        Json payment = Json::object();
        payment["id"] = s(id);
        payment["bill"] = bill->at("id");
        payment["supplier_name"] = bill->value("supplier_name", Json(""));
        payment["amount"] = cents::json(amount);
        payment["paid_on"] = s(paidOn.toString(Qt::ISODate));
        payment["account"] = s(text(body, "account"));
        // Without a reference of its own, the payment takes over the supplier's invoice number
        // from the bill.
        payment["reference"] = s(text(body, "reference").isEmpty() ? json_value::stringAt(*bill, "reference") : text(body, "reference"));
        insert(scope.business, ErpLedger::BillPayments, payment);
        // For a bill of 100.00 with 60.00 paid and 40.00 due, a payment of 25.00 gives 85.00 paid,
        // 15.00 due and "part_paid". A further 15.00 brings due to exactly 0 and the status to
        // "paid".
        const qint64 paid = cents::read(bill->value("paid", Json())).value_or(0) + amount;
        (*bill)["paid"] = cents::json(paid);
        (*bill)["due"] = cents::json(due - amount);
        (*bill)["status"] = due - amount == 0 ? "paid" : "part_paid";
        desk_rules::store(m_context.records(), scope.business, QString::fromLatin1(ErpLedger::Bills), *bill);
        return *bill;
    });
}

// Creates the salary profile for an existing staff account. The account is a "staff" record, the
// profile an ErpLedger::Staff record, and the profile's membership field joins them.
HttpReply ErpEndpoints::addStaff(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = clientId(body, errors);
        const std::optional<Json> member = named(scope.business, "staff", body, "membership",
                                                 QStringLiteral("Choose an existing staff account."), errors);
        // Each account may have one profile. The lookup runs only when the account was found, so a
        // wrong membership is reported once.
        if (member && !m_context.records().list(scope.business, QString::fromLatin1(ErpLedger::Staff),
                                                {{QStringLiteral("membership"), text(body, "membership")}}, 0, 1).isEmpty())
            addError(errors, "membership", QStringLiteral("This staff account already has a salary profile."));
        const QString title = text(body, "title");
        if (title.isEmpty())
            addError(errors, "title", QStringLiteral("Enter the job title."));
        const qint64 salary = money(body, "monthly_salary", errors, true);
        refuseIfAny(errors);
        Json profile = Json::object();
        profile["id"] = s(id);
        profile["membership"] = member->at("id");
        // The name is copied into the profile, and updateStaff() changes only the title and the
        // salary, so renaming the staff account does not reach the profile through these handlers.
        profile["name"] = member->value("name", Json(""));
        profile["title"] = s(title);
        profile["monthly_salary"] = cents::json(salary);
        return insert(scope.business, ErpLedger::Staff, profile);
    });
}

// Replaces the title and monthly salary together, so a client has to send both even when one stays
// the same. Payroll already posted keeps its own copy of the basic pay and is not affected.
HttpReply ErpEndpoints::updateStaff(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    std::optional<Json> profile = m_context.records().find(scope.business, QString::fromLatin1(ErpLedger::Staff),
                                                           request.param(QStringLiteral("id")));
    if (!profile)
        throw HttpError::notFound();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        clientId(body, errors);
        const QString title = text(body, "title");
        if (title.isEmpty())
            addError(errors, "title", QStringLiteral("Enter the job title."));
        const qint64 salary = money(body, "monthly_salary", errors, true);
        refuseIfAny(errors);
        (*profile)["title"] = s(title);
        (*profile)["monthly_salary"] = cents::json(salary);
        desk_rules::store(m_context.records(), scope.business, QString::fromLatin1(ErpLedger::Staff), *profile);
        return *profile;
    });
}

// Records the hours of one staff member for one day, at most one entry per day.
HttpReply ErpEndpoints::recordAttendance(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = clientId(body, errors);
        const std::optional<Json> profile = named(scope.business, ErpLedger::Staff, body, "staff",
                                                  QStringLiteral("Choose a staff member with a salary profile."), errors);
        const QDate day = date(body, "day", errors);
        const qint64 hours = hoursOf(body, errors);
        if (profile && day.isValid()) {
            // Attendance names its profile in "staff_id", while payroll uses "staff"; the filter
            // has to match the field that is written below. Days are compared as ISO text, the
            // same form in which they are stored.
            for (const Json &entry : m_context.records().list(scope.business, QString::fromLatin1(ErpLedger::Attendance),
                                                              {{QStringLiteral("staff_id"), text(body, "staff")}}, 0, -1)) {
                if (json_value::stringAt(entry, "day") == day.toString(Qt::ISODate))
                    addError(errors, "day", QStringLiteral("Attendance for this staff member on this day is already recorded."));
            }
        }
        refuseIfAny(errors);
        Json record = Json::object();
        record["id"] = s(id);
        record["staff_id"] = profile->at("id");
        record["day"] = s(day.toString(Qt::ISODate));
        // The hundredths are written as a cents amount and read back as a SaleAmount to get the
        // text that is stored.
        record["hours"] = s(SaleAmount::from(Json(cents::json(hours)))->text());
        record["note"] = s(text(body, "note"));
        return insert(scope.business, ErpLedger::Attendance, record);
    });
}

// Posts one month's pay for a staff member, unpaid at first. The salary is copied from the profile
// at this moment, so later raises leave the posted month alone.
HttpReply ErpEndpoints::postPayroll(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = clientId(body, errors);
        const std::optional<Json> profile = named(scope.business, ErpLedger::Staff, body, "staff",
                                                  QStringLiteral("Choose a staff member with a salary profile."), errors);
        const QDate month = date(body, "month", errors);
        // Fixing the day to the 1st gives each month a single spelling, which lets the duplicate
        // check below compare plain dates. The 15th of a month would otherwise count as a separate
        // payroll.
        if (month.isValid() && month.day() != 1)
            addError(errors, "month", QStringLiteral("Give the first day of the month."));
        const qint64 allowances = money(body, "allowances", errors, true);
        const qint64 deductions = money(body, "deductions", errors, true);
        const QString note = text(body, "deduction_note");
        // Deductions need a reason, allowances do not.
        if (deductions > 0 && note.isEmpty())
            addError(errors, "deduction_note", QStringLiteral("Explain the deductions."));
        if (profile && month.isValid()) {
            for (const Json &entry : m_context.records().list(scope.business, QString::fromLatin1(ErpLedger::Payroll),
                                                              {{QStringLiteral("staff"), text(body, "staff")}}, 0, -1)) {
                if (json_value::stringAt(entry, "month") == month.toString(Qt::ISODate))
                    addError(errors, "month", QStringLiteral("Payroll for this month is already posted."));
            }
        }
        // Without a profile the basic pay is 0. The check below therefore waits until there are no
        // other errors, or a wrong staff id would also bring a misleading message about
        // deductions.
        const qint64 basic = profile ? cents::read(profile->value("monthly_salary", Json())).value_or(0) : 0;
        if (errors.empty() && basic + allowances - deductions < 0)
            addError(errors, "deductions", QStringLiteral("Deductions cannot exceed the earnings."));
        refuseIfAny(errors);
        Json record = Json::object();
        record["id"] = s(id);
        record["staff"] = profile->at("id");
        record["name"] = profile->value("name", Json(""));
        record["month"] = s(month.toString(Qt::ISODate));
        record["basic"] = cents::json(basic);
        record["allowances"] = cents::json(allowances);
        record["deductions"] = cents::json(deductions);
        record["deduction_note"] = s(note);
        // With 30000.00 basic, 2000.00 allowances and 500.00 deductions the net is 31500.00.
        // Deductions may use up the earnings to exactly 0, but not go below.
        record["net"] = cents::json(basic + allowances - deductions);
        // Null marks the payroll as unpaid, and payPayroll() relies on this to tell the two states
        // apart.
        record["paid_on"] = nullptr;
        return insert(scope.business, ErpLedger::Payroll, record);
    });
}

// Settles a payroll in one step. Unlike a bill, it takes no amount and creates no payment record:
// the date and account are written onto the payroll itself.
HttpReply ErpEndpoints::payPayroll(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    std::optional<Json> payroll = m_context.records().find(scope.business, QString::fromLatin1(ErpLedger::Payroll),
                                                           request.param(QStringLiteral("id")));
    if (!payroll)
        throw HttpError::notFound();
    return m_context.once(scope, request, body, "id", [&] {
        // A payroll with a date in paid_on is refused, so its payment date and account are not
        // overwritten by a second payment.
        if (!payroll->value("paid_on", Json()).is_null())
            throw HttpError::detail(409, QStringLiteral("This payroll is already paid."));
        Json errors = Json::object();
        clientId(body, errors);
        const QDate paidOn = date(body, "paid_on", errors);
        checkAccount(body, errors);
        refuseIfAny(errors);
        (*payroll)["paid_on"] = s(paidOn.toString(Qt::ISODate));
        (*payroll)["paid_from"] = s(text(body, "account"));
        desk_rules::store(m_context.records(), scope.business, QString::fromLatin1(ErpLedger::Payroll), *payroll);
        return *payroll;
    });
}

// Posts a manual entry whose debits and credits must balance. Each line is checked by itself
// first, then the totals are compared.
HttpReply ErpEndpoints::postJournal(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    const Json body = request.jsonObjectBody();
    return m_context.once(scope, request, body, "id", [&] {
        Json errors = Json::object();
        const QString id = clientId(body, errors);
        const QString description = text(body, "description");
        if (description.isEmpty())
            addError(errors, "description", QStringLiteral("Describe the entry or the correction."));
        const QDate postedOn = date(body, "posted_on", errors);
        if (postedOn.isValid() && postedOn < m_ledger.startsOn(scope.business))
            addError(errors, "posted_on", QStringLiteral("The ledger starts on %1.").arg(m_ledger.startsOn(scope.business).toString(Qt::ISODate)));
        // value() returns a copy, which this reference keeps alive to the end of the callback. A
        // missing "lines" becomes null and fails the array check below.
        const Json &lines = body.value("lines", Json());
        qint64 debits = 0;
        qint64 credits = 0;
        Json stored = Json::array();
        if (!lines.is_array() || lines.size() < 2) {
            addError(errors, "lines", QStringLiteral("An entry needs at least two lines."));
        } else {
            for (const Json &line : lines) {
                Json lineErrors = Json::object();
                // A line that is not an object yields an empty account and zero on both sides, so
                // it is refused without being read as an object.
                const QString account = line.is_object() ? text(line, "account") : QString();
                if (!ErpLedger::isAccount(account))
                    addError(errors, "lines", QStringLiteral("Choose a ledger account for every line."));
                const qint64 debit = line.is_object() ? money(line, "debit", lineErrors, true) : 0;
                const qint64 credit = line.is_object() ? money(line, "credit", lineErrors, true) : 0;
                // The comparison is true when both sides are zero and also when both are above
                // zero, so it refuses either case. A line with debit 500.00 and credit 0 gives
                // false against true and passes.
                if (!lineErrors.empty() || (debit == 0) == (credit == 0))
                    addError(errors, "lines", QStringLiteral("Each line has either a debit or a credit above zero."));
                debits += debit;
                credits += credit;
                stored.push_back(Json{{"account", s(account)}, {"debit", cents::json(debit)}, {"credit", cents::json(credit)}});
            }
            // Totals are compared only when every line was accepted, because a refused line would
            // make them meaningless. Working in whole cents makes the comparison exact.
            if (errors.empty() && debits != credits)
                addError(errors, "lines", QStringLiteral("Debits (%1) must equal credits (%2).")
                                              .arg(cents::text(debits), cents::text(credits)));
        }
        refuseIfAny(errors);
        // The number follows from how many journals the business has and is padded to four digits:
        // the first is JV-0001, and after 12 entries comes JV-0013. From 10000 on it simply grows
        // wider.
        const int number = int(m_context.records().count(scope.business, QString::fromLatin1(ErpLedger::Journals), {})) + 1;
        Json record = Json::object();
        record["id"] = s(id);
        record["description"] = s(description);
        record["posted_on"] = s(postedOn.toString(Qt::ISODate));
        record["reference"] = s(QStringLiteral("JV-%1").arg(number, 4, 10, QLatin1Char('0')));
        record["lines"] = std::move(stored);
        record["posted_by"] = scope.actor.value("username", Json());
        return insert(scope.business, ErpLedger::Journals, record);
    });
}

// Lists the staff accounts that can still be given a salary profile. The ids returned are the ones
// addStaff() expects as "membership".
HttpReply ErpEndpoints::staffOptions(const HttpRequest &request) const
{
    const RequestScope scope = activeScope(request);
    QList<Json> options;
    for (const Json &member : m_context.records().list(scope.business, QStringLiteral("staff"), {}, 0, -1)) {
        const QString id = json_value::text(member.value("id", Json()));
        // Either flag set to false hides the account. A record with neither flag counts as active.
        if (member.value("is_active", Json(true)) == Json(false) || member.value("active", Json(true)) == Json(false))
            continue;
        // Leaves out accounts that already have a profile, which addStaff() would refuse.
        if (!m_context.records().list(scope.business, QString::fromLatin1(ErpLedger::Staff),
                                      {{QStringLiteral("membership"), id}}, 0, 1).isEmpty())
            continue;
        // An account without a name is shown by its username, so the option is not left blank when
        // one exists.
        const QString name = json_value::stringAt(member, "name").isEmpty() ? json_value::stringAt(member, "username")
                                                                            : json_value::stringAt(member, "name");
        options.append(Json{{"id", s(id)}, {"name", s(name)}});
    }
    return m_context.page(std::move(options), request);
}
