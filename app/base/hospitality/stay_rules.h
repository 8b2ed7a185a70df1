#pragma once

#include <QDate>
#include <QString>

#include "base/util/json.h"

// What the "Rooms & accommodation" page offers and sends, decided from a stay's status and
// payment, a room's readiness and the user's role. Pure functions: the page and its forms only
// show and post what they answer.
namespace stay_rules {

inline constexpr const char *Module = "accommodation";

// The stays address for a search: "/api/industry/accommodation/stays/?q=" and the trimmed text
// form-encoded ("Room 12" gives "q=Room+12"; nothing gives "q=").
QString staysPath(const QString &search);
inline constexpr const char *RoomsPath = "/api/industry/accommodation/rooms/";

// The buttons of a stay card, in the order the card shows them ("Statement PDF" always).
struct StayActions {
    bool payment = false;
    bool checkIn = false;
    bool checkOut = false;
    bool cancel = false;
};
StayActions stayActions(const Json &stay, const QString &role);

// A room card's buttons: the housekeeping button's label and whether settings are offered.
QString housekeepingLabel(const Json &room);
bool roomSettings(const QString &role);

// Header buttons of a tab (0 reservations, 1 rooms): "Find room & reserve", "Register room" and
// "Daily schedule PDF".
bool reserve(int tab);
bool registerRoom(int tab, const QString &role);
bool schedule(const QString &role);

QString stayTitle(const Json &stay);
QString stayDates(const Json &stay);
QString stayAmounts(const Json &stay);
QString roomTitle(const Json &room);
QString roomLine(const Json &room);

// The map handed to the till for "Take payment": the stay as loaded with "_kind"
// "accommodation" and its one charge line as "lines".
Json paymentHandOver(const Json &stay);

// The one-step forms: housekeeping of a room and cancel, check-in and check-out of a stay.
struct ActionForm {
    QString title;
    QString path;
    QString shown;
    QString note;        // empty for all but check-out
    QString fieldLabel;  // empty for housekeeping
};
ActionForm housekeepingForm(const Json &room);
// name: "cancel", "check-in" or "check-out".
ActionForm stayForm(const Json &stay, const QString &name);
Json housekeepingBody(const Json &room, const QString &operationId);
Json stayActionBody(const Json &stay, const QString &operationId, const QString &reason);

// The room form's body. Throws FormatError "Choose branch and fee service." without a branch or
// service and AppError when the maximum guests is not a whole number.
struct RoomInputs {
    QString branch;
    QString service;
    QString name;
    QString capacity;
    QString rate;
    bool active = true;
};
Json roomBody(const Json &room, const QString &id, const QString &operationId, const RoomInputs &inputs);

// The reservation: its availability query and its body. The body throws FormatError "Check
// availability, then choose a room and guest." while checking or without room, guest or dates,
// and AppError when the number of guests is not a whole number.
QString day(const QDate &date);
QString availabilityPath(const QString &branch, const QDate &arrival, const QDate &departure, const QString &guests);
QString datesLabel(const std::optional<std::pair<QDate, QDate>> &dates);
Json reservationBody(const QString &id, const QString &room, const QString &guest,
                     const std::optional<std::pair<QDate, QDate>> &dates, const QString &guests, bool checking);

}  // namespace stay_rules
