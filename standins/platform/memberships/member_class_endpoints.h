#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/http_router.h"

#include "platform/memberships/membership_desk_context.h"

// The membership classes desk's endpoints under /api/industry/memberships/:
// - classes/ (GET; POST schedules a class, refusing an instructor booked at an overlapping
//   time), classes/<id>/cancel/ (releases the reserved places), classes/<id>/roster/ (PDF);
// - class-bookings/ (GET; POST reserves a place for a paid term of the class's branch and
//   offer, in force and not frozen on the class day, with a visit left, once per class),
//   class-bookings/<id>/attend/ (from 30 minutes before the class to its end; records a visit
//   in the attendance ledger), .../no-show/, .../cancel/.
// Instructors are the staff of the class's branch, as the staff options list them.
class MemberClassEndpoints {
public:
    static constexpr const char *ClassKind = "membership_classes";
    static constexpr const char *BookingKind = "membership_class_bookings";

    explicit MemberClassEndpoints(MembershipDeskContext &desk) : m_desk(desk) {}

    void install(HttpRouter &router);

    // The active staff records of the branch.
    static QList<Json> staffOf(const RecordStore &records, const QString &business, const QString &branch);

private:
    HttpReply listClasses(const HttpRequest &request);
    HttpReply scheduleClass(const HttpRequest &request);
    HttpReply cancelClass(const HttpRequest &request);
    HttpReply roster(const HttpRequest &request);
    HttpReply listBookings(const HttpRequest &request);
    HttpReply reservePlace(const HttpRequest &request);
    HttpReply bookingAction(const HttpRequest &request, const QString &action);

    // Places taken: bookings reserved, attended or missed.
    qint64 placesTaken(const RequestScope &scope, const QString &classId) const;

    MembershipDeskContext &m_desk;
};
