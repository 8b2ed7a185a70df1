#pragma once

#include "common/http_router.h"

#include "records_context.h"

// One-step actions on back-office records and the staff accounts:
// - POST /api/shifts/<id>/close/ {counted_cash}: closes an open shift; answers the expected cash
//   (opening cash plus cash sales of the shift) beside the counted cash;
// - POST /api/staff/ {role, branches, username, email, password}: a new account that signs in
//   (a taken username is refused with 400); PATCH /api/staff/<id>/ {role, branches, active}
//   changes its role and branches, and active false blocks its access;
//   POST /api/staff/<id>/remove-access/ {}: blocks an employee's access;
// - POST /api/expenses/<id>/approve/ {}: a draft expense counts in that day's profit.
// An action on a record in another state is refused with 409 {"detail"}.
class RecordActionEndpoints {
public:
    explicit RecordActionEndpoints(RecordsContext &context) : m_context(context) {}

    void install(HttpRouter &router);

    // The staff record of a business member, as the platform lists it.
    static Json staffRecord(const QString &id, const PlatformUser &user, const QString &role, const Json &branches,
                            const Json &branchNames, bool active, const QString &createdAt);

private:
    HttpReply closeShift(const HttpRequest &request);
    HttpReply createStaff(const HttpRequest &request);
    HttpReply updateStaff(const HttpRequest &request);
    HttpReply removeAccess(const HttpRequest &request);
    HttpReply approveExpense(const HttpRequest &request);

    // The branch ids of a staff body, checked, with their names.
    std::pair<Json, Json> branchesOf(const RequestScope &scope, const Json &body, const QString &role);

    RecordsContext &m_context;
};
