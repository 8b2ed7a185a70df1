/*
 * Works on one item's batches of stock: lists them, records a loss from one, holds or releases
 * one, and reconciles the counts of all of them. BatchStockModel does the listing and the loss
 * itself, and freezes a confirmed loss so that a retry repeats it exactly. BatchHoldState and
 * BatchReconcileState build a body from what was entered and leave the sending to a DeskWrite.
 * Each of the three changes is a POST that carries an operation_id. The batch_stock functions
 * supply their paths and number checks.
 */
#include "base/catalogue/batch_stock_model.h"

#include <QUuid>

#include "base/net/api.h"
#include "base/net/http_address.h"
#include "base/records/exact_decimal.h"
#include "base/session/request_scope.h"
#include "base/util/app_error.h"

namespace batch_stock {

QString itemBatchesPath(const QString &itemId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("items"), itemId, QStringLiteral("batches")});
}

QString reconcilePath(const QString &itemId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("items"), itemId, QStringLiteral("batches"),
                          QStringLiteral("reconcile")});
}

QString productPath(const QString &itemId)
{
    return http::apiPath({QStringLiteral("products"), itemId});
}

QString quarantinePath(const QString &batchId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("batches"), batchId, QStringLiteral("quarantine")});
}

QString wastagePath(const QString &batchId)
{
    return http::apiPath({QStringLiteral("industry"), QStringLiteral("batches"), batchId, QStringLiteral("wastage")});
}

bool isPositive(const QString &typed)
{
    // Text that does not read as a decimal gives no value and so counts as not positive. "0.5"
    // passes, "0" does not.
    const std::optional<Decimal> value = exact_decimal::read(typed);
    return value && value->sign() > 0;
}

bool isZeroOrMore(const QString &typed)
{
    // Unlike a loss, a count may be zero, since a batch can turn out to be empty.
    const std::optional<Decimal> value = exact_decimal::read(typed);
    return value && !value->isNegative();
}

QString batchLabel(const Json &batch)
{
    return json::textAt(batch, "branch__name") + QStringLiteral(" · ") + json::textAt(batch, "batch_number");
}

}  // namespace batch_stock

const QString BatchStockModel::RetryNote =
    QStringLiteral("\nRetry preserves the same loss to prevent duplicate deductions.");

// An empty describe is replaced by describeFunction(), so the handlers below call m_describe
// without testing it.
BatchStockModel::BatchStockModel(std::shared_ptr<Api> api, Json item, DescribeFunction describe, Hooks hooks)
    : m_api(std::move(api)), m_item(std::move(item)), m_describe(describe ? std::move(describe) : describeFunction()),
      m_hooks(std::move(hooks))
{
}

QString BatchStockModel::itemId() const
{
    return json::textAt(m_item, "id");
}

QString BatchStockModel::unit() const
{
    return json::textAt(m_item, "unit");
}

// Finds nothing before the first successful load, which also makes waste() refuse until then. The
// result is a copy and outlives a reload of the list.
std::optional<Json> BatchStockModel::batch(const QString &id) const
{
    if (!m_batches)
        return std::nullopt;
    for (const Json &batch : *m_batches) {
        if (json::textAt(batch, "id") == id)
            return batch;
    }
    return std::nullopt;
}

QString BatchStockModel::lossButtonText() const
{
    if (m_busy)
        return QStringLiteral("Saving…");
    return m_frozenLoss ? QStringLiteral("Retry same loss") : QStringLiteral("Record loss");
}

std::optional<Json> BatchStockModel::frozenLossBody() const
{
    return m_frozenLoss ? std::optional<Json>(m_frozenLoss->body) : std::nullopt;
}

void BatchStockModel::changed() const
{
    if (m_hooks.changed && !m_closed)
        m_hooks.changed();
}

// Does not cancel a request that is out; its coroutine sees m_closed when it resumes and stops.
// Dropping the frozen loss does not disturb a running waste(), which sends from its own copy.
void BatchStockModel::close()
{
    m_closed = true;
    m_frozenLoss.reset();
}

QCoro::Task<> BatchStockModel::load()
{
    if (m_closed)
        co_return;
    // Keeps the model alive across the waits, so m_closed can be read after each one. The model
    // must therefore be owned by a shared_ptr, or shared_from_this() throws.
    const std::shared_ptr<BatchStockModel> keep = shared_from_this();
    const RequestScope scope(m_api, nullptr);
    try {
        // Both replies are awaited before any member changes. If the product cannot be read, the
        // earlier batches and tracking flag stay, with the error beside them.
        QCoro::Task<Json> listing = m_api->list(batch_stock::itemBatchesPath(itemId()));
        Json batches = co_await std::move(listing);
        if (m_closed || !scope.stillSame())
            co_return;
        QCoro::Task<Json> reading = m_api->get(batch_stock::productPath(itemId()));
        const Json product = co_await std::move(reading);
        if (m_closed || !scope.stillSame())
            co_return;
        // A reply that is not an array is taken as an empty list, so batch() can loop over it
        // without checking.
        m_batches = batches.is_array() ? std::move(batches) : Json::array();
        m_tracking = json::at(product, "batch_tracking") == Json(true);
        m_error.reset();
        // A chosen batch that is gone is no choice.
        if (chosenBatch && !batch(*chosenBatch) && !m_frozenLoss)
            chosenBatch.reset();
    } catch (...) {
        if (m_closed || !scope.stillSame())
            co_return;
        m_error = m_describe(std::current_exception());
    }
    changed();
}

QCoro::Task<> BatchStockModel::waste()
{
    if (m_busy || m_closed)
        co_return;
    const std::shared_ptr<BatchStockModel> keep = shared_from_this();
    // A frozen loss skips the checks and the question, because it passed both when it was first
    // sent. Edits made to the fields since then do not reach it.
    if (!m_frozenLoss) {
        // Copied before the question is asked, so the amount sent is the amount the question named
        // even if the field changes while it is open.
        const QString quantity = lossQuantity.trimmed();
        const QString reason = lossReason.trimmed();
        if (!batch_stock::isPositive(quantity) || !chosenBatch || !batch(*chosenBatch) || reason.isEmpty()) {
            m_error = QStringLiteral("Choose a batch, positive quantity and reason.");
            changed();
            co_return;
        }
        const QString question = QStringLiteral("Remove ") + quantity + QLatin1Char(' ') + unit()
                                 + QStringLiteral(" from this batch and the stock balance?");
        // Without a confirmLoss hook the answer stays no, and nothing is deducted.
        bool confirmed = false;
        if (m_hooks.confirmLoss) {
            QCoro::Task<bool> asking = m_hooks.confirmLoss(question);
            confirmed = co_await std::move(asking);
        }
        // m_busy is not set while the question is open, so a second waste() can get as far as its
        // own question. When one is confirmed it freezes its loss and starts sending, and the
        // other has to stop here, or the stock would be reduced twice.
        if (!confirmed || m_closed || m_busy || m_frozenLoss)
            co_return;
        Json body = Json::object();
        body["quantity"] = json::toStd(quantity);
        body["reason"] = json::toStd(reason);
        // The id is made once, together with the body. Retries send this same body, which lets
        // them be recognised as the same loss.
        body["operation_id"] = json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces));
        m_frozenLoss = FrozenLoss{*chosenBatch, std::move(body)};
    }
    // A copy, because close() may reset m_frozenLoss while the request is out.
    const FrozenLoss loss = *m_frozenLoss;
    m_busy = true;
    m_error.reset();
    changed();
    std::exception_ptr failure;
    try {
        QCoro::Task<Json> sending = m_api->writeRecord("POST", batch_stock::wastagePath(loss.batch), loss.body);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    m_busy = false;
    if (m_closed)
        co_return;
    if (failure) {
        // The loss stays frozen, so lossButtonText() now offers "Retry same loss" and the next
        // waste() goes straight to sending.
        m_error = m_describe(failure) + RetryNote;
        changed();
        co_return;
    }
    // Released before the reload, because load() clears a chosen batch that has gone only when no
    // loss is frozen. An error from that reload is shown without the retry note, as the loss
    // itself is recorded.
    m_frozenLoss.reset();
    lossQuantity.clear();
    lossReason.clear();
    changed();
    QCoro::Task<> reloading = load();
    co_await std::move(reloading);
}

// ---- hold -----------------------------------------------------------------------------------

BatchHoldState::BatchHoldState(Json batch)
    : m_batch(std::move(batch)), m_holding(json::at(m_batch, "quarantined") != Json(true)),
      m_write(DeskWrite::create(
          WritePolicy::KeepUntilClosed,
          DeskWriteTexts{m_holding ? QStringLiteral("Hold batch") : QStringLiteral("Release batch"),
                         QStringLiteral("Retry same change"), QStringLiteral("Saving…"),
                         QStringLiteral("Close and refresh if this batch changed. Retry keeps the same request."),
                         false}))
{
}

// m_holding was settled from the record at construction: a batch whose "quarantined" is true is to
// be released, and in any other case it is to be held.
QString BatchHoldState::title() const
{
    return m_holding ? QStringLiteral("Hold batch for inspection") : QStringLiteral("Release batch from quarantine");
}

QString BatchHoldState::note() const
{
    return m_holding ? QStringLiteral("The batch remains in stock but cannot be sold or used in production.")
                     : QStringLiteral("Release only after inspection. Expired stock still cannot be sold, even after "
                                      "release.");
}

// Throws when the reason is blank, so no incomplete body is ever returned.
Json BatchHoldState::body() const
{
    const QString trimmed = reason.trimmed();
    if (trimmed.isEmpty())
        throw AppError(QStringLiteral("Enter a reason."));
    // The time stamp of the record this state was opened with, not a fresher one, so the request
    // says which version of the batch the user was looking at.
    const Json &seen = json::at(m_batch, "updated_at");
    Json body = Json::object();
    body["quarantined"] = m_holding;
    body["reason"] = json::toStd(trimmed);
    body["expected_updated_at"] = seen.is_null() ? Json() : seen;
    // Unlike a loss, which makes its own id in waste(), this change uses the id its DeskWrite
    // holds.
    body["operation_id"] = json::toStd(m_write->clientId());
    return body;
}

QCoro::Task<bool> BatchHoldState::confirm(std::shared_ptr<Api> api)
{
    const QString path = batch_stock::quarantinePath(json::textAt(m_batch, "id"));
    // The local pointer keeps the DeskWrite alive during the wait. The first lambda uses this, so
    // the state must still exist whenever submit() calls it; the second holds its own api and
    // path.
    const std::shared_ptr<DeskWrite> write = m_write;
    QCoro::Task<bool> submitting = write->submit([this] { return body(); },
                                                 [api, path](Json sent) { return api->writeRecord("POST", path, std::move(sent)); });
    co_return co_await std::move(submitting);
}

// ---- reconcile ------------------------------------------------------------------------------

BatchReconcileState::BatchReconcileState(QString itemId, const Json &batches)
    : m_itemId(std::move(itemId)), m_batches(batches.is_array() ? batches : Json::array()),
      m_write(DeskWrite::create(WritePolicy::KeepUntilClosed,
                                DeskWriteTexts{QStringLiteral("Save allocation"), QStringLiteral("Retry same allocation"),
                                               QStringLiteral("Saving…"),
                                               QStringLiteral("Retry keeps these submitted counts."), false}))
{
    // Each count starts as the recorded quantity, in the order of m_batches. body() pairs the two
    // by position, so the order must not change.
    for (const Json &batch : m_batches)
        counts.append(json::textAt(batch, "quantity"));
}

Json BatchReconcileState::body() const
{
    const QString trimmed = reason.trimmed();
    // The sizes must match because the loop below reads counts by the batch's index; a shorter
    // list would be read past its end.
    bool valid = !trimmed.isEmpty() && counts.size() == qsizetype(m_batches.size());
    // One unreadable or negative count refuses the whole allocation, so a part of it is never
    // sent.
    for (const QString &count : counts)
        valid = valid && batch_stock::isZeroOrMore(count);
    if (!valid)
        throw AppError(QStringLiteral("Enter nonnegative counts and a reason."));
    Json lines = Json::array();
    // Every batch gets a line, changed or not. With batches A and B and counts "5" and "0", the
    // lines are A with "5" and B with "0".
    for (std::size_t i = 0; i < m_batches.size(); ++i) {
        Json line = Json::object();
        line["lot"] = json::toStd(json::textAt(m_batches.at(i), "id"));
        // Sent as the trimmed text that was typed, so the decimal is not rounded by passing
        // through a floating-point number.
        line["quantity"] = json::toStd(counts.at(qsizetype(i)).trimmed());
        lines.push_back(std::move(line));
    }
    Json body = Json::object();
    body["operation_id"] = json::toStd(m_write->clientId());
    body["reason"] = json::toStd(trimmed);
    body["counts"] = std::move(lines);
    return body;
}

QCoro::Task<bool> BatchReconcileState::confirm(std::shared_ptr<Api> api)
{
    const QString path = batch_stock::reconcilePath(m_itemId);
    // Held locally for the length of the wait, as in BatchHoldState::confirm(), and with the same
    // rule that this state must exist when submit() asks for the body.
    const std::shared_ptr<DeskWrite> write = m_write;
    QCoro::Task<bool> submitting = write->submit([this] { return body(); },
                                                 [api, path](Json sent) { return api->writeRecord("POST", path, std::move(sent)); });
    co_return co_await std::move(submitting);
}
