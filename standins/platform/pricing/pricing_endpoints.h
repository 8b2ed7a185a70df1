#pragma once

#include "platform/rentals/desk_context.h"

// The approved prices desk: the rules listed page by page (newest first), a new rule approved by
// an administrator (once per id) and a rule stopped or enabled again (once per operation id, at
// the rule's revision).
class PricingEndpoints {
public:
    explicit PricingEndpoints(DeskContext context) : m_desk(std::move(context)) {}

    void install();

    // The desk's pages are smaller than the collections' so that "Load more" shows.
    static constexpr int PageSize = 25;

private:
    HttpReply rules(const HttpRequest &request);
    HttpReply state(const HttpRequest &request);
    Json approve(const RequestScope &scope, const Json &body);

    DeskContext m_desk;
};
