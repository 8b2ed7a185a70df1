/*
 * Serves the room and stay desk: reservations, check-in, check-out, cancelling, room upkeep,
 * availability and PDF output. install() binds the routes to the handlers and adds a step to the
 * creation of sales, through which a stay is billed. Handlers resolve the request's scope first
 * and then work on the records of that business; writes go through createOnce or changeOnce, which
 * run the function they are given on the body. Occupancy is not stored on a room: freeRooms
 * derives it from the stays, whose status goes from reserved to in_house to checked_out, or from
 * reserved to cancelled.
 */
#include "platform/hospitality/accommodation_endpoints.h"

#include <algorithm>

#include "common/error_texts.h"
#include "common/http_error.h"
#include "common/simple_pdf.h"
#include "platform/hospitality/desk_request.h"
#include "platform/hospitality/stay_billing.h"
#include "platform/rentals/desk_rules.h"
#include "platform/sale_amount.h"

using namespace desk_request;
using desk_rules::textAt;

namespace {

const QString Module = QStringLiteral("accommodation");
// Bounds both a room's capacity and the guests asked for, so the two are checked against one
// range, 1 to 20.
constexpr int MaxCapacity = 20;
// Counted from today with both ends allowed: reserve accepts an arrival today and one exactly 1096
// days ahead.
constexpr qint64 BookingHorizonDays = 1096;

std::string s(const QString &text)
{
    return text.toStdString();
}

// Checked-out and cancelled stays hold nothing, so a guest booked until the 14th who checks out on
// the 12th frees the remaining nights at once.
bool holdsRoom(const Json &stay)
{
    const QString status = json_value::stringAt(stay, "status");
    return status == QLatin1String("reserved") || status == QLatin1String("in_house");
}

// Unreadable text gives an invalid QDate instead of an error, so callers depend on reserve having
// written ISO dates.
QDate dateAt(const Json &record, const char *key)
{
    return QDate::fromString(json_value::stringAt(record, key), Qt::ISODate);
}

}  // namespace

AccommodationEndpoints::AccommodationEndpoints(DeskContext desk) : m_desk(std::move(desk))
{
}

void AccommodationEndpoints::install()
{
    HttpRouter &router = m_desk.server.router();
    const auto route = [&](const QList<QByteArray> &methods, const char *path,
                           std::function<HttpReply(const HttpRequest &)> handler) {
        router.add(methods, QStringLiteral("/api/industry/accommodation/") + QString::fromLatin1(path),
                   std::move(handler));
    };
    route({"GET"}, "stays/", [this](const HttpRequest &r) { return listStays(r); });
    route({"POST"}, "stays/", [this](const HttpRequest &r) { return reserve(r); });
    for (const char *action : {"check-in", "check-out", "cancel"}) {
        // The handler outlives this loop, so it captures the action as its own QString copy.
        const QString name = QString::fromLatin1(action);
        // The joined path is a temporary that lives until the call ends, which is enough because
        // route copies it into a QString.
        route({"POST"}, (QByteArray("stays/{id}/") + action + "/").constData(),
              [this, name](const HttpRequest &r) { return stayAction(r, name); });
    }
    route({"GET"}, "stays/{id}/statement/", [this](const HttpRequest &r) { return statement(r); });
    route({"GET"}, "rooms/", [this](const HttpRequest &r) { return listRooms(r); });
    // POST and PUT share one address; the flag tells saveRoom whether to create a room or change
    // one.
    route({"POST"}, "rooms/", [this](const HttpRequest &r) { return saveRoom(r, false); });
    route({"PUT"}, "rooms/", [this](const HttpRequest &r) { return saveRoom(r, true); });
    route({"POST"}, "rooms/{id}/housekeeping/", [this](const HttpRequest &r) { return housekeeping(r); });
    route({"GET"}, "availability/", [this](const HttpRequest &r) { return availability(r); });
    route({"GET"}, "report/", [this](const HttpRequest &r) { return report(r); });

    // Runs while a sale is being created. A non-empty refusal is thrown before apply is reached,
    // so a refused sale is not applied to its stay.
    m_desk.collections.addCreateStep(QStringLiteral("sales"), [this](Json &sale, const RequestScope &scope) {
        desk_request::refuseIfAny(stay_billing::refusal(sale, m_desk.records, scope.business));
        stay_billing::apply(sale, m_desk.records, scope.business);
    });
}

// Treats both ranges as half-open, so back-to-back stays do not clash. Against a stay from the
// 10th to the 12th, a request for the 12th to the 14th fails the second comparison (12 < 12) and
// is free, while the 11th to the 13th passes both (10 < 13, 11 < 12) and overlaps.
bool AccommodationEndpoints::overlaps(const Json &stay, const QDate &arrival, const QDate &departure)
{
    return holdsRoom(stay) && dateAt(stay, "arrival") < departure && arrival < dateAt(stay, "departure");
}

// The date comes from the server's clock in local time, not UTC: at 23:30 UTC in a zone two hours
// ahead, today is already the next day. The arrival, check-in and check-out rules follow this
// date.
QDate AccommodationEndpoints::today() const
{
    return m_desk.server.clock().now().toLocalTime().date();
}

// Reads the business's stays once and tests every active, large enough room of the branch against
// them. The ready flag plays no part, because it describes the room now and not on the nights
// asked for.
QList<Json> AccommodationEndpoints::freeRooms(const QString &business, const QString &branch, const QDate &arrival,
                                              const QDate &departure, qint64 guests, const QString &exceptStay) const
{
    const QList<Json> stays = m_desk.records.list(business, QString::fromLatin1(Stays), {}, 0, -1);
    QList<Json> free;
    for (Json &room : m_desk.records.list(business, QString::fromLatin1(Rooms), {{QStringLiteral("branch"), branch}}, 0, -1)) {
        // A missing active flag counts as inactive and a missing capacity as 0, so an incomplete
        // room is left out for one guest or more.
        if (room.value("active", Json()) != Json(true) || room.value("capacity", 0LL) < guests)
            continue;
        const bool taken = std::any_of(stays.begin(), stays.end(), [&](const Json &stay) {
            return textAt(stay, "room") == textAt(room, "id") && textAt(stay, "id") != exceptStay
                   && overlaps(stay, arrival, departure);
        });
        if (!taken)
            free.append(std::move(room));
    }
    return free;
}

// --- stays --------------------------------------------------------------------------------------

HttpReply AccommodationEndpoints::listStays(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const QString search = request.queryValue(QStringLiteral("q")).trimmed();
    QList<Json> stays;
    for (Json &stay : m_desk.records.list(scope.business, QString::fromLatin1(Stays), {}, 0, -1)) {
        const bool matches = search.isEmpty()
            || json_value::stringAt(stay, "reference").contains(search, Qt::CaseInsensitive)
            || json_value::stringAt(stay, "room_name").contains(search, Qt::CaseInsensitive)
            || json_value::stringAt(stay, "customer_name").contains(search, Qt::CaseInsensitive);
        // Prepending reverses the order in which the store lists the stays. Paging comes after the
        // filter, so pages are cut from the matches alone.
        if (matches)
            stays.prepend(std::move(stay));
    }
    return m_desk.page(std::move(stays), request);
}

// Field errors are gathered and thrown together; after that the branch, the capacity and the dates
// are refused one at a time. Availability is worked out again here because a room offered by the
// availability handler may have been taken since.
HttpReply AccommodationEndpoints::reserve(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    return createOnce(m_desk, scope, request, QString::fromLatin1(Stays), [&](const Json &body) {
        const QString key = textAt(body, "id");
        Json errors = Json::object();
        const Json room = desk_rules::requireRecord(m_desk.records, scope.business, QString::fromLatin1(Rooms), body, "room");
        const Json customer = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("customers"), body, "customer");
        const std::optional<QDate> arrival = date(body, "arrival", errors, true);
        const std::optional<QDate> departure = date(body, "departure", errors, true);
        const std::optional<qint64> guests = wholeNumber(body, "guests", errors, 1, MaxCapacity);
        if (arrival && departure) {
            // Equal dates are refused too, so a stay has at least one night and its charge a
            // quantity of at least 1.
            if (*departure <= *arrival)
                addError(errors, "departure", QStringLiteral("Departure must be after arrival."));
            if (*arrival < today() || *arrival > today().addDays(BookingHorizonDays))
                addError(errors, "arrival", QStringLiteral("Choose an arrival from today to %1 days ahead.")
                                                .arg(BookingHorizonDays));
        }
        // Beyond this call arrival, departure and guests hold values, because the helpers add an
        // error whenever they return nothing for a required field. Dereferencing them any earlier
        // would be undefined.
        refuseIfAny(errors);
        const QString branch = textAt(room, "branch");
        if (!m_desk.branchRuns(scope.business)(branch, Module))
            desk_rules::refuse("room", QStringLiteral("Accommodation is not switched on in this room's branch."));
        // freeRooms would also drop a room that is too small; testing it first names the capacity
        // as the reason instead of a date clash.
        if (*guests > room.value("capacity", 0LL))
            desk_rules::refuse("guests", QStringLiteral("%1 sleeps at most %2 guests.")
                                        .arg(json_value::stringAt(room, "name"))
                                        .arg(room.value("capacity", 0LL)));
        const QList<Json> free = freeRooms(scope.business, branch, *arrival, *departure, *guests);
        if (std::none_of(free.begin(), free.end(), [&](const Json &r) { return textAt(r, "id") == textAt(room, "id"); }))
            desk_rules::refuse("room", QStringLiteral("%1 is no longer available for these dates.")
                                      .arg(json_value::stringAt(room, "name")));

        // The departure day is not charged: from the 10th to the 13th is 3 nights, which at 80.00
        // a night makes a total of 240.00.
        const qint64 nights = arrival->daysTo(*departure);
        const SaleAmount rate = SaleAmount::from(room.value("nightly_rate", Json("0"))).value_or(SaleAmount());
        // A service that is not found does not stop the reservation; the charge then falls back to
        // a tax rate of 0.00 and tax not included.
        const std::optional<Json> service = m_desk.records.find(scope.business, QStringLiteral("products"),
                                                           textAt(room, "service"));
        const QString total = (rate * SaleAmount(nights)).fixed2();
        // The charge is copied into the stay, so a later change to the room's rate or the
        // service's tax leaves an existing reservation as it was agreed.
        Json charge = Json::object();
        charge["product"] = room.value("service", Json());
        charge["description"] = s(json_value::stringAt(service.value_or(Json::object()), "name") + QStringLiteral(" · ")
                                  + json_value::stringAt(room, "name") + QStringLiteral(" · ")
                                  + arrival->toString(Qt::ISODate) + QStringLiteral(" to ")
                                  + departure->toString(Qt::ISODate));
        charge["quantity"] = s(QString::number(nights));
        charge["unit_price"] = s(rate.fixed2());
        charge["tax_rate"] = service.value_or(Json::object()).value("tax_rate", Json("0.00"));
        // Comparing with true stores a plain boolean even when the service holds null or another
        // type here.
        charge["tax_inclusive"] = service.value_or(Json::object()).value("tax_inclusive", Json(false)) == Json(true);

        Json stay = Json::object();
        stay["id"] = s(key);
        stay["reference"] = s(desk_rules::nextReference(m_desk.records, scope.business, QString::fromLatin1(Stays), QStringLiteral("ST-")));
        stay["room"] = room.value("id", Json());
        stay["room_name"] = room.value("name", Json(""));
        stay["customer"] = customer.value("id", Json());
        stay["customer_name"] = customer.value("name", Json(""));
        stay["branch"] = s(branch);
        stay["branch_name"] = room.value("branch_name", Json(""));
        stay["arrival"] = s(arrival->toString(Qt::ISODate));
        stay["departure"] = s(departure->toString(Qt::ISODate));
        stay["nights"] = nights;
        stay["guests"] = *guests;
        stay["status"] = "reserved";
        stay["total"] = s(total);
        // The full total is open at first. The null sale beside it is what a cancellation tests
        // for later.
        stay["balance"] = s(total);
        stay["sale"] = nullptr;
        stay["charge_line"] = std::move(charge);
        stay["created_at"] = s(m_desk.server.clock().nowText());
        stay["revision"] = 1;
        return stay;
    });
}

// Handles three transitions in one change function, each starting from the status it requires. A
// refusal is thrown before changeOnce stores anything, so the new status and its reason are
// written together or not at all.
HttpReply AccommodationEndpoints::stayAction(const HttpRequest &request, const QString &action)
{
    const RequestScope scope = m_desk.resolve(request);
    // The role is checked before the change starts, so an employee's cancellation ends without the
    // stay being looked up.
    if (action == QLatin1String("cancel"))
        desk_rules::requireNotEmployee(scope);
    return changeOnce(m_desk, scope, request, QString::fromLatin1(Stays), request.param(QStringLiteral("id")),
                      [&](Json &stay, const Json &body) {
        Json errors = Json::object();
        // The text is trimmed, so a reason made of spaces counts as none in the tests below.
        const QString reason = optionalText(body, "reason", errors, 500);
        refuseIfAny(errors);
        const QString status = json_value::stringAt(stay, "status");
        if (action == QLatin1String("check-in")) {
            if (status != QLatin1String("reserved"))
                desk_rules::refuse("status", QStringLiteral("Only a reserved stay can check in."));
            // For a stay from the 10th to the 12th, check-in is refused on the 9th, needs no
            // reason on the 10th, needs one on the 11th and is refused from the 12th on, when no
            // night is left.
            if (today() < dateAt(stay, "arrival"))
                desk_rules::refuse("status", QStringLiteral("This reservation starts on %1.").arg(json_value::stringAt(stay, "arrival")));
            if (today() >= dateAt(stay, "departure"))
                desk_rules::refuse("status", QStringLiteral("This reservation ended on %1.").arg(json_value::stringAt(stay, "departure")));
            if (today() > dateAt(stay, "arrival") && reason.isEmpty())
                desk_rules::refuse("reason", QStringLiteral("Explain the late arrival."));
            stay["status"] = "in_house";
        } else if (action == QLatin1String("check-out")) {
            if (status != QLatin1String("in_house"))
                desk_rules::refuse("status", QStringLiteral("Only a guest in house can check out."));
            // Leaving early or on the departure day needs neither a reason nor a role. From the
            // day after, both are required, and the reason is tested first, so an employee who
            // gives none is asked for it before the role is checked.
            if (today() > dateAt(stay, "departure")) {
                if (reason.isEmpty())
                    desk_rules::refuse("reason", QStringLiteral("Overdue checkout requires a manager reason."));
                desk_rules::requireNotEmployee(scope);
            }
            stay["status"] = "checked_out";
        } else {
            // Reached for cancel, the remaining action that install registers. A sale on the stay
            // blocks it even while the status is still reserved.
            if (status != QLatin1String("reserved") || !stay.value("sale", Json()).is_null())
                desk_rules::refuse("status", QStringLiteral("Only an unpaid reservation can be cancelled."));
            stay["status"] = "cancelled";
        }
        // Without a new reason, the one from an earlier step stays on the record.
        if (!reason.isEmpty())
            stay["last_reason"] = s(reason);
    });
}

HttpReply AccommodationEndpoints::statement(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    const Json stay = found(m_desk.records, scope.business, QString::fromLatin1(Stays), request.param(QStringLiteral("id")));
    // value returns a temporary, and binding it to a const reference keeps it alive to the end of
    // the function. A stay without a charge gives an empty object here.
    const Json &charge = stay.value("charge_line", Json::object());
    const QStringList lines = {
        json_value::stringAt(stay, "customer_name") + QStringLiteral(" · ") + json_value::stringAt(stay, "room_name")
            + QStringLiteral(" · ") + json_value::stringAt(stay, "branch_name"),
        json_value::stringAt(stay, "arrival") + QStringLiteral(" to ") + json_value::stringAt(stay, "departure")
            + QStringLiteral(" · %1 nights · %2 guests").arg(stay.value("nights", 0LL)).arg(stay.value("guests", 0LL)),
        QString(),
        json_value::stringAt(charge, "description"),
        json_value::text(charge.value("quantity", Json())) + QStringLiteral(" x ")
            + json_value::text(charge.value("unit_price", Json())),
        QStringLiteral("Total: ") + json_value::stringAt(stay, "total"),
        QStringLiteral("Balance: ") + json_value::stringAt(stay, "balance"),
        QStringLiteral("Status: ") + json_value::stringAt(stay, "status"),
    };
    return desk_rules::pdfReply(simple_pdf::document(QStringList{QStringLiteral("Statement ") + json_value::stringAt(stay, "reference")} + lines),
                                QStringLiteral("TAVOLY_") + json_value::stringAt(stay, "reference"));
}

// --- rooms --------------------------------------------------------------------------------------

HttpReply AccommodationEndpoints::listRooms(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    return m_desk.page(m_desk.records.list(scope.business, QString::fromLatin1(Rooms), {}, 0, -1), request);
}

// Builds a complete room from the body instead of patching the stored one, so a field not set here
// does not survive an edit. Creating and changing share these checks; stored adds the rule about
// the branch and supplies the revision.
Json AccommodationEndpoints::checkedRoom(const QString &business, const Json &body, const std::optional<Json> &stored) const
{
    Json errors = Json::object();
    const Json branch = desk_rules::requireRecord(m_desk.records, business, QStringLiteral("branches"), body, "branch");
    const Json service = desk_rules::requireRecord(m_desk.records, business, QStringLiteral("products"), body, "service");
    const QString name = requiredText(body, "name", errors, 60);
    const std::optional<qint64> capacity = wholeNumber(body, "capacity", errors, 1, MaxCapacity);
    // Zero is allowed, so a room can be free of charge.
    const std::optional<SaleAmount> rate = quantity(body, "nightly_rate", errors, true);
    if (!m_desk.branchRuns(business)(textAt(branch, "id"), Module))
        addError(errors, "branch", QStringLiteral("Accommodation is not switched on in this branch."));
    // The stays carry their own copy of the branch, which the day's report filters on; moving the
    // room would leave them under the old one.
    if (stored && textAt(branch, "id") != textAt(*stored, "branch"))
        addError(errors, "branch", QStringLiteral("A room stays in its branch."));
    // reserve takes the name and tax of the charge from this product, so it has to be a service
    // and not archived.
    if (json_value::stringAt(service, "item_kind") != QLatin1String("service") || service.value("archived", Json()) == Json(true))
        addError(errors, "service", QStringLiteral("Choose an accommodation fee service."));
    refuseIfAny(errors);
    Json room = Json::object();
    room["id"] = body.value("id", Json());
    room["name"] = s(name);
    room["branch"] = branch.value("id", Json());
    room["branch_name"] = branch.value("name", Json(""));
    room["service"] = service.value("id", Json());
    room["service_name"] = service.value("name", Json(""));
    room["capacity"] = *capacity;
    // Saved with two decimals, so the unit price on a charge and the total computed from this rate
    // agree.
    room["nightly_rate"] = s(rate->fixed2());
    room["active"] = desk_rules::flag(body, "active");
    room["ready"] = desk_rules::flag(body, "ready");
    // An edit carries the stored revision over unchanged, and a new room starts at 1.
    room["revision"] = stored ? stored->value("revision", 0LL) : 1;
    return room;
}

// Both paths are for administrators, and the check comes before the body is used. A new room
// passes through createOnce and an edit through changeOnce, so the first is keyed by the room's id
// and the second by an operation_id.
HttpReply AccommodationEndpoints::saveRoom(const HttpRequest &request, bool existing)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireAdministrator(scope);
    if (!existing) {
        return createOnce(m_desk, scope, request, QString::fromLatin1(Rooms),
                          [&](const Json &body) { return checkedRoom(scope.business, body, std::nullopt); });
    }
    // A room is changed through the collection address, named by the id in the body.
    const QString id = textAt(request.jsonObjectBody(), "id");
    return changeOnce(m_desk, scope, request, QString::fromLatin1(Rooms), id, [&](Json &room, const Json &body) {
        // The old room is copied into the optional argument before the result is assigned, so
        // checkedRoom can compare against it while room is being replaced.
        room = checkedRoom(scope.business, body, room);
    });
}

HttpReply AccommodationEndpoints::housekeeping(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    // Touches just the ready flag and, unlike saveRoom, asks for no administrator.
    return changeOnce(m_desk, scope, request, QString::fromLatin1(Rooms), request.param(QStringLiteral("id")),
                      [](Json &room, const Json &body) { room["ready"] = desk_rules::flag(body, "ready"); });
}

HttpReply AccommodationEndpoints::availability(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    Json query = Json::object();
    // The query is turned into a body-like object so that the same field checks serve both. The
    // values are all strings, which wholeNumber accepts: guests=2 reads as 2, while an empty value
    // is reported as an invalid integer.
    for (const char *key : {"branch", "arrival", "departure", "guests"})
        query[key] = s(request.queryValue(QString::fromLatin1(key)));
    Json errors = Json::object();
    const Json branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), query, "branch");
    const std::optional<QDate> arrival = date(query, "arrival", errors, true);
    const std::optional<QDate> departure = date(query, "departure", errors, true);
    const std::optional<qint64> guests = wholeNumber(query, "guests", errors, 1, MaxCapacity);
    if (arrival && departure && *departure <= *arrival)
        addError(errors, "departure", QStringLiteral("Departure must be after arrival."));
    refuseIfAny(errors);
    if (!m_desk.branchRuns(scope.business)(textAt(branch, "id"), Module))
        desk_rules::refuse("branch", QStringLiteral("Accommodation is not switched on in this branch."));
    // Nothing is held for the caller by this answer; reserve repeats the search before it stores a
    // stay.
    return m_desk.page(freeRooms(scope.business, textAt(branch, "id"), *arrival, *departure, *guests), request);
}

HttpReply AccommodationEndpoints::report(const HttpRequest &request)
{
    const RequestScope scope = m_desk.resolve(request);
    desk_rules::requireNotEmployee(scope);
    Json errors = Json::object();
    Json query = Json::object();
    query["branch"] = request.queryValue(QStringLiteral("branch")).toStdString();
    const Json branch = desk_rules::requireRecord(m_desk.records, scope.business, QStringLiteral("branches"), query, "branch");
    // Read once, so that the filter and the date in the heading agree even if midnight passes
    // during the run.
    const QDate day = today();
    QStringList lines;
    for (const Json &stay : m_desk.records.list(scope.business, QString::fromLatin1(Stays), {}, 0, -1)) {
        // Both ends count here, unlike in overlaps. On the 12th a stay from the 10th to the 12th
        // and the next one from the 12th to the 14th are both listed for the same room, provided
        // the first guest has not checked out yet.
        if (textAt(stay, "branch") != textAt(branch, "id") || !holdsRoom(stay)
            || !(dateAt(stay, "arrival") <= day && day <= dateAt(stay, "departure")))
            continue;
        lines.append(json_value::stringAt(stay, "room_name") + QStringLiteral(" · ")
                     + json_value::stringAt(stay, "customer_name") + QStringLiteral(" · ")
                     + json_value::stringAt(stay, "arrival") + QStringLiteral(" to ")
                     + json_value::stringAt(stay, "departure") + QStringLiteral(" · ")
                     + json_value::stringAt(stay, "status"));
    }
    if (lines.isEmpty())
        lines.append(QStringLiteral("No guests today."));
    // Prepended after the empty test, since a heading already in the list would keep the "No
    // guests today." line from appearing.
    lines.prepend(QStringLiteral("Room schedule ") + json_value::stringAt(branch, "name") + QLatin1Char(' ')
                  + day.toString(Qt::ISODate));
    return desk_rules::pdfReply(simple_pdf::document(lines), QStringLiteral("TAVOLY_Room_Schedule"));
}
