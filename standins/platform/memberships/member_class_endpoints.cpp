/*
 * Schedules classes, books members into them against their membership terms, and settles each
 * booking as attended, missed or cancelled. Bookings are the source of truth for places: the
 * class's "reserved" figure is a stored copy, counted afresh by placesTaken whenever a handler
 * here changes bookings. That count reads the store, so bookings have to be saved before it runs.
 * A booking starts as "reserved" and can leave that status once. Writing handlers run inside the
 * desk's writeOnce and make their checks before their first save.
 */
#include "platform/memberships/member_class_endpoints.h"

#include <QUuid>

#include "common/http_error.h"
#include "platform/memberships/membership_terms.h"

using namespace membership_terms;
using membership_fields::addError;
using membership_fields::throwIfAny;
using membership_fields::kind;
using membership_fields::refusal;
using membership_fields::s;

namespace {

const QString Base = QStringLiteral("/api/industry/memberships/");
// Members may check in to a class from this long before it starts until it ends.
constexpr qint64 CheckInOpensSeconds = 30 * 60;

// Reads a stored moment back as UTC. Text that does not parse gives an invalid QDateTime rather
// than an error, so callers rely on the record having been written by momentText.
QDateTime momentAt(const Json &record, const char *key)
{
    return QDateTime::fromString(json_value::stringAt(record, key), Qt::ISODateWithMs).toUTC();
}

// The Z in the pattern is literal text, so the conversion to UTC has to come first. It also
// matters on reading: without a zone mark, Qt would take the text as local time. A start given as
// 14:00 at +02:00 is stored as 12:00:00.000Z.
std::string momentText(const QDateTime &moment)
{
    return s(moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")));
}

// Tells whether a booking uses up one of the class's places. Attended and missed bookings go on
// counting after check-in, so a place is not sold twice while the class runs; only a booking in
// another status, such as "cancelled", gives its place back.
bool takesPlace(const Json &booking)
{
    const QString status = json_value::stringAt(booking, "status");
    return status == QLatin1String("reserved") || status == QLatin1String("attended")
           || status == QLatin1String("no_show");
}

}  // namespace

void MemberClassEndpoints::install(HttpRouter &router)
{
    router.add({"GET", "POST"}, Base + QStringLiteral("classes/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listClasses(request) : scheduleClass(request);
    });
    router.add({"POST"}, Base + QStringLiteral("classes/{id}/cancel/"),
               [this](const HttpRequest &request) { return cancelClass(request); });
    router.add({"GET"}, Base + QStringLiteral("classes/{id}/roster/"),
               [this](const HttpRequest &request) { return roster(request); });
    router.add({"GET", "POST"}, Base + QStringLiteral("class-bookings/"), [this](const HttpRequest &request) {
        return request.method() == "GET" ? listBookings(request) : reservePlace(request);
    });
    // The three actions share one handler. The action is captured by value because the loop
    // variable is gone by the time a request arrives. Note that the route says "no-show" while the
    // stored status is "no_show".
    for (const QString &action : {QStringLiteral("attend"), QStringLiteral("no-show"), QStringLiteral("cancel")}) {
        router.add({"POST"}, Base + QStringLiteral("class-bookings/{id}/") + action + QLatin1Char('/'),
                   [this, action](const HttpRequest &request) { return bookingAction(request, action); });
    }
}

QList<Json> MemberClassEndpoints::staffOf(const RecordStore &records, const QString &business, const QString &branch)
{
    // The staff the service desk's staff options list for the branch.
    QList<Json> staff;
    for (Json &member : records.list(business, QStringLiteral("staff"), {}, 0, -1)) {
        // Only an explicit false makes a staff member inactive; a record without "is_active"
        // counts as active.
        if (member.value("is_active", Json(true)) != Json(false) && json_value::text(member.value("branch", Json())) == branch)
            staff.append(std::move(member));
    }
    return staff;
}

// Counts the bookings in the store instead of trusting the class's "reserved" figure. With 8
// reserved, 1 attended and 1 cancelled booking the result is 9.
qint64 MemberClassEndpoints::placesTaken(const RequestScope &scope, const QString &classId) const
{
    qint64 taken = 0;
    for (const Json &booking : m_desk.records().list(scope.business, kind(BookingKind),
                                                     {{QStringLiteral("session"), classId}}, 0, -1))
        taken += takesPlace(booking) ? 1 : 0;
    return taken;
}

// --- classes -------------------------------------------------------------------------------

HttpReply MemberClassEndpoints::listClasses(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    // The branch filter applies only when the query names a branch. Cancelled classes are listed
    // too, told apart by their "cancelled" field.
    QList<RecordFilter> filters;
    if (request.hasQueryItem(QStringLiteral("branch")))
        filters.append({QStringLiteral("branch"), request.queryValue(QStringLiteral("branch"))});
    return m_desk.page(m_desk.records().list(scope.business, kind(ClassKind), filters, 0, -1), request);
}

HttpReply MemberClassEndpoints::scheduleClass(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        MembershipDeskContext::requireStaff(scope);
        Json errors = Json::object();
        const QString title = membership_fields::text(body, "title", errors);
        const QString instructorId = membership_fields::reference(body, "instructor", errors);
        const QString offerId = membership_fields::reference(body, "offer", errors, true);
        const std::optional<QDateTime> startsAt = membership_fields::moment(body, "starts_at", errors);
        const std::optional<QDateTime> endsAt = membership_fields::moment(body, "ends_at", errors);
        const qint64 capacity = membership_fields::wholeNumber(body, "capacity", errors, 1, 1000);
        const QString branchId = membership_fields::reference(body, "branch", errors);
        if (id.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        // This throw has to come before the moments are dereferenced below, since a start or end
        // that could not be read leaves its optional empty. It also spares the lookups for ids
        // that were not given.
        throwIfAny(errors);

        const std::optional<Json> branch = m_desk.records().find(scope.business, QStringLiteral("branches"), branchId);
        if (!branch)
            addError(errors, "branch", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(branchId));
        // Stays null unless the id belongs to an active staff member of the chosen branch, so
        // someone from another branch is refused just like an unknown id.
        Json instructor;
        for (const Json &member : staffOf(m_desk.records(), scope.business, branchId)) {
            if (json_value::text(member.value("id", Json())) == instructorId)
                instructor = member;
        }
        if (instructor.is_null())
            addError(errors, "instructor", QStringLiteral("Choose a staff member of this branch."));
        std::optional<Json> offer;
        // The offer is optional. A class without one is open to members of any offer, as
        // reservePlace reads it; a given offer must belong to the class's branch.
        if (!offerId.isEmpty()) {
            offer = m_desk.records().find(scope.business, kind(OfferKind), offerId);
            if (!offer || json_value::stringAt(*offer, "branch") != branchId)
                addError(errors, "offer", QStringLiteral("Choose an offer of this branch."));
        }
        // A class of zero length is refused as well. Only the end is compared with the clock, so
        // at 10:10 a class from 10:00 to 11:00 can still be entered.
        if (*endsAt <= *startsAt)
            addError(errors, "ends_at", QStringLiteral("A class must end after it starts."));
        else if (*endsAt <= m_desk.now())
            addError(errors, "ends_at", QStringLiteral("This class would already be over."));
        // Past this point the branch is known to exist, which the dereference for "branch_name"
        // below depends on.
        throwIfAny(errors);
        // The search covers the whole business, not just this branch, so an instructor is also
        // protected from clashes with classes recorded elsewhere.
        for (const Json &other : m_desk.records().list(scope.business, kind(ClassKind), {}, 0, -1)) {
            if (other.value("cancelled", false) == true
                || json_value::text(other.value("instructor", Json())) != instructorId)
                continue;
            // Two classes overlap when each starts before the other ends. Against an existing
            // 10:00 to 11:00, a new 10:30 to 11:30 clashes, while 11:00 to 12:00 does not, because
            // touching ends are allowed.
            if (momentAt(other, "starts_at") < *endsAt && *startsAt < momentAt(other, "ends_at")) {
                addError(errors, "instructor", QStringLiteral("This instructor already teaches \"%1\" at that time.")
                                                   .arg(json_value::stringAt(other, "title")));
                throwIfAny(errors);
            }
        }
        if (m_desk.records().find(scope.business, kind(ClassKind), id))
            throw refusal(QStringLiteral("A class with this id already exists."));

        Json session = Json::object();
        session["id"] = s(id);
        session["title"] = s(title);
        session["branch"] = s(branchId);
        // Names are copied into the class beside the ids, so lists and the roster need no further
        // lookups. A later renaming of the branch, instructor or offer does not reach classes
        // already stored.
        session["branch_name"] = branch->value("name", Json());
        session["instructor"] = instructor.value("id", Json());
        // The username stands in only when the staff record has no "name" field at all.
        session["instructor_name"] = instructor.contains("name") ? instructor.at("name") : instructor.value("username", Json());
        session["offer"] = offer ? offer->value("id", Json()) : Json();
        session["offer_name"] = offer ? offer->value("name", Json()) : Json();
        session["starts_at"] = momentText(*startsAt);
        session["ends_at"] = momentText(*endsAt);
        session["reserved"] = 0;
        session["capacity"] = capacity;
        session["cancelled"] = false;
        session["cancel_reason"] = nullptr;
        return HttpReply::json(201, m_desk.insert(scope, kind(ClassKind), std::move(session)));
    });
}

HttpReply MemberClassEndpoints::cancelClass(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        MembershipDeskContext::requireStaff(scope);
        Json session = m_desk.require(scope, kind(ClassKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const QString reason = membership_fields::text(body, "reason", errors);
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(session, body);
        if (session.value("cancelled", false) == true)
            throw refusal(QStringLiteral("This class is already cancelled."));
        const QString classId = json_value::text(session.at("id"));
        // Only bookings still "reserved" are cancelled; attended and missed ones keep their status
        // as a record of what happened. Each booking is taken by value because it is altered and
        // then handed to save.
        for (Json booking : m_desk.records().list(scope.business, kind(BookingKind),
                                                  {{QStringLiteral("session"), classId},
                                                   {QStringLiteral("status"), QStringLiteral("reserved")}},
                                                  0, -1)) {
            booking["status"] = "cancelled";
            booking["reason"] = s(reason);
            m_desk.save(scope, kind(BookingKind), std::move(booking));
        }
        session["cancelled"] = true;
        session["cancel_reason"] = s(reason);
        // Counted after the loop has saved its changes. A class with 5 reserved and 2 attended
        // bookings ends up at 2, not 0.
        session["reserved"] = placesTaken(scope, classId);
        return HttpReply::json(200, m_desk.save(scope, kind(ClassKind), std::move(session)));
    });
}

HttpReply MemberClassEndpoints::roster(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    MembershipDeskContext::requireStaff(scope);
    const Json session = m_desk.require(scope, kind(ClassKind), request.param(QStringLiteral("id")));
    QStringList lines = {
        json_value::stringAt(session, "branch_name") + QStringLiteral(" · ") + json_value::stringAt(session, "starts_at")
            + QStringLiteral(" to ") + json_value::stringAt(session, "ends_at"),
        QStringLiteral("Instructor: ") + json_value::stringAt(session, "instructor_name"),
        QStringLiteral("Places: %1 / %2").arg(session.value("reserved", 0LL)).arg(session.value("capacity", 0LL)),
        QString(),
    };
    // Bookings of every status are printed, cancelled ones included, so the roster can show more
    // names than the "Places" line counts.
    for (const Json &booking : m_desk.records().list(scope.business, kind(BookingKind),
                                                     {{QStringLiteral("session"), json_value::text(session.at("id"))}},
                                                     0, -1))
        lines << QStringLiteral("%1 · %2 · %3")
                     .arg(json_value::stringAt(booking, "customer_name"), json_value::stringAt(booking, "reference"),
                          json_value::stringAt(booking, "status"));
    return MembershipDeskContext::pdf(QStringLiteral("Class roster: ") + json_value::stringAt(session, "title"), lines);
}

// --- bookings ------------------------------------------------------------------------------

HttpReply MemberClassEndpoints::listBookings(const HttpRequest &request)
{
    const RequestScope scope = m_desk.scope(request);
    // Filters are added only for the query items present, so a request can narrow by class,
    // membership and status together or by none of them.
    QList<RecordFilter> filters;
    for (const char *field : {"session", "enrollment", "status"}) {
        const QString name = QString::fromLatin1(field);
        if (request.hasQueryItem(name))
            filters.append({name, request.queryValue(name)});
    }
    return m_desk.page(m_desk.records().list(scope.business, kind(BookingKind), filters, 0, -1), request);
}

HttpReply MemberClassEndpoints::reservePlace(const HttpRequest &request)
{
    return m_desk.writeOnce(request, "id", [&](const RequestScope &scope, const Json &body) {
        const QString id = json_value::stringAt(body, "id");
        Json errors = Json::object();
        const QString termId = membership_fields::reference(body, "enrollment", errors);
        const QString classId = membership_fields::reference(body, "session", errors);
        if (id.isEmpty())
            addError(errors, "id", QString::fromLatin1(error_texts::required));
        throwIfAny(errors);
        Json session = m_desk.require(scope, kind(ClassKind), classId);
        // A missing membership is reported as an error on the "enrollment" field, so find is used
        // here where the class goes through require.
        const std::optional<Json> term = m_desk.records().find(scope.business, kind(EnrollmentKind), termId);
        if (!term) {
            addError(errors, "enrollment", QStringLiteral("Invalid pk \"%1\" - object does not exist.").arg(termId));
            throwIfAny(errors);
        }
        const QDateTime startsAt = momentAt(session, "starts_at");
        // Memberships are valid by day and classes by moment, so the start is turned into a
        // calendar day once. The validity and freeze checks below judge that day, not the day of
        // booking.
        const QDate classDay = MembershipDeskContext::dayOf(startsAt);
        if (session.value("cancelled", false) == true)
            throw refusal(QStringLiteral("This class has been cancelled."));
        // Booking stays open after the class has begun and closes at its end; a class ending
        // exactly now is already over.
        if (momentAt(session, "ends_at") <= m_desk.now())
            throw refusal(QStringLiteral("This class is over."));
        if (json_value::stringAt(*term, "branch") != json_value::stringAt(session, "branch"))
            throw refusal(QStringLiteral("This membership is for another branch."));
        // An empty offer on the class skips this check, so a member of any offer may book.
        const QString offer = json_value::text(session.value("offer", Json()));
        if (!offer.isEmpty() && json_value::text(term->value("offer", Json())) != offer)
            throw refusal(QStringLiteral("This class is only for members of \"%1\".")
                              .arg(json_value::stringAt(session, "offer_name")));
        // An active status is not enough by itself: the term must also name the sale that paid for
        // it.
        if (json_value::stringAt(*term, "status") != QLatin1String("active") || json_value::stringAt(*term, "sale").isEmpty())
            throw refusal(QStringLiteral("Only a paid, active membership can book a class."));
        // The end day is exclusive. A term from 1 March to 1 April covers a class on 31 March but
        // not one on 1 April.
        if (classDay < dateAt(*term, "starts_on") || classDay >= dateAt(*term, "ends_on"))
            throw refusal(QStringLiteral("The membership is not valid on the class day."));
        if (freezeInForce(*term, m_desk.records(), scope.business, classDay))
            throw refusal(QStringLiteral("The membership is frozen on the class day."));
        // Reserving only checks that a visit is left. The visit itself is recorded at check-in, in
        // bookingAction.
        if (!hasVisitLeft(*term))
            throw refusal(QStringLiteral("No visits are left on this membership."));
        // A member holds at most one place per class, but a cancelled booking does not stand in
        // the way of booking again.
        for (const Json &booking : m_desk.records().list(scope.business, kind(BookingKind),
                                                         {{QStringLiteral("session"), classId},
                                                          {QStringLiteral("enrollment"), termId}},
                                                         0, -1)) {
            if (takesPlace(booking))
                throw refusal(QStringLiteral("This member already has a place in this class."));
        }
        // The limit is tested against a fresh count before the new booking exists, so equality
        // already means full: with a capacity of 12, the twelfth booking sees 11 and passes, the
        // thirteenth sees 12 and is refused.
        if (placesTaken(scope, classId) >= session.value("capacity", 0LL))
            throw refusal(QStringLiteral("This class is full."));
        if (m_desk.records().find(scope.business, kind(BookingKind), id))
            throw refusal(QStringLiteral("A booking with this id already exists."));

        Json booking = Json::object();
        booking["id"] = s(id);
        booking["session"] = s(classId);
        booking["enrollment"] = s(termId);
        booking["customer"] = term->value("customer", Json());
        booking["customer_name"] = term->value("customer_name", Json());
        booking["reference"] = term->value("reference", Json());
        // The class's title, branch and times are copied onto the booking. bookingAction later
        // reads the times from this copy, so any new code that moves a class must update its
        // bookings too.
        booking["title"] = session.value("title", Json());
        booking["branch"] = session.value("branch", Json());
        booking["branch_name"] = session.value("branch_name", Json());
        booking["starts_at"] = session.value("starts_at", Json());
        booking["ends_at"] = session.value("ends_at", Json());
        booking["status"] = "reserved";
        booking["attendance"] = nullptr;
        booking["reason"] = nullptr;
        // The insert comes before the count below, so that the new booking is included in the
        // class's "reserved" figure.
        booking = m_desk.insert(scope, kind(BookingKind), std::move(booking));
        session["reserved"] = placesTaken(scope, classId);
        m_desk.save(scope, kind(ClassKind), std::move(session));
        return HttpReply::json(201, booking);
    });
}

HttpReply MemberClassEndpoints::bookingAction(const HttpRequest &request, const QString &action)
{
    return m_desk.writeOnce(request, "operation_id", [&](const RequestScope &scope, const Json &body) {
        // Of the three actions, only the no-show asks for staff here.
        if (action == QLatin1String("no-show"))
            MembershipDeskContext::requireStaff(scope);
        Json booking = m_desk.require(scope, kind(BookingKind), request.param(QStringLiteral("id")));
        Json errors = Json::object();
        const QString reason = membership_fields::text(body, "reason", errors);
        throwIfAny(errors);
        MembershipDeskContext::checkRevision(booking, body);
        // Attended, missed and cancelled are final. This keeps a second check-in from recording
        // another visit and a cancelled place from being taken back without the capacity check.
        if (json_value::stringAt(booking, "status") != QLatin1String("reserved"))
            throw refusal(QStringLiteral("This booking is %1; it can no longer be changed.")
                              .arg(json_value::stringAt(booking, "status")));
        const QDateTime now = m_desk.now();
        const QDateTime startsAt = momentAt(booking, "starts_at");
        const QDateTime endsAt = momentAt(booking, "ends_at");
        booking["reason"] = s(reason);
        if (action == QLatin1String("attend")) {
            // The opening moment is included and the end is not: for a class from 10:00 to 11:00,
            // check-in works from 09:30:00 until just before 11:00:00.
            if (now < startsAt.addSecs(-CheckInOpensSeconds) || now >= endsAt)
                throw refusal(QStringLiteral("Class check-in opens 30 minutes before the class and closes at its end."));
            const Json term = m_desk.require(scope, kind(EnrollmentKind), json_value::stringAt(booking, "enrollment"));
            // The class visit's id follows from the booking, so a resent check-in finds it.
            const QString visitId = QUuid::createUuidV5(QUuid(QStringLiteral("{3c1f7a52-8b0e-4d6a-9f21-5e7b0c4d2a18}")),
                                                        json_value::text(booking.at("id")))
                                        .toString(QUuid::WithoutBraces);
            // A version 5 UUID is computed from its namespace and name, so the same booking gives
            // the same visit id each time; changing the namespace would break that match. The
            // visit is recorded before the booking changes, so if this call throws, the booking is
            // still "reserved".
            recordVisit(term, visitId, booking.at("id"), m_desk.nowText(), m_desk.records(), scope.business,
                        m_desk.today());
            booking["status"] = "attended";
            booking["attendance"] = s(visitId);
        } else if (action == QLatin1String("no-show")) {
            // A no-show has a lower bound only, so staff can still record it after the class has
            // ended.
            if (now < startsAt)
                throw refusal(QStringLiteral("A no-show can be recorded once the class has started."));
            booking["status"] = "no_show";
        } else {
            // Reached for "cancel", the one remaining action that install registers.
            booking["status"] = "cancelled";
        }
        // Saved before the recount, since placesTaken reads the stored status. Cancelling one of 9
        // counted bookings brings the class to 8, while attending or missing leaves it at 9.
        booking = m_desk.save(scope, kind(BookingKind), std::move(booking));
        const QString classId = json_value::stringAt(booking, "session");
        // If the class record is not found, the recount is skipped and the booking's change still
        // stands.
        if (std::optional<Json> session = m_desk.records().find(scope.business, kind(ClassKind), classId)) {
            (*session)["reserved"] = placesTaken(scope, classId);
            m_desk.save(scope, kind(ClassKind), std::move(*session));
        }
        return HttpReply::json(200, booking);
    });
}
