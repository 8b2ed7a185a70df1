#include "base/desk_kit/desk_scope.h"

#include "base/net/api.h"

DeskScope::DeskScope(std::shared_ptr<Api> api) : m_api(std::move(api)), m_business(m_api ? m_api->businessId() : std::nullopt)
{
}

bool DeskScope::current() const
{
    return m_open && m_api && m_api->businessId() == m_business;
}
