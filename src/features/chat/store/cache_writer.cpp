#include "features/chat/store/cache_writer.h"

#include "features/chat/store/collab_store.h"

#include <QCoroFuture>

#include <algorithm>
#include <chrono>
#include <utility>

namespace halvestra {

namespace {

// A log this long is copied back into the file after the write that made it so.
constexpr int checkpointPages = 1000;
// Nothing written for this long: the log is emptied.
constexpr auto idleTime = std::chrono::seconds(1);

} // namespace

CacheWriter::CacheWriter(Opener opener)
    : m_opener(std::move(opener))
    , m_thread([this] { loop(); })
{}

CacheWriter::~CacheWriter()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QCoro::Task<void> CacheWriter::run(QString path, Job job)
{
    Entry entry;
    entry.path = std::move(path);
    entry.job = std::move(job);
    return handOver(std::move(entry));
}

QCoro::Task<void> CacheWriter::settled()
{
    Entry entry;
    entry.kind = Entry::Kind::barrier;
    return handOver(std::move(entry));
}

QCoro::Task<void> CacheWriter::close()
{
    Entry entry;
    entry.kind = Entry::Kind::close;
    return handOver(std::move(entry));
}

QCoro::Task<void> CacheWriter::handOver(Entry entry)
{
    const std::shared_ptr<quint64> epochs = m_epoch;
    const quint64 epoch = *epochs;
    entry.epoch = epoch;
    QFuture<void> done = entry.done.future();
    entry.done.start();
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(entry));
    }
    m_wake.notify_one();
    try {
        co_await done;
    } catch (...) {
        // Back on the UI thread: what is handed over from now on runs again.
        *epochs = std::max(*epochs, epoch + 1);
        throw;
    }
}

void CacheWriter::loop()
{
    std::unique_lock lock(m_mutex);
    while (true) {
        const bool woken =
            m_wake.wait_for(lock, idleTime, [this] { return m_stopping || !m_queue.empty(); });
        if (!woken) {
            if (m_connection && m_written) {
                lock.unlock();
                m_connection->checkpoint(true);
                m_written = false;
                lock.lock();
            }
            continue;
        }
        if (m_queue.empty())
            break; // stopping, and all handed over is done
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        execute(entry);
        lock.lock();
    }
    m_connection.reset();
}

void CacheWriter::execute(Entry &entry)
{
    try {
        if (entry.kind == Entry::Kind::close) {
            m_connection.reset();
            m_openFailure.reset();
            m_failedEpoch.reset();
        } else if (entry.kind == Entry::Kind::job) {
            if (m_openFailure)
                throw CollabStoreException(*m_openFailure);
            if (m_failedEpoch && entry.epoch <= *m_failedEpoch)
                throw CollabStoreException(QStringLiteral("An earlier cache write failed."));
            if (!m_connection) {
                try {
                    m_connection = m_opener(entry.path);
                } catch (const CollabStoreException &error) {
                    m_openFailure = QString::fromUtf8(error.what());
                    throw;
                }
            }
            if (m_connection->fileMoved()) {
                m_connection.reset();
                throw CacheFileRemovedException();
            }
            entry.job(*m_connection);
            m_written = true;
            if (m_connection->walPages() >= checkpointPages)
                m_connection->checkpoint(false);
        }
    } catch (...) {
        if (entry.kind == Entry::Kind::job)
            m_failedEpoch = std::max(m_failedEpoch.value_or(0), entry.epoch);
        entry.done.setException(std::current_exception());
    }
    entry.done.finish();
}

} // namespace halvestra
