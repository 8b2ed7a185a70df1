#include "base/session/request_scope.h"

#include "core/api.h"
#include "core/session.h"

RequestScope::RequestScope(Session *session, const QObject *owner)
    : RequestScope(session ? session->api() : nullptr, session, owner)
{
}

RequestScope::RequestScope(std::shared_ptr<Api> api, Session *session, const QObject *owner)
    : m_api(std::move(api)), m_session(session), m_withSession(session != nullptr), m_owner(owner),
      m_hasOwner(owner != nullptr), m_business(m_api ? m_api->businessId() : std::nullopt)
{
}

bool RequestScope::sameSignIn() const
{
    if (!m_withSession)
        return true;
    return m_session && m_session->api() == m_api;
}

bool RequestScope::sameBusiness() const
{
    return m_api && sameSignIn() && m_api->businessId() == m_business;
}
