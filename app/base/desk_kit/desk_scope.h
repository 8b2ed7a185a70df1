#pragma once

#include <memory>

#include "base/session/request_scope.h"

class Api;
class Session;

// The request scope of a desk model that lives by shared pointer rather than as a QObject: the
// one staleness check (RequestScope: the same sign-in, the same business) plus whether the
// desk's page or dialog is still there, which the page reports by closing the scope when it
// goes. A model asks current() after every wait and drops the result when it is false.
class DeskScope {
public:
    // Without a Session (a model made on its own in a test) the Api's business is compared.
    explicit DeskScope(std::shared_ptr<Api> api, Session *session = nullptr);

    const std::shared_ptr<Api> &api() const { return m_request.api(); }
    const RequestScope &request() const { return m_request; }
    // Still shown, and still the sign-in and business it was opened for.
    bool current() const { return m_open && m_request.stillSame(); }
    // The page or dialog went away: nothing more is applied.
    void close() { m_open = false; }

private:
    RequestScope m_request;
    bool m_open = true;
};
