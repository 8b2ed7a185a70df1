/*
 * Builds the scope's staleness check from the Api and optional Session.
 */
#include "base/desk_kit/desk_scope.h"

#include "base/net/api.h"

DeskScope::DeskScope(std::shared_ptr<Api> api, Session *session) : m_request(std::move(api), session)
{
}
