// The Session's local business engine: attaching it, synchronising through it and closing it.

#include "core/session.h"

#include "core/api.h"

bool Session::localEngineActive() const
{
    return false;
}

QCoro::Task<bool> Session::attachBusinessEngine(bool force)
{
    Q_UNUSED(force);
    co_return false;
}

QCoro::Task<> Session::syncThroughEngine(std::shared_ptr<Api> api, QString scope, bool visible)
{
    Q_UNUSED(api);
    Q_UNUSED(scope);
    Q_UNUSED(visible);
    co_return;
}

QCoro::Task<> Session::closeBridge()
{
    m_bridge.reset();
    co_return;
}

void Session::startReceiptProfileCaching()
{
}
