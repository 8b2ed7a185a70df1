#include "base/service/stock_serial_picker_model.h"

#include "base/net/api.h"
#include "base/session/request_scope.h"
#include "base/util/describe.h"

StockSerialPickerModel::StockSerialPickerModel(std::shared_ptr<Api> api, QString branch, QString product,
                                               int quantity, const QObject *owner, Hooks hooks)
    : m_api(std::move(api)), m_branch(std::move(branch)), m_product(std::move(product)), m_choice(quantity),
      m_owner(owner), m_hooks(std::move(hooks))
{
}

void StockSerialPickerModel::changed() const
{
    if (m_hooks.changed)
        m_hooks.changed();
}

QCoro::Task<> StockSerialPickerModel::load(QString search)
{
    if (m_loadRunning)
        co_return;
    m_loadRunning = true;
    m_choice.loadStarted();
    changed();

    // The picker serves one call with the Api it was given; only its owner can go away.
    const RequestScope scope(m_api, nullptr, m_owner);
    const QString path = StockSerialChoice::unitsPath(m_branch, m_product, search);
    Json units;
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> request = scope.api()->list(path);
        units = co_await std::move(request);
    } catch (...) {
        failure = std::current_exception();
    }
    // Closed meanwhile, or gone with its page: the user has moved on.
    if (!scope.ownerAlive())
        co_return;
    m_loadRunning = false;
    if (failure) {
        m_choice.loadFailed(describe(failure));
    } else {
        m_choice.loadSucceeded(std::move(units));
        if (m_hooks.unitsChanged)
            m_hooks.unitsChanged();
    }
    changed();
}
