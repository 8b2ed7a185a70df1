#include "base/hospitality/remainder_form.h"

#include <QUuid>

#include "base/hospitality/desk_write.h"
#include "core/api.h"
#include "core/app_error.h"
#include "core/http_address.h"

RemainderForm::RemainderForm(std::shared_ptr<Api> api, Json order, bool releaseOnly)
    : m_api(std::move(api)), m_order(std::move(order)), m_releaseOnly(releaseOnly),
      m_operationId(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_request(WriteRequest::create(WritePolicy::KeepUntilClosed))
{
}

QString RemainderForm::title() const
{
    return m_releaseOnly ? QStringLiteral("Release unused kitchen reservations")
                         : QStringLiteral("Write off unpaid prepared food");
}

QString RemainderForm::explanation() const
{
    return m_releaseOnly
               ? QStringLiteral("Confirm the unpaid remainder was NOT served and its ingredients/goods are still unused "
                                "and present. This closes the remainder and releases holds without reducing stock or "
                                "recording a loss. If food was prepared and discarded, use the stock write-off action "
                                "instead.")
               : QStringLiteral("Confirm that the remaining unpaid items were discarded. Their reserved "
                                "goods/ingredients will leave stock at buying cost. This records an inventory loss, not "
                                "a cash expense. Paid bills and receipts remain unchanged.");
}

QString RemainderForm::reasonLabel() const
{
    return m_releaseOnly ? QStringLiteral("Reason these items were unfulfilled (required)")
                         : QStringLiteral("Disposal reason (required)");
}

QString RemainderForm::confirmText() const
{
    if (busy())
        return QStringLiteral("Recording…");
    if (frozenBody())
        return QStringLiteral("Retry same request");
    return m_releaseOnly ? QStringLiteral("Confirm unused stock release") : QStringLiteral("Confirm stock write-off");
}

QCoro::Task<bool> RemainderForm::confirm(QString reason, std::function<bool()> alive)
{
    const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("dining"), QStringLiteral("orders"),
                                        json::textAt(m_order, "id"),
                                        m_releaseOnly ? QStringLiteral("release-unused") : QStringLiteral("discard")});
    m_error.clear();
    const auto build = [order = m_order, operationId = m_operationId, reason] {
        if (reason.trimmed().isEmpty())
            throw AppError(QStringLiteral("Enter a reason."));
        Json body = Json::object();
        body["revision"] = json::at(order, "revision");
        body["operation_id"] = json::toStd(operationId);
        body["reason"] = json::toStd(reason.trimmed());
        return body;
    };
    co_return co_await desk_write::attempt(m_request, build, desk_write::confirmedSender(m_api, "POST", path), alive,
                                           &m_error, QStringLiteral("Retry preserves this write-off request."));
}
