/*
 * Turns stays, rooms, roles and typed input into the buttons, texts, addresses and request bodies
 * of the accommodation pages. Nothing here keeps state or sends anything: callers pass the loaded
 * JSON in and get a value back. Each one-step action comes as a pair, a form with its address and
 * texts and a separate body, and both must be made from the same loaded room or stay. Bodies for
 * rooms and reservations check the required choices first and the typed numbers after, throwing
 * instead of returning a partial body.
 */
#include "base/hospitality/stay_rules.h"

#include <QRegularExpression>

#include "base/util/form_query.h"
#include "base/util/app_error.h"
#include "base/util/format_error.h"
#include "base/net/http_address.h"

namespace stay_rules {

namespace {

// Roles are compared as exact text. A role equal to neither of these gets schedules and cancelling
// but no room settings or registration.
const QString Administrator = QStringLiteral("administrator");
const QString Employee = QStringLiteral("employee");

// A whole number typed by the user, as a JSON number; AppError naming the field otherwise.
Json wholeNumber(const QString &typed, const QString &field)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    const QString text = typed.trimmed();
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    // The pattern lets through only ASCII digits with an optional sign, so "4.0" and an empty
    // field are refused, while " +4 " gives 4. The ok flag catches what the pattern cannot: a row
    // of digits too large for 64 bits.
    if (!pattern.match(text).hasMatch() || !ok)
        throw AppError(field + QStringLiteral(" must be a whole number."));
    return Json(value);
}

// Guest first, for the action forms; stayTitle() puts the room first.
QString guestAndRoom(const Json &stay)
{
    return json::textAt(stay, "customer_name") + QStringLiteral(" · ") + json::textAt(stay, "room_name");
}

}  // namespace

QString staysPath(const QString &search)
{
    return QStringLiteral("/api/industry/accommodation/stays/?q=") + form_query::encode(search.trimmed());
}

// A reserved stay without a sale offers payment, check-in and, unless the user is an employee,
// cancelling. Once it has a sale only check-in is left. An in-house stay offers check-out, plus
// payment while it has no sale, and any other status offers nothing.
StayActions stayActions(const Json &stay, const QString &role)
{
    StayActions actions;
    const QString status = json::textAt(stay, "status");
    // A stay counts as unpaid as long as no sale is attached; the balance is not consulted.
    const bool unpaid = json::at(stay, "sale").is_null();
    const bool reserved = status == QLatin1String("reserved");
    const bool inHouse = status == QLatin1String("in_house");
    actions.payment = (reserved || inHouse) && unpaid;
    actions.checkIn = reserved;
    actions.checkOut = inHouse;
    actions.cancel = reserved && unpaid && role != Employee;
    return actions;
}

// Names the state the button will set, not the present one. Anything but a JSON true counts as not
// ready, the same test housekeepingBody() uses.
QString housekeepingLabel(const Json &room)
{
    return json::at(room, "ready") == Json(true) ? QStringLiteral("Mark needs cleaning") : QStringLiteral("Mark ready");
}

bool roomSettings(const QString &role)
{
    return role == Administrator;
}

bool reserve(int tab)
{
    return tab == 0;
}

// Needs both: an administrator on the reservations tab does not get the button.
bool registerRoom(int tab, const QString &role)
{
    return tab == 1 && role == Administrator;
}

bool schedule(const QString &role)
{
    return role != Employee;
}

QString stayTitle(const Json &stay)
{
    return json::textAt(stay, "room_name") + QStringLiteral(" · ") + json::textAt(stay, "customer_name");
}

// The number of nights is the one in the stay's data; it is not worked out from the two dates.
QString stayDates(const Json &stay)
{
    return json::textAt(stay, "branch_name") + QStringLiteral(" · ") + json::textAt(stay, "arrival")
           + QStringLiteral(" to ") + json::textAt(stay, "departure") + QStringLiteral(" · ")
           + json::textAt(stay, "nights") + QStringLiteral(" nights · ") + json::textAt(stay, "status");
}

QString stayAmounts(const Json &stay)
{
    return json::textAt(stay, "reference") + QStringLiteral(" · Guests ") + json::textAt(stay, "guests")
           + QStringLiteral(" · Total ") + json::textAt(stay, "total") + QStringLiteral(" · Balance ")
           + json::textAt(stay, "balance");
}

QString roomTitle(const Json &room)
{
    return json::textAt(room, "name") + QStringLiteral(" · ") + json::textAt(room, "branch_name");
}

// A rate of 80.00, a capacity of 2, active true and ready false give "80.00 / night · Capacity 2 ·
// Bookable · Needs cleaning".
QString roomLine(const Json &room)
{
    return json::textAt(room, "nightly_rate") + QStringLiteral(" / night · Capacity ") + json::textAt(room, "capacity")
           + QStringLiteral(" · ")
           + (json::at(room, "active") == Json(true) ? QStringLiteral("Bookable") : QStringLiteral("Unavailable"))
           + QStringLiteral(" · ")
           + (json::at(room, "ready") == Json(true) ? QStringLiteral("Ready") : QStringLiteral("Needs cleaning"));
}

Json paymentHandOver(const Json &stay)
{
    // Works on a copy, so the caller's stay keeps its own fields. The copy's "lines" is replaced
    // by a list holding just the charge line, even if the stay already had such a key.
    Json map = stay;
    map["_kind"] = "accommodation";
    map["lines"] = Json::array({json::at(stay, "charge_line")});
    return map;
}

ActionForm housekeepingForm(const Json &room)
{
    ActionForm form;
    form.title = QStringLiteral("Housekeeping status");
    form.path = http::apiPath({QStringLiteral("industry"), QStringLiteral("accommodation"), QStringLiteral("rooms"),
                               json::textAt(room, "id"), QStringLiteral("housekeeping")});
    // Announces the state about to be set: a ready room shows "needs cleaning". It has to match
    // the value housekeepingBody() sends.
    form.shown = json::textAt(room, "name") + QStringLiteral(" · mark ")
                 + (json::at(room, "ready") == Json(true) ? QStringLiteral("needs cleaning")
                                                          : QStringLiteral("ready for arrival"));
    return form;
}

// The name becomes the last part of the address unchanged, and also picks the texts. Every name
// other than "cancel" and "check-in" gets the check-out texts, so a new action needs its own
// branch here.
ActionForm stayForm(const Json &stay, const QString &name)
{
    ActionForm form;
    form.path = http::apiPath({QStringLiteral("industry"), QStringLiteral("accommodation"), QStringLiteral("stays"),
                               json::textAt(stay, "id"), name});
    form.shown = guestAndRoom(stay);
    if (name == QLatin1String("cancel")) {
        form.title = QStringLiteral("Cancel unpaid reservation");
        form.fieldLabel = QStringLiteral("Cancellation reason");
    } else if (name == QLatin1String("check-in")) {
        form.title = QStringLiteral("Check guest in");
        form.fieldLabel = QStringLiteral("Reason / manager explanation if overdue");
    } else {
        form.title = QStringLiteral("Check guest out");
        form.note = QStringLiteral("The original booked charge stays unchanged for early departure. Overdue checkout "
                                   "requires a manager reason; no extra night charge is assumed.");
        form.fieldLabel = QStringLiteral("Reason / manager explanation if overdue");
    }
    return form;
}

Json housekeepingBody(const Json &room, const QString &operationId)
{
    Json body = Json::object();
    body["operation_id"] = json::toStd(operationId);
    body["revision"] = json::at(room, "revision");
    // Sends the opposite of the loaded state: true becomes false, while false or null becomes
    // true. Built from a room reloaded after the form was shown, it could contradict the text the
    // user confirmed.
    body["ready"] = json::at(room, "ready") != Json(true);
    return body;
}

// One body serves cancel, check-in and check-out; only the address from stayForm() tells them
// apart. A blank reason is sent as an empty text and not refused here.
Json stayActionBody(const Json &stay, const QString &operationId, const QString &reason)
{
    Json body = Json::object();
    body["operation_id"] = json::toStd(operationId);
    body["revision"] = json::at(stay, "revision");
    body["reason"] = json::toStd(reason.trimmed());
    return body;
}

Json roomBody(const Json &room, const QString &id, const QString &operationId, const RoomInputs &inputs)
{
    if (inputs.branch.isEmpty() || inputs.service.isEmpty())
        throw FormatError(QStringLiteral("Choose branch and fee service."));
    // A JSON object means an existing room is being edited; anything else, such as null, means a
    // new one.
    const bool existing = room.is_object();
    Json body = Json::object();
    body["id"] = json::toStd(id);
    // Only an edit carries a revision and an operation id. For a new room the operationId argument
    // is ignored and the body is identified by its id alone.
    if (existing) {
        body["revision"] = json::at(room, "revision");
        body["operation_id"] = json::toStd(operationId);
    }
    body["branch"] = json::toStd(inputs.branch);
    body["service"] = json::toStd(inputs.service);
    body["name"] = json::toStd(inputs.name.trimmed());
    body["capacity"] = wholeNumber(inputs.capacity, QStringLiteral("Maximum guests"));
    body["nightly_rate"] = json::toStd(inputs.rate.trimmed());
    body["active"] = inputs.active;
    // The form never changes readiness: a room keeps what housekeeping last set.
    body["ready"] = existing ? json::at(room, "ready") != Json(false) : true;
    return body;
}

// Pads each part with zeros, so 7 March 2025 gives "2025-03-07". An invalid date has zero for each
// part and gives "0000-00-00".
QString day(const QDate &date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

// The guest count goes out as typed apart from outer spaces; it is reservationBody() that insists
// on a whole number.
QString availabilityPath(const QString &branch, const QDate &arrival, const QDate &departure, const QString &guests)
{
    return QStringLiteral("/api/industry/accommodation/availability/?")
           + form_query::join({{QStringLiteral("branch"), branch},
                               {QStringLiteral("arrival"), day(arrival)},
                               {QStringLiteral("departure"), day(departure)},
                               {QStringLiteral("guests"), guests.trimmed()}});
}

// The departure day is not a night of the stay: the 10th to the 12th covers the nights of the 10th
// and 11th.
QString datesLabel(const std::optional<std::pair<QDate, QDate>> &dates)
{
    if (!dates)
        return QStringLiteral("Choose arrival and departure dates");
    return day(dates->first) + QStringLiteral(" to ") + day(dates->second) + QStringLiteral(" (departure excluded)");
}

Json reservationBody(const QString &id, const QString &room, const QString &guest,
                     const std::optional<std::pair<QDate, QDate>> &dates, const QString &guests, bool checking)
{
    // Has to come first, because the dates are dereferenced below without another test. It also
    // means a missing room or guest is reported before a bad guest count.
    if (checking || room.isEmpty() || guest.isEmpty() || !dates)
        throw FormatError(QStringLiteral("Check availability, then choose a room and guest."));
    Json body = Json::object();
    body["id"] = json::toStd(id);
    body["room"] = json::toStd(room);
    body["customer"] = json::toStd(guest);
    body["arrival"] = json::toStd(day(dates->first));
    body["departure"] = json::toStd(day(dates->second));
    body["guests"] = wholeNumber(guests, QStringLiteral("Number of guests"));
    return body;
}

}  // namespace stay_rules
