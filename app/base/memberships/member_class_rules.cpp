/*
 * Holds the rules of the membership classes desk as functions without state: paths, the buttons
 * for a class or booking, the texts of the cards, the members who fit a class, and the request
 * bodies. A record from the platform goes in and a list, text or JSON comes out. The body builders
 * work on a copy of the form's values and then write their own fields over it.
 */
#include "base/memberships/member_class_rules.h"

#include "base/memberships/membership_actions.h"
#include "base/util/local_time_text.h"
#include "base/util/whole_number.h"
#include "base/net/http_address.h"

namespace member_class_rules {

namespace {

const QString Dot = QStringLiteral(" · ");

QString path(const QStringList &segments)
{
    return http::apiPath(QStringList{QStringLiteral("industry"), QStringLiteral("memberships")} + segments);
}

}  // namespace

QString classesPath()
{
    return path({QStringLiteral("classes")});
}

QString bookingsPath()
{
    return path({QStringLiteral("class-bookings")});
}

QString cancelClassPath(const QString &classId)
{
    return path({QStringLiteral("classes"), classId, QStringLiteral("cancel")});
}

QString rosterPath(const QString &classId)
{
    return path({QStringLiteral("classes"), classId, QStringLiteral("roster")});
}

QString bookingActionPath(const QString &bookingId, const QString &action)
{
    return path({QStringLiteral("class-bookings"), bookingId, action});
}

QString staffOptionsPath(const QString &branchId)
{
    // The branch travels as a query parameter after the path, so it goes through queryString
    // rather than becoming a path segment.
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("staff-options")}) + QLatin1Char('?')
           + http::queryString({{QStringLiteral("branch"), branchId}});
}

QList<ClassAction> forClass(const Json &session, const QString &role)
{
    // Only the JSON value true counts as cancelled; any other value leaves the class open for
    // places.
    const bool cancelled = json::at(session, "cancelled") == Json(true);
    const bool staff = membership_actions::isStaff(role);
    // The order of the appends is the order of the result. For an open class an employee gets
    // ReservePlace alone, and staff get ReservePlace, Roster and CancelClass. For a cancelled
    // class staff keep only Roster, and an employee gets an empty list.
    QList<ClassAction> actions;
    if (!cancelled)
        actions << ClassAction::ReservePlace;
    if (staff)
        actions << ClassAction::Roster;
    if (staff && !cancelled)
        actions << ClassAction::CancelClass;
    return actions;
}

QList<BookingAction> forBooking(const Json &booking, const QString &role)
{
    // Every action starts from a reserved booking, so any other status ends here with no buttons,
    // whatever the role.
    if (json::textAt(booking, "status") != QLatin1String("reserved"))
        return {};
    QList<BookingAction> actions{BookingAction::CheckIn, BookingAction::CancelBooking};
    if (membership_actions::isStaff(role))
        actions << BookingAction::NoShow;
    return actions;
}

QString label(ClassAction action)
{
    switch (action) {
    case ClassAction::ReservePlace:
        return QStringLiteral("Reserve member place");
    case ClassAction::Roster:
        return QStringLiteral("Class roster PDF");
    case ClassAction::CancelClass:
        return QStringLiteral("Cancel class");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers
    // that warn about unhandled enumerators can point to a newly added action.
    return QString();
}

QString label(BookingAction action)
{
    switch (action) {
    case BookingAction::CheckIn:
        return QStringLiteral("Class check-in");
    case BookingAction::CancelBooking:
        return QStringLiteral("Cancel booking");
    case BookingAction::NoShow:
        return QStringLiteral("Record no-show");
    }
    return QString();
}

QString timeLine(const Json &record)
{
    // Classes and bookings share this line, so both records need branch_name, starts_at and
    // ends_at under these same keys.
    return json::textAt(record, "branch_name") + Dot + local_time_text::fromServer(json::at(record, "starts_at"))
           + QStringLiteral(" to ") + local_time_text::fromServer(json::at(record, "ends_at"));
}

QString classLine(const Json &session)
{
    // With 4 reserved and a capacity of 12 the middle part reads "Places 4 / 12".
    return QStringLiteral("Instructor ") + json::textAt(session, "instructor_name") + QStringLiteral(" · Places ")
           + json::textAt(session, "reserved") + QStringLiteral(" / ") + json::textAt(session, "capacity") + Dot
           + (json::at(session, "cancelled") == Json(true) ? QStringLiteral("Cancelled") : QStringLiteral("Scheduled"));
}

QString bookingTitle(const Json &booking)
{
    return json::textAt(booking, "customer_name") + Dot + json::textAt(booking, "title");
}

QString bookingLine(const Json &booking)
{
    return QStringLiteral("Booking: ") + json::textAt(booking, "status");
}

Json placeChoices(const Json &enrollments, const Json &session)
{
    const QString branch = json::textAt(session, "branch");
    const QString offer = json::textAt(session, "offer");
    Json choices = Json::array();
    for (const Json &term : enrollments) {
        // Branch and status must both match before the offer is looked at, so a term that is not
        // active is never offered, even in the right branch.
        if (json::textAt(term, "branch") != branch || json::textAt(term, "status") != QLatin1String("active"))
            continue;
        // An empty offer text on the class skips this test and lets every active term of the
        // branch through. For a class bound to offer "B", a term with offer "A" is skipped and one
        // with "B" is kept.
        if (!offer.isEmpty() && json::textAt(term, "offer") != offer)
            continue;
        Json choice = Json::object();
        // The choice's id is that of the term, not of the customer, so a customer with two fitting
        // terms appears twice and the reference and end date tell the entries apart.
        choice["id"] = json::fromQString(json::textAt(term, "id"));
        choice["name"] = json::fromQString(json::textAt(term, "customer_name") + Dot + json::textAt(term, "reference")
                                           + Dot + json::textAt(term, "ends_on"));
        choices.push_back(std::move(choice));
    }
    return choices;
}

Json classBody(const Json &values, const QString &id, const QString &branchId)
{
    Json body = values;
    body["id"] = json::fromQString(id);
    body["branch"] = json::fromQString(branchId);
    // The form's choice for any membership has an empty id, which is sent as null and not as an
    // empty string.
    if (json::at(body, "offer") == Json(""))
        body["offer"] = nullptr;
    // Parsed from the form's text and stored as a number, so "12" becomes 12. When parsing throws,
    // no body is returned.
    body["capacity"] = whole_number::parse(json::textAt(values, "capacity"), QStringLiteral("Maximum members"));
    return body;
}

Json bookingBody(const Json &values, const QString &id, const Json &session)
{
    Json body = values;
    body["id"] = json::fromQString(id);
    // The class id is copied as the JSON value it has in the record, without a detour through
    // text.
    body["session"] = json::at(session, "id");
    return body;
}

Json actionBody(const Json &values, const QString &operationId, const Json &record)
{
    Json body = values;
    body["operation_id"] = json::fromQString(operationId);
    // The revision is that of the record the action was chosen on, so it must come from the same
    // record whose id is in the path.
    body["revision"] = json::at(record, "revision");
    return body;
}

}  // namespace member_class_rules
