/*
 * Runs the diary of bookings and the job cards that can grow out of them. Creating and
 * rescheduling go through ServiceContext::once() with a client key, while state changes open their
 * own transaction and rely on the revision check. Each record carries its "allowed_states", and
 * checkStateChange() reads that stored list, so code that sets a status has to refresh the list
 * with it. Bookings and jobs point at each other through "job_id" and "appointment"; createJob()
 * sets both sides. A job's final step is made by markBilled(), not by a state request.
 */
#include "service_desk_endpoints.h"

#include <QTimeZone>

#include "platform/checkout_sale.h"
#include "platform/sale_amount.h"

using namespace service_rules;

namespace {

const QString Appointments = QStringLiteral("appointments");
const QString Jobs = QStringLiteral("jobs");
const QString Staff = QStringLiteral("staff");

// The accepted "workflow" values of a job card, matched exactly, including case.
const QStringList Workflows = {
    QStringLiteral("service"),  QStringLiteral("repair"),    QStringLiteral("garage"),
    QStringLiteral("printing"), QStringLiteral("tailoring"), QStringLiteral("laundry"),
    QStringLiteral("studio"),   QStringLiteral("cleaning"),  QStringLiteral("car_wash"),
};

// Bookings that still hold their member of staff's time.
bool holdsTime(const Json &appointment)
{
    const QString status = json_value::stringAt(appointment, "status");
    // The other states free the slot: after a cancellation, a no-show or a completion the same
    // time can be booked again.
    return status == QLatin1String("booked") || status == QLatin1String("checked_in");
}

// Marks the states that end a record without the work being done. Besides asking for a reason, it
// decides which changes need a manager and which bookings cannot take a job card.
bool needsReason(const QString &status)
{
    return status == QLatin1String("cancelled") || status == QLatin1String("no_show");
}

// The state change shared by bookings and job cards: an allowed state, a reason where one is
// needed, and cancellations kept from employees.
void checkStateChange(const ServiceContext &context, const RequestScope &scope, const Json &body,
                      const Json &record, QString &status, QString &reason)
{
    // Runs before the fields are looked at, so a request based on an outdated record is turned
    // away first.
    checkRevision(body, record);
    Json errors = Json::object();
    status = requiredText(body, "status", errors);
    reason = optionalText(body, "reason");
    if (reason.size() > 500)
        addError(errors, "reason", QStringLiteral("Ensure this field has no more than 500 characters."));
    bool allowed = false;
    // The choice comes from the list stored in the record, not from its status. A record without
    // the list therefore allows no change at all.
    for (const Json &state : record.value("allowed_states", Json::array()))
        allowed = allowed || json_value::text(state) == status;
    // An empty status already has its error from requiredText(), so it is not reported twice.
    if (!status.isEmpty() && !allowed)
        addError(errors, "status", QStringLiteral("\"%1\" is not an allowed next state.").arg(words(status)));
    if (allowed && needsReason(status) && reason.isEmpty())
        addError(errors, "reason", QStringLiteral("Give a reason for marking this %1.").arg(words(status)));
    refuseIfAny(errors);
    // The role is checked after the fields: an employee who sends a cancellation without a reason
    // gets the field error first, and the role refusal only once the request is complete.
    if (needsReason(status))
        context.requireManager(scope);
}

// One history entry, made of the state reached, the reason, who did it and the server clock's
// time.
Json event(const ServiceContext &context, const RequestScope &scope, const QString &to, const QString &note)
{
    Json entry = Json::object();
    entry["to"] = s(to);
    entry["note"] = s(note);
    entry["actor"] = s(context.actorName(scope));
    entry["at"] = s(context.clock().nowText());
    return entry;
}

}  // namespace

// The next states of a booking. A checked-in customer can no longer become a no-show, and the
// empty list at the end makes the remaining states final.
Json ServiceDeskEndpoints::appointmentStates(const QString &status)
{
    if (status == QLatin1String("booked"))
        return Json::array({"checked_in", "completed", "cancelled", "no_show"});
    if (status == QLatin1String("checked_in"))
        return Json::array({"completed", "cancelled"});
    return Json::array();
}

// The next states of a job card. "ready" may go back to "in_progress" for more work. "completed"
// is offered nowhere, so a state request cannot reach it; markBilled() sets it.
Json ServiceDeskEndpoints::jobStates(const QString &status)
{
    if (status == QLatin1String("open"))
        return Json::array({"in_progress", "cancelled"});
    if (status == QLatin1String("in_progress"))
        return Json::array({"ready", "cancelled"});
    if (status == QLatin1String("ready"))
        return Json::array({"in_progress", "cancelled"});
    return Json::array();
}

// Changes only the given Json, so the caller has to save it. Status, next states and the billing
// flag change together, which leaves no state open to a later request and no second billing on
// offer.
void ServiceDeskEndpoints::markBilled(Json &job, const QString &saleId)
{
    job["status"] = "completed";
    job["allowed_states"] = Json::array();
    job["can_bill"] = false;
    job["sale"] = s(saleId);
}

void ServiceDeskEndpoints::install(HttpRouter &router)
{
    // The stored handlers keep "this", so the endpoints object must outlive the use of these
    // routes; the router itself is needed only while they are being added.
    const auto route = [this, &router](const QList<QByteArray> &methods, const char *pattern,
                                       HttpReply (ServiceDeskEndpoints::*handler)(const HttpRequest &)
                                           const) {
        router.add(methods, QString::fromLatin1(pattern),
                   [this, handler](const HttpRequest &request) { return (this->*handler)(request); });
    };
    route({"GET"}, "/api/industry/staff-options/", &ServiceDeskEndpoints::staffOptions);
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/appointments/"),
               [this](const HttpRequest &request) {
                   return request.method() == "GET" ? listAppointments(request) : book(request);
               });
    route({"POST"}, "/api/industry/appointments/{id}/state/", &ServiceDeskEndpoints::appointmentState);
    route({"POST"}, "/api/industry/appointments/{id}/reschedule/", &ServiceDeskEndpoints::reschedule);
    router.add({"GET", "POST"}, QStringLiteral("/api/industry/jobs/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listJobs(request) : createJob(request);
    });
    route({"POST"}, "/api/industry/jobs/{id}/", &ServiceDeskEndpoints::jobState);
    route({"GET"}, "/api/industry/jobs/{id}/document/", &ServiceDeskEndpoints::jobDocument);
}

HttpReply ServiceDeskEndpoints::staffOptions(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    // The branch comes from the query string. Without it the filter looks for an empty branch, not
    // for the staff of the whole business.
    return m_context.page(
        m_context.staffOptions(scope.business, request.queryValue(QStringLiteral("branch"))), request);
}

// Returns the member or a null Json together with an error. An unknown id, another branch and an
// inactive member all give the same message, and callers test for null before using the result.
Json ServiceDeskEndpoints::staffMember(const QString &business, const QString &branch, const QString &id,
                                       const char *field, Json &errors) const
{
    const std::optional<Json> member = m_context.find(business, Staff, id);
    if (!member || reference(*member, "branch") != branch
        || member->value("is_active", Json(true)) == Json(false)) {
        addError(errors, field, QStringLiteral("Choose an active member of staff of this branch."));
        return Json();
    }
    return *member;
}

// Looks through all bookings of the business for one that holds this member's time and overlaps
// the wanted span. An empty "exceptAppointment" is passed for a new booking, which has no stored
// record to leave out.
void ServiceDeskEndpoints::checkStaffFree(const QString &business, const Json &staff, const QDateTime &start,
                                          const QDateTime &end, const QString &exceptAppointment,
                                          Json &errors) const
{
    const QString staffId = reference(staff, "id");
    for (const Json &other : m_context.all(business, Appointments)) {
        if (reference(other, "staff") != staffId || reference(other, "id") == exceptAppointment
            || !holdsTime(other))
            continue;
        // A booking whose times cannot be read is passed over, as there is no span to compare.
        const std::optional<QDateTime> otherStart = readTime(other.value("starts_at", Json()));
        const std::optional<QDateTime> otherEnd = readTime(other.value("ends_at", Json()));
        // Touching ends do not clash. Against a booking from 10:00 to 11:00, a new one from 11:00
        // to 12:00 passes because 11:00 is not before 11:00, while 10:30 to 11:30 is refused.
        if (otherStart && otherEnd && *otherStart < end && start < *otherEnd) {
            addError(errors, "staff",
                     QStringLiteral("%1 is already booked at that time.")
                         .arg(json_value::stringAt(staff, "name")));
            // One clash is enough; going on would repeat the same message for each further
            // overlap.
            return;
        }
    }
}

HttpReply ServiceDeskEndpoints::listAppointments(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    // From the start of yesterday in the business's calendar to 30 days ahead.
    const QDateTime from(m_context.today().addDays(-1), QTime(0, 0), QTimeZone("Africa/Nairobi"));
    // This end is counted from the present moment, not from midnight, and both ends are included.
    const QDateTime until = m_context.clock().now().addDays(30);
    QList<Json> shown;
    for (Json &appointment : m_context.all(scope.business, Appointments)) {
        const std::optional<QDateTime> start = readTime(appointment.value("starts_at", Json()));
        if (start && *start >= from && *start <= until)
            shown.append(std::move(appointment));
    }
    // Every record kept above has a readable start, so the optionals can be dereferenced here. The
    // stable sort leaves bookings with the same start in their stored order.
    std::stable_sort(shown.begin(), shown.end(), [](const Json &a, const Json &b) {
        return *readTime(a.at("starts_at")) < *readTime(b.at("starts_at"));
    });
    return m_context.page(std::move(shown), request);
}

// Checks in two rounds: first that the fields can be read and the records exist, then the rules
// that link them. The second round needs the values of the first, so each round ends with its own
// refusal.
HttpReply ServiceDeskEndpoints::book(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "id",
        [&] {
            Json errors = Json::object();
            const QString id = requiredText(body, "id", errors);
            const std::optional<Json> branch =
                m_context.referenced(scope.business, QStringLiteral("branches"), body, "branch", errors);
            const std::optional<Json> customer =
                m_context.referenced(scope.business, QStringLiteral("customers"), body, "customer", errors);
            const std::optional<Json> service =
                m_context.referenced(scope.business, QStringLiteral("products"), body, "service", errors);
            const std::optional<QDateTime> start = requiredTime(body, "starts_at", errors);
            const std::optional<QDateTime> end = requiredTime(body, "ends_at", errors);
            const QString notes = optionalText(body, "notes");
            // From here on branch, customer, service and both times are known to hold a value,
            // which the dereferences below depend on.
            refuseIfAny(errors);

            const QString branchId = reference(*branch, "id");
            if (!m_context.branchAllows(scope.business, branchId, QStringLiteral("appointments")))
                addError(errors, "branch", QStringLiteral("Appointments are not enabled at this branch."));
            if (json_value::stringAt(*service, "item_kind") != QLatin1String("service")
                || service->value("archived", false))
                addError(errors, "service", QStringLiteral("Choose a bookable catalogue service."));
            // The longest span is 1440 * 60 = 86400 seconds: exactly 24 hours passes and one
            // second more is refused.
            if (*end <= *start || start->secsTo(*end) > 1440 * 60)
                addError(errors, "ends_at",
                         QStringLiteral("An appointment lasts from 1 minute to 24 hours."));
            // Catches an id that is already taken by a stored booking and reports it as a field
            // error.
            if (m_context.find(scope.business, Appointments, id))
                addError(errors, "id", QStringLiteral("A record with this id already exists."));
            const Json staff =
                staffMember(scope.business, branchId, reference(body, "staff"), "staff", errors);
            // Without a valid member there is no diary to compare with, and the error is already
            // noted.
            if (!staff.is_null())
                checkStaffFree(scope.business, staff, *start, *end, QString(), errors);
            refuseIfAny(errors);

            Json appointment = Json::object();
            appointment["id"] = s(id);
            appointment["branch"] = branch->at("id");
            appointment["branch_name"] = branch->value("name", Json(""));
            appointment["customer"] = customer->at("id");
            appointment["customer_name"] = customer->value("name", Json(""));
            appointment["staff"] = staff.at("id");
            appointment["staff_name"] = staff.value("name", Json(""));
            appointment["service"] = service->at("id");
            // Names are copied into the booking next to the ids, so a list can be shown without
            // looking up each record. A later change of the name does not alter this copy.
            appointment["service_name"] = service->value("display_name", service->value("name", Json("")));
            appointment["starts_at"] = s(ServiceContext::isoText(*start));
            appointment["ends_at"] = s(ServiceContext::isoText(*end));
            appointment["status"] = "booked";
            appointment["notes"] = s(notes);
            // Null means no job card yet. createJob() puts the job's id here, which then blocks a
            // second card and any rescheduling.
            appointment["job_id"] = nullptr;
            appointment["allowed_states"] = appointmentStates(QStringLiteral("booked"));
            appointment["created_at"] = s(m_context.clock().nowText());
            return m_context.insert(scope.business, Appointments, std::move(appointment));
        },
        201);
}

// Takes no client key. A repeated request is judged afresh against the stored revision and next
// states.
HttpReply ServiceDeskEndpoints::appointmentState(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    // Opened before the record is read, so reading, checking and saving belong to one transaction.
    // A refusal throws before commit() is reached.
    SqliteTransaction transaction(m_context.db());
    Json appointment = m_context.record(scope.business, Appointments, request.param(QStringLiteral("id")));
    QString status;
    QString reason;
    checkStateChange(m_context, scope, body, appointment, status, reason);
    appointment["status"] = s(status);
    // Has to follow the new status, because the next request is checked against this stored list.
    appointment["allowed_states"] = appointmentStates(status);
    appointment["status_reason"] = s(reason);
    appointment = m_context.save(scope.business, Appointments, std::move(appointment));
    transaction.commit();
    return HttpReply::json(200, appointment);
}

// Moves a booking to another time or member of staff and leaves its branch, customer and service
// unchanged.
HttpReply ServiceDeskEndpoints::reschedule(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "operation_id",
        [&] {
            Json appointment =
                m_context.record(scope.business, Appointments, request.param(QStringLiteral("id")));
            checkRevision(body, appointment);
            // A checked-in booking has already begun, and one with a job card is tied to that
            // card, so both are refused before the fields are read.
            if (json_value::stringAt(appointment, "status") != QLatin1String("booked")
                || !appointment.value("job_id", Json()).is_null())
                throw refusal(
                    "non_field_errors",
                    QStringLiteral("Only a booked appointment without a job card can be rescheduled."));
            Json errors = Json::object();
            requiredText(body, "operation_id", errors);
            const std::optional<QDateTime> start = requiredTime(body, "starts_at", errors);
            const std::optional<QDateTime> end = requiredTime(body, "ends_at", errors);
            // Only the check matters here; the text is read again when the record is filled in
            // below.
            requiredText(body, "reason", errors, 500);
            // The member must belong to the booking's own branch, since a branch in the body is
            // not considered.
            const Json staff = staffMember(scope.business, reference(appointment, "branch"),
                                           reference(body, "staff"), "staff", errors);
            // There has been no refusal yet at this point, so either time may still be missing and
            // both are tested before use.
            if (start && end && (*end <= *start || start->secsTo(*end) > 1440 * 60))
                addError(errors, "ends_at",
                         QStringLiteral("An appointment lasts from 1 minute to 24 hours."));
            // The diary is searched only when everything else is valid. The booking's own id is
            // left out, otherwise moving it from 10:00-11:00 to 10:30-11:30 would clash with
            // itself.
            if (!staff.is_null() && start && end && errors.empty())
                checkStaffFree(scope.business, staff, *start, *end, reference(appointment, "id"), errors);
            // After this line the member and both times are present, as the assignments below
            // require.
            refuseIfAny(errors);

            appointment["staff"] = staff.at("id");
            appointment["staff_name"] = staff.value("name", Json(""));
            appointment["starts_at"] = s(ServiceContext::isoText(*start));
            appointment["ends_at"] = s(ServiceContext::isoText(*end));
            appointment["reschedule_reason"] = s(optionalText(body, "reason"));
            return m_context.save(scope.business, Appointments, std::move(appointment));
        },
        200);
}

HttpReply ServiceDeskEndpoints::listJobs(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    return m_context.page(m_context.all(scope.business, Jobs), request);
}

// Opens a job card with priced lines, on its own or from a booking. The lines are checked one by
// one and their errors collected, so the client sees every faulty line in one reply. Nothing is
// written before the last refuseIfAny().
HttpReply ServiceDeskEndpoints::createJob(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    m_context.requireManager(scope);
    return m_context.once(
        scope, request, body, "id",
        [&] {
            Json errors = Json::object();
            const QString id = requiredText(body, "id", errors);
            const std::optional<Json> branch =
                m_context.referenced(scope.business, QStringLiteral("branches"), body, "branch", errors);
            const std::optional<Json> customer =
                m_context.referenced(scope.business, QStringLiteral("customers"), body, "customer", errors);
            const QString title = requiredText(body, "title", errors, 160);
            const QString workflow = json_value::stringAt(body, "workflow");
            if (!Workflows.contains(workflow))
                addError(errors, "workflow", QStringLiteral("\"%1\" is not a valid choice.").arg(workflow));
            // Missing details become an empty object, whereas an explicit null or any other type
            // is refused.
            const Json &details = body.value("details", Json::object());
            if (!details.is_object())
                addError(errors, "details", QStringLiteral("Expected a dictionary of details."));
            // The due time is optional: a missing or null value leaves it empty, but a value that
            // is sent has to be readable.
            std::optional<QDateTime> due;
            if (!body.value("due_at", Json()).is_null())
                due = requiredTime(body, "due_at", errors);
            // The branch is dereferenced next, so errors from the first round have to stop the
            // request here.
            refuseIfAny(errors);
            const QString branchId = reference(*branch, "id");
            if (!m_context.branchAllows(scope.business, branchId, QStringLiteral("job_cards")))
                addError(errors, "branch", QStringLiteral("Job cards are not enabled at this branch."));
            if (m_context.find(scope.business, Jobs, id))
                addError(errors, "id", QStringLiteral("A record with this id already exists."));
            const Json staff =
                staffMember(scope.business, branchId, reference(body, "assigned_to"), "assigned_to", errors);

            // Lines: an agreed price for a bargainable item, not below its minimum; fixed-price
            // items keep their catalogue price.
            Json lines = Json::array();
            SaleAmount quoted;
            const Json &sent = body.value("lines", Json());
            if (!sent.is_array() || sent.empty())
                addError(errors, "lines", QStringLiteral("Select at least one billable item."));
            // Counts from 1 and rises before any "continue", so the number in a message is the
            // line's position as sent, even after faulty lines.
            int number = 0;
            for (const Json &line : sent.is_array() ? sent : Json::array()) {
                ++number;
                const QString productId = reference(line, "product");
                const std::optional<Json> product =
                    m_context.find(scope.business, QStringLiteral("products"), productId);
                if (!product || product->value("archived", false)) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: choose an item of the catalogue.").arg(number));
                    // A faulty line is skipped after its error, which keeps the checks below from
                    // using a missing product.
                    continue;
                }
                const std::optional<SaleAmount> quantity = SaleAmount::from(line.value("quantity", Json()));
                std::optional<SaleAmount> price = SaleAmount::from(line.value("unit_price", Json()));
                if (!quantity || quantity->sign() <= 0) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: enter a quantity above zero.").arg(number));
                    continue;
                }
                // The sent price is checked for fixed-price items as well, although it is replaced
                // just below.
                if (!price || price->sign() < 0) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: enter a unit price of zero or more.").arg(number));
                    continue;
                }
                if (!product->value("bargainable", false))
                    price = SaleAmount::from(product->value("selling_price", Json("0")));
                const std::optional<SaleAmount> minimum =
                    SaleAmount::from(product->value("minimum_price", Json()));
                // Applies to the price in force, whether agreed or from the catalogue. With a
                // minimum of 80, an agreed 75 is refused and 80 itself passes; an item without a
                // readable minimum has no lower limit here.
                if (minimum && *price < *minimum) {
                    addError(errors, "lines",
                             QStringLiteral("Line %1: the agreed price is below the minimum of %2.")
                                 .arg(number)
                                 .arg(minimum->fixed2()));
                    continue;
                }
                // The sum uses the same line calculation as a checkout sale. Faulty lines never
                // reach it, but their errors stop the job before the total is stored.
                quoted += checkout_sale::lineAmounts(*quantity, *price, *product).total;
                // The line keeps its own copy of description, price and tax settings, so later
                // changes in the catalogue do not alter a job already quoted.
                Json stored = Json::object();
                stored["product"] = product->at("id");
                stored["description"] = product->value("display_name", product->value("name", Json("")));
                stored["quantity"] = s(quantity->text());
                stored["unit_price"] = s(price->fixed2());
                stored["tax_rate"] = product->value("tax_rate", Json("0.00"));
                stored["tax_inclusive"] = product->value("tax_inclusive", false);
                lines.push_back(std::move(stored));
            }

            std::optional<Json> appointment;
            const QString appointmentId = reference(body, "appointment");
            if (!appointmentId.isEmpty()) {
                appointment = m_context.find(scope.business, Appointments, appointmentId);
                // The booking must be at the same branch, have no card yet and be neither
                // cancelled nor a no-show. A completed booking can still take one.
                if (!appointment || reference(*appointment, "branch") != branchId
                    || !appointment->value("job_id", Json()).is_null()
                    || needsReason(json_value::stringAt(*appointment, "status")))
                    addError(errors, "appointment", QStringLiteral("This booking cannot take a job card."));
            }
            // Lines and booking are checked by now; past this point the member of staff is a real
            // record and the writing begins.
            refuseIfAny(errors);

            Json job = Json::object();
            job["id"] = s(id);
            // Drawn only once the request is valid, so a refused one asks for no reference.
            job["reference"] = s(m_context.nextReference(scope.business, Jobs, QStringLiteral("JOB")));
            job["branch"] = branch->at("id");
            job["branch_name"] = branch->value("name", Json(""));
            job["customer"] = customer->at("id");
            job["customer_name"] = customer->value("name", Json(""));
            job["assigned_to"] = staff.at("id");
            job["assigned_name"] = staff.value("name", Json(""));
            job["title"] = s(title);
            job["workflow"] = s(workflow);
            job["appointment"] = appointment ? appointment->at("id") : Json();
            job["due_at"] = due ? Json(s(ServiceContext::isoText(*due))) : Json();
            job["details"] = details;
            job["lines"] = std::move(lines);
            job["quoted_total"] = s(quoted.fixed2());
            job["status"] = "open";
            job["allowed_states"] = jobStates(QStringLiteral("open"));
            // A new card cannot be billed; jobState() turns this on when the job becomes ready.
            job["can_bill"] = false;
            job["sale"] = nullptr;
            job["created_at"] = s(m_context.clock().nowText());
            // The returned record replaces the local one because it carries the revision, which
            // the client needs for its next state change.
            job = m_context.insert(scope.business, Jobs, std::move(job));
            // The other half of the link. The booking's status stays as it was, but with "job_id"
            // filled it can no longer be rescheduled or given another card.
            if (appointment) {
                (*appointment)["job_id"] = s(id);
                m_context.save(scope.business, Appointments, std::move(*appointment));
            }
            return job;
        },
        201);
}

// Follows the same path as appointmentState(), and also keeps the billing flag and a history of
// the changes.
HttpReply ServiceDeskEndpoints::jobState(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json body = request.jsonObjectBody();
    SqliteTransaction transaction(m_context.db());
    Json job = m_context.record(scope.business, Jobs, request.param(QStringLiteral("id")));
    QString status;
    QString reason;
    checkStateChange(m_context, scope, body, job, status, reason);
    job["status"] = s(status);
    job["allowed_states"] = jobStates(status);
    // Worked out afresh at each change: "ready" without a sale allows billing, and going back to
    // "in_progress" withdraws it.
    job["can_bill"] = status == QLatin1String("ready") && job.value("sale", Json()).is_null();
    // createJob() stores no history, so the first state change starts the list.
    Json history = job.value("history", Json::array());
    history.push_back(event(m_context, scope, status, reason));
    job["history"] = std::move(history);
    job = m_context.save(scope.business, Jobs, std::move(job));
    transaction.commit();
    return HttpReply::json(200, job);
}

// Prints the card from its stored copies of names, prices and total, without looking at the
// catalogue or the customer again. It saves nothing and is open to employees too.
HttpReply ServiceDeskEndpoints::jobDocument(const HttpRequest &request) const
{
    const RequestScope scope = m_context.scope(request);
    const Json job = m_context.record(scope.business, Jobs, request.param(QStringLiteral("id")));
    QStringList lines = {
        json_value::stringAt(job, "title"),
        QStringLiteral("Customer: ") + json_value::stringAt(job, "customer_name"),
        QStringLiteral("Branch: ") + json_value::stringAt(job, "branch_name"),
        QStringLiteral("Assigned: ") + json_value::stringAt(job, "assigned_name"),
        QStringLiteral("Status: ") + words(json_value::stringAt(job, "status")),
    };
    // One arg() call fills the three places in a single pass, so a description containing "%3" is
    // printed unchanged.
    for (const Json &line : job.value("lines", Json::array()))
        lines.append(QStringLiteral("%1 x %2 @ %3")
                         .arg(json_value::text(line.value("quantity", Json())),
                              json_value::stringAt(line, "description"),
                              json_value::text(line.value("unit_price", Json()))));
    // The total is the one fixed when the card was created; it is not added up again from the
    // lines.
    lines.append(QStringLiteral("Quoted total: ") + json_value::stringAt(job, "quoted_total"));
    return pdf(QStringLiteral("Job card ") + json_value::stringAt(job, "reference"), lines);
}
