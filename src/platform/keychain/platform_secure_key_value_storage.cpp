/*
 * Stores secrets through one QtKeychain job per operation. Each method builds its job with
 * makeJob(), suspends in run() until the job finishes or disappears, and then turns the job's
 * error into a result or an exception. The job has to outlive run(), because its error and text
 * are read afterwards.
 */
#include "platform/keychain/platform_secure_key_value_storage.h"

#include "runtime/async/signal_wait.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace halvestra {

namespace {

struct JobDeleter
{
    // The coroutine can resume from within the job's own finished signal, where a direct delete
    // would destroy the object that is still emitting.
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename J>
std::unique_ptr<J, JobDeleter> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<J, JobDeleter> job(new J(service));
    // A job deletes itself after finishing by default. Here the unique_ptr owns it, and the result
    // is still to be read.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Runs the job; false when it went away without finishing. Some failures finish inside
// start(), so the flag is connected before it.
QCoro::Task<bool> run(QKeychain::Job *job)
{
    auto finished = std::make_shared<bool>(false);
    QObject::connect(job, &QKeychain::Job::finished, job, [finished] { *finished = true; });
    job->start();
    // A signal emitted during start() does not come again, so waiting for it now could suspend
    // without end.
    if (*finished)
        co_return true;
    co_return (co_await waitForSignal(job, &QKeychain::Job::finished)).has_value();
}

} // namespace

SecureKeyValueStorage::~SecureKeyValueStorage() = default;

PlatformSecureKeyValueStorage::PlatformSecureKeyValueStorage(QString service)
    : m_service(std::move(service))
{}

QString PlatformSecureKeyValueStorage::defaultService()
{
    return QStringLiteral("io.tamor.halvestra");
}

QCoro::Task<std::optional<QString>> PlatformSecureKeyValueStorage::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    const bool finished = co_await run(job.get());
    // Only a missing entry reads as no value. A locked or absent keychain, or a lost job, throws
    // instead, so callers do not mistake an unavailable secret for one that was never stored.
    if (finished && job->error() == QKeychain::NoError)
        co_return job->textData();
    if (finished && job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throw SecureStorageUnavailableException();
}

QCoro::Task<void> PlatformSecureKeyValueStorage::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    const bool finished = co_await run(job.get());
    // A lost job has no result to read, so it is reported under a general error code before the
    // job is asked for its own.
    if (!finished)
        throw SecureStorageException(QKeychain::OtherError, QStringLiteral("keychain job lost"));
    if (job->error() != QKeychain::NoError)
        throw SecureStorageException(job->error(), job->errorString());
}

QCoro::Task<void> PlatformSecureKeyValueStorage::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    const bool finished = co_await run(job.get());
    if (!finished)
        throw SecureStorageException(QKeychain::OtherError, QStringLiteral("keychain job lost"));
    // An entry that is already gone counts as removed, so removing a key twice succeeds.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw SecureStorageException(job->error(), job->errorString());
}

const Provider<std::shared_ptr<SecureKeyValueStorage>> secureKeyValueStorageProvider(
    [](Ref &) -> std::shared_ptr<SecureKeyValueStorage> {
        return std::make_shared<PlatformSecureKeyValueStorage>();
    },
    {false, "secureKeyValueStorageProvider"});

} // namespace halvestra
