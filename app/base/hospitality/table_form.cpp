#include "base/hospitality/table_form.h"

#include <QUuid>

#include "base/hospitality/desk_write.h"
#include "base/hospitality/dining_rules.h"
#include "core/app_error.h"

TableForm::TableForm(std::shared_ptr<Api> api)
    : m_api(std::move(api)), m_tableId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_request(WriteRequest::create(WritePolicy::KeepUntilClosed))
{
}

QString TableForm::saveText() const
{
    if (saving())
        return QStringLiteral("Saving…");
    return frozenBody() ? QStringLiteral("Retry same request") : QStringLiteral("Save table");
}

QCoro::Task<bool> TableForm::save(QString branch, QString name, QString seats, std::function<bool()> alive)
{
    m_error.clear();
    const auto build = [id = m_tableId, branch, name, seats] {
        if (branch.isEmpty())
            throw AppError(QStringLiteral("Choose the table's branch."));
        return dining_rules::newTableBody(id, branch, name, seats);
    };
    co_return co_await desk_write::attempt(
        m_request, build,
        desk_write::confirmedSender(m_api, "POST", QStringLiteral("/api/industry/dining/tables/")), alive,
        &m_error, QStringLiteral("Retry preserves this table. Close and reopen to change it."));
}
