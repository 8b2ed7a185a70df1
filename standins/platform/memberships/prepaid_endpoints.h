#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/http_router.h"

#include "platform/memberships/membership_desk_context.h"

// The prepaid balances desk's endpoints under /api/industry/prepaid/:
// - accounts/ (GET in pages; POST opens one business-wide account per customer, administrators
//   only);
// - accounts/<id>/movement/ (a top-up or a withdrawal of unused funds: cash needs the user's
//   open shift at the branch, no withdrawal above the balance, withdrawals not by employees,
//   top-ups only while the account is active);
// - accounts/<id>/settings/ (status and daily limit, administrators only);
// - accounts/<id>/statement/ (PDF).
class PrepaidEndpoints {
public:
    static constexpr const char *AccountKind = "prepaid_accounts";
    static constexpr const char *MovementKind = "prepaid_movements";

    explicit PrepaidEndpoints(MembershipDeskContext &desk) : m_desk(desk) {}

    void install(HttpRouter &router);

private:
    HttpReply listAccounts(const HttpRequest &request);
    HttpReply open(const HttpRequest &request);
    HttpReply movement(const HttpRequest &request);
    HttpReply settings(const HttpRequest &request);
    HttpReply statement(const HttpRequest &request);

    MembershipDeskContext &m_desk;
};
