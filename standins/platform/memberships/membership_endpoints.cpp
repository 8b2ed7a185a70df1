/*
 * Answers the HTTP requests for membership terms, their freezes, the offers they are quoted from,
 * and members' visits. Reads resolve the scope and return a page or a PDF, while writes run
 * through the desk context, once per client key and in one transaction, with their checks made
 * before anything is stored. The term record ties the handlers together: its ends_on,
 * active_freeze, open_visit and visits_used must agree with the freeze and visit records, so
 * handlers that change one side save the other in the same transaction. Most terms in replies pass
 * through shown, which works from the stored record and the business's current day.
 */
#include "platform/memberships/membership_endpoints.h"

#include <algorithm>

#include "common/http_error.h"
#include "platform/memberships/membership_terms.h"
#include "platform/sale_amount.h"

using namespace membership_terms;
using membership_fields::addError;
using membership_fields::throwIfAny;
using membership_fields::kind;
using membership_fields::refusal;
using membership_fields::s;

namespace {

// Ends with a slash, so the route tails are appended without a leading one.
const QString Base = QStringLiteral("/api/industry/memberships/");

// Newest first: the desk shows the latest terms and visits at the top.
QList<Json> newestFirst(QList<Json> records)
{
    // Reversing gives the newest first only as long as the store lists records oldest first.
    std::reverse(records.begin(), records.end());
    return records;
}

bool matchesSearch(const Json &enrollment, const QString &search)
{
    // An empty search matches every term. Otherwise the text may appear anywhere in one of the
    // three fields, in either case, so "ann" finds "Joanna".
    if (search.isEmpty())
        return true;
    for (const char *key : {"customer_name", "reference", "name"}) {
        if (json_value::stringAt(enrollment, key).contains(search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

}  // namespace

void MembershipEndpoints::install(HttpRouter &router)
{
    // Turns a member function into a handler the router can call. The handlers here capture this
    // object, so it must outlive the router's use of them.
    const auto bind = [this](HttpReply (MembershipEndpoints::*handler)(const HttpRequest &)) {
        return [this, handler](const HttpRequest &request) { return (this->*handler)(request); };
    };
    router.add({"GET", "POST"}, Base + QStringLiteral("enrollments/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listEnrollments(request) : createQuote(request);
    });
    router.add({"POST"}, Base + QStringLiteral("enrollments/{id}/state/"), bind(&MembershipEndpoints::changeState));
    router.add({"POST"}, Base + QStringLiteral("enrollments/{id}/freezes/"), bind(&MembershipEndpoints::approveFreeze));
    router.add({"GET"}, Base + QStringLiteral("enrollments/{id}/statement/"), bind(&MembershipEndpoints::statement));
    // Creating and updating share the path without an id; updateOffer takes the offer's id from
    // the body.
    router.add({"GET", "POST", "PUT"}, Base + QStringLiteral("offers/"), [this](const HttpRequest &request) {
        if (request.method() == "GET")
            return listOffers(request);
        return request.method() == "POST" ? createOffer(request) : updateOffer(request);
    });
    router.add({"POST"}, Base + QStringLiteral("freezes/{id}/resume/"), bind(&MembershipEndpoints::resumeFreeze));
    router.add({"GET", "POST"}, Base + QStringLiteral("attendance/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listAttendance(request) : checkIn(request);
    });
    router.add({"POST"}, Base + QStringLiteral("attendance/{id}/checkout/"), bind(&MembershipEndpoints::checkOut));
    router.add({"POST"}, Base + QStringLiteral("attendance/{id}/void/"), bind(&MembershipEndpoints::voidVisit));
}

// --- terms ---------------------------------------------------------------------------------

HttpReply MembershipEndpoints::listEnrollments(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    QList<RecordFilter> filters;
    for (const char *field : {"branch", "status", "customer", "offer"}) {
        const QString name = QString::fromLatin1(field);
        // A query item that is present but empty still filters, by the empty text. The status
        // filter compares the stored status, not the effective_status seen in replies.
        if (request.hasQueryItem(name))
            filters.append({name, request.queryValue(name)});
    }
    const QString search = MembershipDeskContext::formQueryValue(request, QStringLiteral("q")).trimmed();
    // Read once, so all rows of the list are judged against the same day even if midnight passes
    // meanwhile.
    const QDate today = m_desk.today();
    QList<Json> shownTerms;
    for (Json &term : newestFirst(m_desk.records().list(scope.business, kind(EnrollmentKind), filters, 0, -1))) {
        // The search runs on the stored record first, so terms that do not match are never
        // prepared for display.
        if (matchesSearch(term, search))
            shownTerms.append(shown(std::move(term), m_desk.records(), scope.business, today));
    }
    return m_desk.page(std::move(shownTerms), request);
}

HttpReply MembershipEndpoints::createQuote(const HttpRequest &request)
{
    // Checks come in three rounds: the form of the fields, then the offer, customer and start
    // date, then the id. Each of the first two rounds reports all its errors together.
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        Json errors = Json::object();
        if (id.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        const QString offerId = membership_fields::reference(body, "offer", errors);
        const QString customerId = membership_fields::reference(body, "customer", errors);
        const std::optional<QDate> startsOn = membership_fields::date(body, "starts_on", errors);
        // Past this point the start date is known to be set, which the dereferences below rely on.
        throwIfAny(errors);
        const std::optional<Json> offer = m_desk.records().find(scope.business, kind(OfferKind), offerId);
        // An unknown offer and an inactive one get the same text.
        if (!offer || offer->value("active", false) != true)
            addError(errors, "offer", QStringLiteral("This membership offer is not available for new enrollments."));
        const std::optional<Json> customer = m_desk.records().find(scope.business, QStringLiteral("customers"), customerId);
        if (!customer)
            addError(errors, "customer", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(customerId));
        const QDate today = m_desk.today();
        // Both ends are allowed: with today at 1 March 2025, a term may start from that day up to
        // 2 March 2026.
        if (*startsOn < today)
            addError(errors, "starts_on", QStringLiteral("A term cannot start before today."));
        else if (*startsOn > today.addDays(366))
            addError(errors, "starts_on", QStringLiteral("A term can start at most 366 days ahead."));
        throwIfAny(errors);
        // A resend of a successful request is answered from its key before this code runs, so a
        // term found here was stored by something else.
        if (m_desk.records().find(scope.business, kind(EnrollmentKind), id))
            throw refusal(QStringLiteral("A membership term with this id already exists."));
        // The offer and customer records go into quote whole, and the reference is drawn only
        // after all checks have passed.
        const Json term = m_desk.insert(scope, kind(EnrollmentKind),
                                        quote(id, *offer, *customer, *startsOn,
                                              nextReference(m_desk.records(), scope.business), m_desk.nowText(),
                                              m_desk.records(), scope.business));
        return HttpReply::json(201, shown(term, m_desk.records(), scope.business, today));
    });
}

HttpReply MembershipEndpoints::changeState(const HttpRequest &request)
{
    // Allows three moves: pending to cancelled, active to suspended, and suspended to active. Each
    // is judged by the stored status, not by the effective one.
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireStaff(scope);
        Json term = m_desk.require(scope, kind(EnrollmentKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const QString status = membership_fields::text(body, "status", errors);
        membership_fields::text(body, "reason", errors);
        throwIfAny(errors);
        // Comes before the status rules, so a desk working from an old copy is told to reload and
        // not that its move is forbidden.
        MembershipDeskContext::checkRevision(term, body);
        const QString current = json_value::stringAt(term, "status");
        const QDate today = m_desk.today();
        if (status == QLatin1String("cancelled")) {
            if (current != QLatin1String("pending"))
                throw refusal(QStringLiteral("Only an unpaid quote can be cancelled."));
        } else if (status == QLatin1String("suspended")) {
            if (current != QLatin1String("active"))
                throw refusal(QStringLiteral("Only an active term can be suspended."));
        } else if (status == QLatin1String("active")) {
            if (current != QLatin1String("suspended"))
                throw refusal(QStringLiteral("Only a suspended term can be resumed."));
            // The end date is not part of the term: one with ends_on 1 July can be resumed on 30
            // June but not on 1 July.
            if (today >= dateAt(term, "ends_on"))
                throw refusal(QStringLiteral("This term has ended. Quote a new term instead."));
        } else {
            // Any other status, "pending" included, is a field error. The throw always happens
            // here because an error was just added, so an unknown status never reaches the save.
            addError(errors, "status", QStringLiteral("\"%1\" is not a valid choice.").arg(status));
            throwIfAny(errors);
        }
        term["status"] = s(status);
        term = m_desk.save(scope, kind(EnrollmentKind), std::move(term));
        return HttpReply::json(200, shown(term, m_desk.records(), scope.business, today));
    });
}

HttpReply MembershipEndpoints::approveFreeze(const HttpRequest &request)
{
    // A freeze starts today and pushes the term's end back by the same number of days, so the
    // member loses none. Example: a 10-day freeze approved on 1 June runs to 11 June, and a term
    // ending 30 June then ends 10 July.
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        MembershipDeskContext::requireStaff(scope);
        Json term = m_desk.require(scope, kind(EnrollmentKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const qint64 days = membership_fields::wholeNumber(body, "days", errors, 1, 90);
        const QString reason = membership_fields::text(body, "reason", errors);
        if (id.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(term, body);
        const QDate today = m_desk.today();
        // Uses the effective status, which takes the records and today into account; the stored
        // status alone does not decide whether the term is in force.
        if (effectiveStatus(term, m_desk.records(), scope.business, today) != QLatin1String("active"))
            throw refusal(QStringLiteral("Only a term in force can be frozen."));
        if (!json_value::stringAt(term, "open_visit").isEmpty())
            throw refusal(QStringLiteral("Check the member out before freezing the term."));
        // The first day after the freeze, so the frozen days are today up to the day before it.
        const QDate until = today.addDays(days);
        // Only bookings still reserved block a freeze; those with another status are left out by
        // the filter.
        for (const Json &booking : m_desk.records().list(scope.business, QStringLiteral("membership_class_bookings"),
                                                         {{QStringLiteral("enrollment"), json_value::text(term.at("id"))},
                                                          {QStringLiteral("status"), QStringLiteral("reserved")}},
                                                         0, -1)) {
            // The class's start is turned into the business's calendar day before comparing,
            // because a late UTC time can fall on the next day there.
            const QDate day = MembershipDeskContext::dayOf(QDateTime::fromString(json_value::stringAt(booking, "starts_at"), Qt::ISODateWithMs));
            // With a freeze from 1 June until 11 June, a class on 10 June blocks it and one on 11
            // June does not.
            if (day >= today && day < until)
                throw refusal(QStringLiteral("Cancel the class bookings that fall in the freeze first."));
        }
        if (m_desk.records().find(scope.business, kind(FreezeKind), id))
            throw refusal(QStringLiteral("A freeze with this id already exists."));

        Json freeze = Json::object();
        freeze["id"] = s(id);
        freeze["enrollment"] = term.at("id");
        freeze["starts_on"] = dateText(today);
        freeze["ends_on"] = dateText(until);
        freeze["days"] = days;
        freeze["reason"] = s(reason);
        freeze["approved_by"] = scope.actor.value("username", Json());
        // Both resume fields stay null until resumeFreeze fills them in.
        freeze["resumed_on"] = nullptr;
        freeze["resume_reason"] = nullptr;
        m_desk.insert(scope, kind(FreezeKind), freeze);
        // Freeze and term are stored in the same transaction, so the end never moves without a
        // freeze that explains it. resumeFreeze later takes back the unused part of these days.
        term["ends_on"] = dateText(dateAt(term, "ends_on").addDays(days));
        term["active_freeze"] = s(id);
        term = m_desk.save(scope, kind(EnrollmentKind), std::move(term));
        return HttpReply::json(201, shown(term, m_desk.records(), scope.business, today));
    });
}

HttpReply MembershipEndpoints::resumeFreeze(const HttpRequest &request)
{
    // Ends a freeze early and takes the days not used off the term's end again.
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireStaff(scope);
        Json freeze = m_desk.require(scope, kind(FreezeKind), request.param(QStringLiteral("id")));
        Json term = m_desk.require(scope, kind(EnrollmentKind), json_value::stringAt(freeze, "enrollment"));
        Json errors = Json::object();
        const QString reason = membership_fields::text(body, "reason", errors);
        throwIfAny(errors);
        // The path names the freeze, but the revision in the body is that of its term, the record
        // whose end date and active_freeze are at stake.
        MembershipDeskContext::checkRevision(term, body);
        const QDate today = m_desk.today();
        const std::optional<Json> inForce = freezeInForce(term, m_desk.records(), scope.business, today);
        // The term must be frozen today, and by this very freeze. One that has run out or was
        // already resumed is refused, so its days cannot be taken back twice.
        if (!inForce || inForce->value("id", Json()) != freeze.value("id", Json()))
            throw refusal(QStringLiteral("This freeze is no longer in force."));
        // Must be computed before ends_on is overwritten below. A freeze until 11 June resumed on
        // 5 June leaves 6 days, so a term moved to 10 July goes back to 4 July: its original 30
        // June plus the 4 days really frozen. Resumed on its first day, it gives back all the
        // days.
        const qint64 unused = today.daysTo(dateAt(freeze, "ends_on"));
        freeze["ends_on"] = dateText(today);
        freeze["resumed_on"] = dateText(today);
        freeze["resume_reason"] = s(reason);
        m_desk.save(scope, kind(FreezeKind), std::move(freeze));
        term["ends_on"] = dateText(dateAt(term, "ends_on").addDays(-unused));
        term["active_freeze"] = nullptr;
        term = m_desk.save(scope, kind(EnrollmentKind), std::move(term));
        return HttpReply::json(200, shown(term, m_desk.records(), scope.business, today));
    });
}

HttpReply MembershipEndpoints::statement(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    // The term is passed through shown first, because the lines below print effective_status and
    // visits_left as well as stored fields.
    const Json term = shown(m_desk.require(scope, kind(EnrollmentKind), request.param(QStringLiteral("id"))),
                            m_desk.records(), scope.business, m_desk.today());
    // Absent and null fields are read the same way, and the lines below test for empty text to
    // print "unpaid" or "unlimited".
    const auto field = [&term](const char *key) { return json_value::text(term.value(key, Json())); };
    QStringList lines = {
        QStringLiteral("Reference: ") + field("reference"),
        QStringLiteral("Member: ") + field("customer_name"),
        QStringLiteral("Membership: ") + field("name") + QStringLiteral(" · ") + field("branch_name"),
        QStringLiteral("Term: ") + field("starts_on") + QStringLiteral(" to ") + field("ends_on")
            + QStringLiteral(" (end date excluded)"),
        QStringLiteral("Status: ") + field("status") + QStringLiteral(" (in force: ") + field("effective_status")
            + QStringLiteral(")"),
        QStringLiteral("Fee: KES ") + field("total") + QStringLiteral(" · ")
            + (field("sale").isEmpty() ? QStringLiteral("unpaid") : QStringLiteral("paid")),
        QStringLiteral("Visits used: ") + field("visits_used") + QStringLiteral(" · Visits left: ")
            + (field("visits_left").isEmpty() ? QStringLiteral("unlimited") : field("visits_left")),
        QString(),
        QStringLiteral("Freezes"),
    };
    const QString termId = field("id");
    // The reason is filled in last because it is free text: a "%3" typed in it would otherwise be
    // taken for a placeholder by a later arg call.
    for (const Json &freeze : m_desk.records().list(scope.business, kind(FreezeKind),
                                                    {{QStringLiteral("enrollment"), termId}}, 0, -1))
        lines << QStringLiteral("  %1 to %2 · %3 days · %4")
                     .arg(json_value::stringAt(freeze, "starts_on"), json_value::stringAt(freeze, "ends_on"))
                     .arg(freeze.value("days", 0LL))
                     .arg(json_value::stringAt(freeze, "reason"));
    lines << QString() << QStringLiteral("Visits");
    for (const Json &visit : m_desk.records().list(scope.business, kind(AttendanceKind),
                                                   {{QStringLiteral("enrollment"), termId}}, 0, -1)) {
        QString line = QStringLiteral("  In %1 · Out %2").arg(json_value::stringAt(visit, "checked_in_at"),
                                                               json_value::stringAt(visit, "checked_out_at"));
        // Corrected visits stay on the statement, marked with the reason, so it accounts for every
        // recorded visit of the term.
        if (!json_value::stringAt(visit, "voided_at").isEmpty())
            line += QStringLiteral(" · corrected: ") + json_value::stringAt(visit, "correction_reason");
        lines << line;
    }
    return MembershipDeskContext::pdf(QStringLiteral("Membership statement ") + field("reference"), lines);
}

// --- offers --------------------------------------------------------------------------------

HttpReply MembershipEndpoints::listOffers(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    QList<RecordFilter> filters;
    if (request.hasQueryItem(QStringLiteral("branch")))
        filters.append({QStringLiteral("branch"), request.queryValue(QStringLiteral("branch"))});
    // Has three states: without the query item all offers are listed, "true" in upper or lower
    // case lists the active ones, and any other text the inactive ones.
    std::optional<bool> active;
    if (request.hasQueryItem(QStringLiteral("active")))
        active = request.queryValue(QStringLiteral("active")).toLower() == QLatin1String("true");
    QList<Json> offers;
    for (Json &offer : m_desk.records().list(scope.business, kind(OfferKind), filters, 0, -1)) {
        if (!active || offer.value("active", false) == *active)
            offers.append(std::move(offer));
    }
    return m_desk.page(std::move(offers), request);
}

Json MembershipEndpoints::offerFromBody(const RequestScope &scope, const Json &body, const Json *current)
{
    // Builds the whole offer record for both create and update; current is null on create. The
    // form of the fields is checked first, and the rules that need other records after that.
    Json errors = Json::object();
    const QString branchId = membership_fields::reference(body, "branch", errors);
    const QString name = membership_fields::text(body, "name", errors);
    const qint64 days = membership_fields::wholeNumber(body, "duration_days", errors, 1, 3660);
    const qint64 visits = membership_fields::wholeNumber(body, "visit_limit", errors, 0, 100000);
    const QString price = membership_fields::money(body, "price", errors, QStringLiteral("0"));
    const bool active = membership_fields::flag(body, "active", errors);
    const QString serviceId = membership_fields::reference(body, "service", errors, true);
    throwIfAny(errors);

    const std::optional<Json> branch = m_desk.records().find(scope.business, QStringLiteral("branches"), branchId);
    if (!branch)
        addError(errors, "branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branchId));
    // Offers stay with the branch they were created for; on create there is nothing to compare
    // with.
    if (current && json_value::stringAt(*current, "branch") != branchId)
        addError(errors, "branch", QStringLiteral("The branch of an offer cannot be changed."));
    std::optional<Json> service;
    QString taxRate;
    bool taxInclusive = true;
    if (!serviceId.isEmpty()) {
        service = m_desk.records().find(scope.business, QStringLiteral("products"), serviceId);
        // An update may keep the service the offer already has even if it has since been archived,
        // so the price or name can still be edited. Switching to an archived service, or naming a
        // product that no longer exists, is refused.
        const bool keptAsIs = current && json_value::stringAt(*current, "service") == serviceId;
        const bool offered = service && json_value::stringAt(*service, "item_kind") == QLatin1String("service")
                             && service->value("archived", false) != true;
        if (!service || (!offered && !keptAsIs)) {
            addError(errors, "service", QStringLiteral("Choose a service that is offered for sale."));
        } else {
            // With a service, the tax settings are copied from it, and those in the body are not
            // read.
            taxRate = json_value::stringAt(*service, "tax_rate");
            taxInclusive = service->value("tax_inclusive", false) == true;
        }
    } else {
        // Without a service the body must bring its own tax settings, with a rate from 0 to 100.
        taxRate = membership_fields::money(body, "tax_rate", errors, QStringLiteral("0"));
        taxInclusive = membership_fields::flag(body, "tax_inclusive", errors);
        // An empty rate means money has already noted an error; testing for it first keeps the
        // dereference from hitting an empty amount.
        if (!taxRate.isEmpty() && *SaleAmount::from(Json(taxRate.toStdString())) > SaleAmount(100))
            addError(errors, "tax_rate", QStringLiteral("Ensure this value is less than or equal to 100."));
    }
    // A missing branch has added an error, so the branch can be dereferenced below.
    throwIfAny(errors);

    // The record is built from nothing and replaces the stored one on update, so a new offer field
    // must be added here or an update will drop it. The revision is left to the callers.
    Json offer = Json::object();
    offer["id"] = body.value("id", Json());
    offer["name"] = s(name);
    offer["branch"] = s(branchId);
    offer["branch_name"] = branch->value("name", Json());
    offer["price"] = s(price);
    offer["duration_days"] = days;
    offer["visit_limit"] = visits;
    offer["active"] = active;
    offer["service"] = service ? Json(s(serviceId)) : Json();
    // The display name is preferred, with the plain name used when that field is absent.
    offer["service_name"] = service ? service->value("display_name", service->value("name", Json())) : Json();
    offer["tax_rate"] = s(taxRate);
    offer["tax_inclusive"] = taxInclusive;
    return offer;
}

HttpReply MembershipEndpoints::createOffer(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        // The role is checked before the fields, so a caller who may not create offers gets 403
        // and no field errors.
        MembershipDeskContext::requireAdministrator(scope);
        if (id.isEmpty()) {
            Json errors = Json::object();
            addError(errors, "id", QString::fromLatin1(error_texts::required));
            throwIfAny(errors);
        }
        if (m_desk.records().find(scope.business, kind(OfferKind), id))
            throw refusal(QStringLiteral("An offer with this id already exists."));
        // insert sets revision 1, which the first update must then send back.
        const Json offer = m_desk.insert(scope, kind(OfferKind), offerFromBody(scope, body, nullptr));
        return HttpReply::json(201, offer);
    });
}

HttpReply MembershipEndpoints::updateOffer(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    const Json body = request.jsonObjectBody();
    const QString id = json_value::stringAt(body, "id");
    // An update carries no operation id; the offer and the revision it was made from name it, so
    // a resend of the same change answers the first answer and any other change is stale.
    const QString key = id.isEmpty() ? QString()
                                     : QStringLiteral("membership-offer:%1:%2").arg(id, json_value::text(body.value("revision", Json())));
    // Calls write directly because the key is put together here and is not a body field: offer
    // "gold" at revision 3 gives "membership-offer:gold:3".
    return m_desk.write(scope, request, body, key, [&] {
        MembershipDeskContext::requireAdministrator(scope);
        const Json current = m_desk.require(scope, kind(OfferKind), id);
        MembershipDeskContext::checkRevision(current, body);
        Json offer = offerFromBody(scope, body, &current);
        // The rebuilt offer has no revision, so the current one is carried over for save to raise,
        // for example from 3 to 4. Without this line save would count from 0 and store 1 every
        // time.
        offer["revision"] = current.value("revision", 0LL);
        offer = m_desk.save(scope, kind(OfferKind), std::move(offer));
        return HttpReply::json(200, offer);
    });
}

// --- visits --------------------------------------------------------------------------------

HttpReply MembershipEndpoints::listAttendance(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    QList<RecordFilter> filters;
    for (const char *field : {"branch", "enrollment", "customer"}) {
        const QString name = QString::fromLatin1(field);
        if (request.hasQueryItem(name))
            filters.append({name, request.queryValue(name)});
    }
    // Visits are listed as stored, with corrected ones included.
    return m_desk.page(newestFirst(m_desk.records().list(scope.business, kind(AttendanceKind), filters, 0, -1)),
                       request);
}

HttpReply MembershipEndpoints::checkIn(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        Json errors = Json::object();
        if (id.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        // An employee may check members in: no role is asked for here or in checkOut, unlike in
        // voidVisit.
        const QString termId = membership_fields::reference(body, "enrollment", errors);
        throwIfAny(errors);
        std::optional<Json> found = m_desk.records().find(scope.business, kind(EnrollmentKind), termId);
        if (!found) {
            addError(errors, "enrollment", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(termId));
            throwIfAny(errors);
        }
        // The visit itself is made by recordVisit, inside this transaction. A body without
        // class_booking passes null.
        const Json visit = recordVisit(*found, id, body.value("class_booking", Json()), m_desk.nowText(),
                                       m_desk.records(), scope.business, m_desk.today());
        return HttpReply::json(201, visit);
    });
}

HttpReply MembershipEndpoints::checkOut(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        Json visit = m_desk.require(scope, kind(AttendanceKind), request.param(QStringLiteral("id")));
        // The revision here is the visit's own, not the term's.
        MembershipDeskContext::checkRevision(visit, body);
        // A corrected visit is refused before the check for an earlier check-out, so it gets the
        // text that explains why.
        if (!json_value::stringAt(visit, "voided_at").isEmpty())
            throw refusal(QStringLiteral("This visit was corrected; it cannot be checked out."));
        if (!json_value::stringAt(visit, "checked_out_at").isEmpty())
            throw refusal(QStringLiteral("This visit is already checked out."));
        visit["checked_out_at"] = s(m_desk.nowText());
        visit = m_desk.save(scope, kind(AttendanceKind), std::move(visit));
        // If the term cannot be found, the check-out still stands and only the update of the term
        // is skipped.
        if (std::optional<Json> term = m_desk.records().find(scope.business, kind(EnrollmentKind),
                                                             json_value::stringAt(visit, "enrollment"))) {
            // The term's open_visit is cleared only when it names this visit, so a different visit
            // that is still open keeps its mark. While the mark is set, approveFreeze refuses the
            // term.
            if (term->value("open_visit", Json()) == visit.at("id")) {
                (*term)["open_visit"] = nullptr;
                m_desk.save(scope, kind(EnrollmentKind), std::move(*term));
            }
        }
        return HttpReply::json(200, visit);
    });
}

HttpReply MembershipEndpoints::voidVisit(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireStaff(scope);
        Json visit = m_desk.require(scope, kind(AttendanceKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const QString reason = membership_fields::text(body, "reason", errors);
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(visit, body);
        if (!json_value::stringAt(visit, "voided_at").isEmpty())
            throw refusal(QStringLiteral("This visit was already corrected."));
        // The visit is never deleted: it is stamped with the time and reason, and that stamp is
        // what later blocks a second correction or a check-out.
        visit["voided_at"] = s(m_desk.nowText());
        visit["correction_reason"] = s(reason);
        visit = m_desk.save(scope, kind(AttendanceKind), std::move(visit));
        if (std::optional<Json> term = m_desk.records().find(scope.business, kind(EnrollmentKind),
                                                             json_value::stringAt(visit, "enrollment"))) {
            // A corrected visit can no longer be checked out, so the open mark has to be cleared
            // here if it names this visit. The visit is given back to the member whether or not it
            // was still open: visits_used goes from 3 to 2, and 0 stays 0.
            if (term->value("open_visit", Json()) == visit.at("id"))
                (*term)["open_visit"] = nullptr;
            (*term)["visits_used"] = qMax<qint64>(0, term->value("visits_used", 0LL) - 1);
            m_desk.save(scope, kind(EnrollmentKind), std::move(*term));
        }
        return HttpReply::json(200, visit);
    });
}
