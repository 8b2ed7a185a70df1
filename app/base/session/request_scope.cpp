/*
 * Records the Api instance, the business and the owner when an operation starts, and compares them
 * with the present whenever it is asked. The checks build on one another: sameBusiness asks
 * sameSignIn first. A flag beside each QPointer tells "never given" from "given and since
 * destroyed", which a null pointer alone cannot.
 */
#include "base/session/request_scope.h"

#include "base/net/api.h"
#include "base/session/session.h"

RequestScope::RequestScope(Session *session, const QObject *owner)
    : RequestScope(session ? session->api() : nullptr, session, owner)
{
}

RequestScope::RequestScope(std::shared_ptr<Api> api, Session *session, const QObject *owner)
    : m_api(std::move(api)), m_session(session), m_hasSession(session != nullptr),
      m_scope(session ? session->scope() : QString()), m_owner(owner), m_hasOwner(owner != nullptr)
{
    // Without a Session the business id is copied here, so that a later change in the Api shows up
    // as a difference in sameBusiness.
    if (!session && m_api)
        m_business = m_api->businessId();
}

namespace {

// The property an owner taken away carries until it is deleted.
constexpr const char *RetiredProperty = "tavolyRequestOwnerRetired";

}  // namespace

void RequestScope::retire(QObject *owner)
{
    if (owner)
        owner->setProperty(RetiredProperty, true);
}

bool RequestScope::ownerAlive() const
{
    if (!m_hasOwner)
        return true;
    return m_owner && !m_owner->property(RetiredProperty).toBool();
}

Session *RequestScope::session() const
{
    return static_cast<Session *>(m_session.data());
}

bool RequestScope::sameSignIn() const
{
    if (!m_hasSession)
        return m_api != nullptr;
    const Session *current = session();
    return current && current->api() == m_api;
}

bool RequestScope::sameBusiness() const
{
    if (!sameSignIn())
        return false;
    if (!m_hasSession)
        return m_api->businessId() == m_business;
    return session()->scope() == m_scope;
}
