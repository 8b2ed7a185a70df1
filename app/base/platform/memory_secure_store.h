#pragma once

#include <QHash>

#include "base/platform/secure_store.h"

// A SecureStore that keeps its entries in memory: the store for tests, and the fallback that
// keeps the application working for one run when the operating system offers no store.
class MemorySecureStore : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<> write(QString key, QString value) override;
    QCoro::Task<> remove(QString key) override;

    // For tests: the entries as they stand, and a failure to raise on the next requests.
    const QHash<QString, QString> &entries() const { return m_entries; }
    void setEntries(QHash<QString, QString> entries) { m_entries = std::move(entries); }
    void failNextRequests(int count, QString text);
    int writeCount() const { return m_writes; }

private:
    void maybeFail();

    QHash<QString, QString> m_entries;
    int m_failures = 0;
    QString m_failureText;
    int m_writes = 0;
};
