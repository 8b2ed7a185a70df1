#pragma once

#include "common/http_reply.h"
#include "common/http_request.h"
#include "common/http_router.h"

#include "platform/memberships/membership_desk_context.h"

// The loyalty rewards desk's endpoints under /api/industry/loyalty/:
// - program/ (GET the business's earning and redemption rates; POST a change with the
//   programme's revision, administrators only);
// - accounts/ (GET in pages; POST enrols a customer, one account per customer),
//   accounts/<id>/controls/ (status and a point correction, administrators only; audited),
//   accounts/<id>/statement/ (PDF).
class LoyaltyEndpoints {
public:
    static constexpr const char *AccountKind = "loyalty_accounts";
    static constexpr const char *ProgramKind = "loyalty_programs";
    static constexpr const char *EntryKind = "loyalty_entries";

    explicit LoyaltyEndpoints(MembershipDeskContext &desk) : m_desk(desk) {}

    void install(HttpRouter &router);

    // The business's programme, made with its starting rates on first use.
    static Json program(RecordStore &records, const QString &business);

private:
    HttpReply readProgram(const HttpRequest &request);
    HttpReply changeProgram(const HttpRequest &request);
    HttpReply listAccounts(const HttpRequest &request);
    HttpReply enroll(const HttpRequest &request);
    HttpReply controls(const HttpRequest &request);
    HttpReply statement(const HttpRequest &request);

    MembershipDeskContext &m_desk;
};
