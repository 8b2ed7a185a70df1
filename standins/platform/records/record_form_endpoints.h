#pragma once

#include "common/http_router.h"

#include "records_context.h"

// Creating and editing the plain records of the back office (products, branches, customers,
// suppliers, expenses, price approvals) the platform's way: numbers arrive as typed text and are
// trimmed and checked (400 {"field": ["A valid number is required."]}); a new product with
// "opening_stock" {branch, quantity} also gets its stock row; an expense starts as a draft and
// can be edited only while it is one (409). Every write is entered in the audit log.
class RecordFormEndpoints {
public:
    explicit RecordFormEndpoints(RecordsContext &context) : m_context(context) {}

    void install(HttpRouter &router);

private:
    HttpReply create(const HttpRequest &request);
    HttpReply update(const HttpRequest &request);

    RecordsContext &m_context;
};
