#pragma once

#include <QDate>
#include <QString>

#include <optional>

#include "common/json_value.h"
#include "common/record_store.h"

// The platform's rules for membership terms (enrollments), shared by the memberships and class
// endpoints, the seed and the sale that pays a quote:
// - a term runs from starts_on up to, but not including, ends_on;
// - "status" is what staff set (pending, active, suspended, cancelled); "effective_status" is
//   computed for a day: an active term is "upcoming" before its start, "expired" from its end,
//   "frozen" while a freeze is in force, else "active"; other statuses show as they are;
// - visits_left is null for an unlimited term (visit_limit 0), else the allowance left.
namespace membership_terms {

inline constexpr const char *EnrollmentKind = "membership_enrollments";
inline constexpr const char *OfferKind = "membership_offers";
inline constexpr const char *FreezeKind = "membership_freezes";
inline constexpr const char *AttendanceKind = "membership_attendance";

// The freeze in force on the day, when the term names one.
std::optional<Json> freezeInForce(const Json &enrollment, const RecordStore &records, const QString &business,
                                  const QDate &day);
QString effectiveStatus(const Json &enrollment, const RecordStore &records, const QString &business,
                        const QDate &day);
// The term as the platform answers it, its computed fields filled in for the day.
Json shown(Json enrollment, const RecordStore &records, const QString &business, const QDate &day);

// Whether the term counts a visit allowance, and whether one is left.
bool hasVisitLeft(const Json &enrollment);

// A check-in at the desk or into a class: refused (HttpError 400) unless the term is paid, in
// force today, has no open visit and a visit left; else the attendance entry is stored and the
// term counts the visit and holds it open. Answers the entry.
Json recordVisit(const Json &enrollment, const QString &visitId, const Json &classBooking, const QString &now,
                 RecordStore &records, const QString &business, const QDate &today);

// The service that bills an offer: its dedicated service, or the shared membership fees service
// with the offer's tax settings, made the first time it is needed.
Json chargeService(const Json &offer, RecordStore &records, const QString &business);

// A new unpaid quote of the offer for the customer from the start date.
Json quote(const QString &id, const Json &offer, const Json &customer, const QDate &startsOn, const QString &reference,
           const QString &createdAt, RecordStore &records, const QString &business);

// "MEM-00012": the next reference of the business.
QString nextReference(const RecordStore &records, const QString &business);

QDate dateAt(const Json &record, const char *key);
std::string dateText(const QDate &date);

}  // namespace membership_terms
