/*
 * Closes the unpaid remainder of a dining order, either by writing its stock off or by releasing
 * unused reservations. A flag fixed at construction picks the texts and the last part of the
 * address, while the body has the same fields in both modes. confirm() builds the address, wraps
 * the body in a builder that checks the reason, and hands both to the write object, whose client
 * id serves as the operation id.
 */
#include "base/hospitality/remainder_form.h"

#include "base/desk_kit/confirmed_sender.h"
#include "base/net/api.h"
#include "base/util/app_error.h"
#include "base/net/http_address.h"

namespace {

DeskWriteTexts texts(bool releaseOnly)
{
    DeskWriteTexts texts;
    texts.confirm = releaseOnly ? QStringLiteral("Confirm unused stock release") : QStringLiteral("Confirm stock write-off");
    texts.saving = QStringLiteral("Recording…");
    // The same words in both modes.
    texts.retryLine = QStringLiteral("Retry preserves this write-off request.");
    return texts;
}

}  // namespace

// The order is kept whole because confirm() later needs both its id and its revision. Neither
// order nor mode can change afterwards, so another order needs another form.
RemainderForm::RemainderForm(std::shared_ptr<Api> api, Json order, bool releaseOnly)
    : m_api(std::move(api)), m_order(std::move(order)), m_releaseOnly(releaseOnly),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed, texts(releaseOnly)))
{
}

QString RemainderForm::title() const
{
    return m_releaseOnly ? QStringLiteral("Release unused kitchen reservations")
                         : QStringLiteral("Write off unpaid prepared food");
}

// Must agree with the address confirm() picks from the same flag: the release text promises
// unchanged stock, the other one a loss.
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

QCoro::Task<bool> RemainderForm::confirm(QString reason)
{
    // Order 7 gives the parts industry, dining, orders, 7 and then "release-unused" or "discard".
    const QString path = http::apiPath({QStringLiteral("industry"), QStringLiteral("dining"), QStringLiteral("orders"),
                                        json::textAt(m_order, "id"),
                                        m_releaseOnly ? QStringLiteral("release-unused") : QStringLiteral("discard")});
    // Everything the body needs is copied in, so the builder does not depend on the form's
    // members.
    const auto build = [order = m_order, operationId = m_write->clientId(), reason] {
        // Checked inside the builder, so a reason of spaces alone throws before a body exists and
        // there is nothing to post.
        if (reason.trimmed().isEmpty())
            throw AppError(QStringLiteral("Enter a reason."));
        Json body = Json::object();
        // Sent back as the JSON value loaded with the order, not converted to text.
        body["revision"] = json::at(order, "revision");
        body["operation_id"] = json::toStd(operationId);
        body["reason"] = json::toStd(reason.trimmed());
        return body;
    };
    auto awaited = m_write->submit(build, confirmedSender(m_api, "POST", path));
    co_return co_await std::move(awaited);
}
