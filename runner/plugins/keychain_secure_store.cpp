/*
 * Runs one QtKeychain job per call and suspends the coroutine until that job has finished. A
 * missing entry is a normal outcome for reading and removing; other errors become a
 * SecureStoreError carrying the job's own text.
 */
#include "plugins/keychain_secure_store.h"

#include <qt6keychain/keychain.h>

#include <qcoro/qcorosignal.h>

namespace {

QString failureText(const QKeychain::Job &job)
{
    return QStringLiteral("The secure store is not available: %1").arg(job.errorString());
}

template <typename JobType>
std::unique_ptr<JobType> makeJob(const QString &key)
{
    auto job = std::make_unique<JobType>(QString::fromLatin1(KeychainSecureStore::ServiceName));
    // QtKeychain jobs delete themselves after finishing by default. That is switched off because
    // the unique_ptr owns the job and its error and text are read after the signal.
    job->setAutoDelete(false);
    job->setKey(key);
    return job;
}

}  // namespace

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // An absent key gives an empty optional, which keeps it distinct from a stored empty text.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failureText(*job));
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw SecureStoreError(failureText(*job));
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    // Removing a key that does not exist counts as success, so a repeated removal does no harm.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStoreError(failureText(*job));
}
