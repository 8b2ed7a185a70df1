/*
 * Keeps JSON objects in the protected store under keys that carry the server address and the
 * business id. Every write goes through a chain shared by all copies of a store object: it makes
 * itself the new tail, waits for the tail it replaced, then writes. The profile and the settings
 * are read through the same read(), which turns every failure into nothing, and a refreshed
 * profile is stored through the same write().
 */
#include "base/receipts/till_receipt_store.h"

#include <exception>

#include "base/net/api.h"
#include "base/util/api_shared_call.h"
#include "base/platform/platform.h"
#include "base/platform/secure_store.h"

// The last queued write: the next write waits for it, whatever its outcome.
struct TillReceiptStore::WriteChain {
    // Empty until the first write. Waiting for this one entry is enough, because that write has
    // itself waited for the one ahead of it.
    std::shared_ptr<ApiSharedCall<bool>> last;
};

TillReceiptStore::TillReceiptStore(std::shared_ptr<Api> api)
    : m_api(std::move(api)), m_chain(std::make_shared<WriteChain>())
{
    // Address and business are taken once, here, and not asked for again. A session without a
    // business gives an empty id, so the key has two colons in a row before the name.
    if (m_api) {
        m_businessId = m_api->businessId().value_or(QString());
        m_prefix = QString::fromLatin1(KeyPrefix) + m_api->baseUrl() + u':' + m_businessId + u':';
    }
}

QString TillReceiptStore::key(const QString &name) const
{
    return m_prefix + name;
}

QString TillReceiptStore::lastReceiptName(const QString &userId)
{
    return QStringLiteral("last:") + userId;
}

Json TillReceiptStore::pendingReceiptMarker(const QString &saleId)
{
    return Json{{"pending_receipt", true}, {"sale_id", json::toStd(saleId)}};
}

// Only the JSON value true marks a pending receipt; a missing flag or the text "true" does not.
bool TillReceiptStore::isPendingReceiptMarker(const Json &value)
{
    const Json &pending = json::at(value, "pending_receipt");
    return pending.is_boolean() && pending.get<bool>();
}

// Member coroutines copy what they need before their first suspension: callers may let the
// store object go while a write or a refresh is still on its way.

QCoro::Task<std::optional<Json>> TillReceiptStore::read(QString name) const
{
    if (!m_api)
        co_return std::nullopt;
    const QString key = this->key(name);
    try {
        QCoro::Task<std::optional<QString>> reading = platform::secureStore().read(key);
        const std::optional<QString> text = co_await std::move(reading);
        if (!text)
            co_return std::nullopt;
        Json value = json::parseOrDiscarded(text->toUtf8());
        // Valid JSON that is not an object, such as a list or a number, also reads as nothing.
        if (!value.is_object())
            co_return std::nullopt;
        co_return value;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<> TillReceiptStore::write(QString name, Json value)
{
    if (!m_api)
        co_return;
    const QString key = this->key(name);
    const QString text = json::toText(value);
    const std::shared_ptr<WriteChain> chain = m_chain;
    const std::shared_ptr<ApiSharedCall<bool>> previous = chain->last;
    const auto mine = std::make_shared<ApiSharedCall<bool>>();
    // The tail must be replaced before the first suspension. If write A is followed at once by
    // write B, B finds A as its predecessor; replaced later, both could see the same predecessor
    // and run side by side.
    chain->last = mine;

    if (previous && !previous->isFinished()) {
        try {
            QCoro::Task<bool> waiting = ApiSharedCall<bool>::wait(previous);
            co_await std::move(waiting);
        } catch (...) {
            // An earlier failed write does not stop this one.
        }
    }
    std::exception_ptr failure;
    try {
        QCoro::Task<> writing = platform::secureStore().write(key, text);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The entry in the chain is settled on both outcomes, and before the failure is passed on,
    // because the next write may be waiting for it and would otherwise never start.
    if (failure) {
        mine->reject(failure);
        std::rethrow_exception(failure);
    }
    mine->resolve(true);
}

QCoro::Task<std::optional<Json>> TillReceiptStore::profile(bool refresh) const
{
    // This copy lives in the coroutine and shares the write chain, so a refresh outlasts the
    // caller's store object and still queues behind its earlier writes.
    TillReceiptStore store = *this;
    if (refresh && store.m_api && !store.m_businessId.isEmpty()) {
        try {
            QCoro::Task<Json> fetching = store.m_api->get(QString::fromLatin1(ProfilePath));
            Json reply = co_await std::move(fetching);
            // The session may have moved to another business since this store was made. A reply
            // with another id is neither stored nor returned, and the stored profile is read
            // instead.
            if (reply.is_object() && json::textAt(reply, "id") == store.m_businessId) {
                QCoro::Task<> writing = store.write(QString::fromLatin1(ProfileName), reply);
                co_await std::move(writing);
                co_return reply;
            }
        } catch (...) {
            // Offline, refused or not stored: the cached profile still serves.
        }
    }
    QCoro::Task<std::optional<Json>> reading = store.read(QString::fromLatin1(ProfileName));
    std::optional<Json> stored = co_await std::move(reading);
    if (stored && json::textAt(*stored, "id") == store.m_businessId)
        co_return stored;
    co_return std::nullopt;
}

QCoro::Task<TillReceiptSettings> TillReceiptStore::settings() const
{
    // No copy of the store is needed here: read() builds its key before it first suspends, and
    // this object is not used after the wait.
    QCoro::Task<std::optional<Json>> reading = read(QString::fromLatin1(SettingsName));
    const std::optional<Json> stored = co_await std::move(reading);
    co_return stored ? TillReceiptSettings::fromMap(*stored) : TillReceiptSettings();
}

namespace {

// Wraps a write so that its failure ends here and the caller can go on to wait for the next one.
QCoro::Task<> ignoringFailure(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // The receipt was shown; only the copy on this device is missing.
    }
}

}  // namespace

// The store is taken by value so that it lives as long as the coroutine. A receipt without a
// business object leaves the cached profile as it was.
QCoro::Task<> cacheResolvedReceipt(TillReceiptStore store, QString userId, Json data)
{
    // Both writes are queued before either is waited for, so they keep their order.
    QCoro::Task<> lastWrite = ignoringFailure(store.write(TillReceiptStore::lastReceiptName(userId), data));
    const Json &business = json::at(data, "business");
    if (business.is_object()) {
        QCoro::Task<> profileWrite =
            ignoringFailure(store.write(QString::fromLatin1(TillReceiptStore::ProfileName), business));
        co_await std::move(lastWrite);
        co_await std::move(profileWrite);
    } else {
        co_await std::move(lastWrite);
    }
}
