/*
 * Serves a secure store from a hash, with failures on demand. Each request calls maybeFail()
 * first, so a failed one leaves the entries and the write count untouched.
 */
#include "base/platform/memory_secure_store.h"

void MemorySecureStore::failNextRequests(int count, QString text)
{
    m_failures = count;
    m_failureText = std::move(text);
}

void MemorySecureStore::maybeFail()
{
    if (m_failures > 0) {
        // Counted down before the throw: with count 2, two requests fail and the third succeeds.
        --m_failures;
        throw SecureStoreError(m_failureText);
    }
}

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key)
{
    maybeFail();
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<> MemorySecureStore::write(QString key, QString value)
{
    maybeFail();
    ++m_writes;
    m_entries.insert(key, value);
    co_return;
}

QCoro::Task<> MemorySecureStore::remove(QString key)
{
    maybeFail();
    m_entries.remove(key);
    co_return;
}
