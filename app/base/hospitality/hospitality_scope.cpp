/*
 * Remembers the sign-in, business and owner an operation began with, and compares them with the
 * present ones when asked. listWithin() asks after its wait and drops a result or failure that no
 * longer belongs.
 */
#include "base/hospitality/hospitality_scope.h"

#include "base/net/api.h"
#include "base/session/session.h"

HospitalityScope::HospitalityScope(Session *session, const QObject *owner)
    : HospitalityScope(session ? session->api() : nullptr, session, owner)
{
}

// m_business reads the member m_api, not the moved-from parameter, which relies on m_api being
// declared first.
HospitalityScope::HospitalityScope(std::shared_ptr<Api> api, Session *session, const QObject *owner)
    : m_api(std::move(api)), m_session(session), m_withSession(session != nullptr), m_owner(owner),
      m_hasOwner(owner != nullptr), m_business(m_api ? m_api->businessId() : std::nullopt)
{
}

bool HospitalityScope::sameSignIn() const
{
    // A scope made without a session skips this check, whereas one whose session has since been
    // destroyed fails below.
    if (!m_withSession)
        return true;
    return m_session && m_session->api() == m_api;
}

bool HospitalityScope::sameBusiness() const
{
    return m_api && sameSignIn() && m_api->businessId() == m_business;
}

QCoro::Task<std::optional<Json>> listWithin(HospitalityScope scope, QString path,
                                            std::function<void(std::exception_ptr)> failed)
{
    try {
        QCoro::Task<Json> listing = scope.api()->list(path);
        Json records = co_await std::move(listing);
        if (scope.stillSame())
            co_return records;
    } catch (...) {
        if (scope.stillSame() && failed)
            failed(std::current_exception());
    }
    co_return std::nullopt;
}
