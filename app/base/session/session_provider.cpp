/*
 * Holds a bare pointer that is never deleted here; session() throws an AppError while it is null,
 * and hasSession() tells beforehand.
 */
#include "base/session/session_provider.h"

#include "base/util/app_error.h"

namespace session_provider {
namespace {
Session *g_session = nullptr;
}

Session &session()
{
    if (!g_session)
        throw AppError(QStringLiteral("The application has not finished starting."));
    return *g_session;
}

bool hasSession()
{
    return g_session != nullptr;
}

void install(Session *session)
{
    g_session = session;
}

}  // namespace session_provider
