#pragma once

#include "service_context.h"

// The service desk's endpoints: bookings and job cards, for members of the business.
// - GET /api/industry/staff-options/?branch=ID: the active staff of a branch, {"id", "name"};
// - GET /api/industry/appointments/: bookings from the start of yesterday to 30 days ahead (the
//   business's calendar), by start time, paged; POST books one (once per "id"), refusing a
//   member of staff already booked at that time;
// - POST /api/industry/appointments/<id>/state/ {"revision", "status", "reason"}: a state from
//   the booking's "allowed_states"; "cancelled" and "no_show" need a reason;
// - POST /api/industry/appointments/<id>/reschedule/ {"operation_id", "revision", "staff",
//   "starts_at", "ends_at", "reason"}: a booked appointment without a job card moves, once per
//   operation id;
// - GET /api/industry/jobs/, POST (once per "id"; linked to its booking when "appointment" is
//   given), POST /api/industry/jobs/<id>/ {"revision", "status", "reason"} (state change),
//   GET /api/industry/jobs/<id>/document/ (the job card PDF).
// A job card is billable ("can_bill") while it is "ready" and no sale billed it; the sale that
// carries it as "work_order" marks it completed (a sale create step).
class ServiceDeskEndpoints {
public:
    explicit ServiceDeskEndpoints(const ServiceContext &context) : m_context(context) { }

    void install(HttpRouter &router);

    // The states a booking or a job card may move to from its status.
    static Json appointmentStates(const QString &status);
    static Json jobStates(const QString &status);
    // A job card as billed by a sale.
    static void markBilled(Json &job, const QString &saleId);

private:
    HttpReply staffOptions(const HttpRequest &request) const;
    HttpReply listAppointments(const HttpRequest &request) const;
    HttpReply book(const HttpRequest &request) const;
    HttpReply appointmentState(const HttpRequest &request) const;
    HttpReply reschedule(const HttpRequest &request) const;
    HttpReply listJobs(const HttpRequest &request) const;
    HttpReply createJob(const HttpRequest &request) const;
    HttpReply jobState(const HttpRequest &request) const;
    HttpReply jobDocument(const HttpRequest &request) const;

    // The staff member of the branch named by body[field]; an error when there is none.
    Json staffMember(const QString &business, const QString &branch, const QString &id, const char *field,
                     Json &errors) const;
    // An error when the staff member has another live booking overlapping the time.
    void checkStaffFree(const QString &business, const Json &staff, const QDateTime &start,
                        const QDateTime &end, const QString &exceptAppointment, Json &errors) const;

    const ServiceContext &m_context;
};
