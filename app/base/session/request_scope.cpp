// Interim copy of the request scope until the layered layout lands with its own; same interface.
#include "base/session/request_scope.h"

#include "core/api.h"
#include "core/session.h"

RequestScope::RequestScope(Session *session, const QObject *owner)
    : RequestScope(session ? session->api() : nullptr, session, owner)
{
}

RequestScope::RequestScope(std::shared_ptr<Api> api, Session *session, const QObject *owner)
    : m_api(std::move(api)), m_session(session), m_hasSession(session != nullptr), m_owner(owner),
      m_hasOwner(owner != nullptr)
{
    if (session)
        m_scope = session->scope();
    else if (m_api)
        m_business = m_api->businessId();
}

bool RequestScope::sameSignIn() const
{
    if (!m_hasSession)
        return true;
    const Session *session = this->session();
    return session && session->api() == m_api;
}

bool RequestScope::sameBusiness() const
{
    if (!sameSignIn())
        return false;
    if (m_hasSession)
        return session()->scope() == m_scope;
    return m_api && m_api->businessId() == m_business;
}

Session *RequestScope::session() const
{
    return qobject_cast<Session *>(m_session.data());
}
