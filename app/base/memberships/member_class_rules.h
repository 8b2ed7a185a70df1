#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "base/util/json.h"

// The membership classes desk without widgets: its addresses, the buttons a card offers by role,
// the card texts (class times in local time with milliseconds), the members a place can be
// reserved for, and the request bodies, keys in the platform's order.
namespace member_class_rules {

enum class ClassAction { ReservePlace, Roster, CancelClass };
enum class BookingAction { CheckIn, CancelBooking, NoShow };

QString classesPath();
QString bookingsPath();
QString cancelClassPath(const QString &classId);
QString rosterPath(const QString &classId);
// action: "attend", "no-show" or "cancel".
QString bookingActionPath(const QString &bookingId, const QString &action);
QString staffOptionsPath(const QString &branchId);

QList<ClassAction> forClass(const Json &session, const QString &role);
QList<BookingAction> forBooking(const Json &booking, const QString &role);
QString label(ClassAction action);
QString label(BookingAction action);

// Both cards' second line: branch · start to end, in local time.
QString timeLine(const Json &record);
QString classLine(const Json &session);
QString bookingTitle(const Json &booking);
QString bookingLine(const Json &booking);

// The choices of "Member and paid term": active terms of the class's branch and, when the class
// is for one offer, of that offer; [{"id", "name"}] with name customer · reference · ends on.
Json placeChoices(const Json &enrollments, const Json &session);

// "Schedule membership class": the form's values, then id and branch; the empty offer choice
// becomes null and the capacity a JSON integer (AppError when it is not a whole number).
Json classBody(const Json &values, const QString &id, const QString &branchId);
Json bookingBody(const Json &values, const QString &id, const Json &session);
// Booking actions and class cancellation: the values, the operation id and the record's revision.
Json actionBody(const Json &values, const QString &operationId, const Json &record);

}  // namespace member_class_rules
