/*
 * Carries cache writes from the calling side to one thread that owns the connection. Each request
 * becomes an entry that handOver() stamps with the caller's epoch, enqueue() queues under the
 * mutex, and loop() takes in order for execute() to run and report. A failed job raises the failed
 * epoch at once, but the caller's epoch moves on only when the failure is delivered there, so jobs
 * stamped in between fail without running. A registry of weak pointers shares one writer per file.
 */
#include "features/chat/store/cache_writer.h"

#include "features/chat/store/collab_store.h"

#include <QCoroFuture>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <utility>
#include <vector>

namespace halvestra {

namespace {

// A log this long is copied back into the file after the write that made it so.
constexpr int checkpointPages = 1000;
// Nothing written for this long: the log is emptied.
constexpr auto idleTime = std::chrono::seconds(1);

// The writers alive in this process, by file.
struct Writers
{
    std::mutex mutex;
    // Weak, so the registry does not keep a writer and its thread alive once the last store has
    // let go.
    std::map<QString, std::weak_ptr<CacheWriter>> byFile;
};

Writers &writers()
{
    static Writers all;
    return all;
}

// A store a task still holds when the process ends is never destroyed: what was handed over to
// its writer is written before the process goes.
void finishAllAtExit()
{
    // Collected under the lock but waited for after it, so the registry is not blocked while the
    // queues drain.
    std::vector<std::shared_ptr<CacheWriter>> alive;
    {
        const std::lock_guard lock(writers().mutex);
        for (const auto &[file, writer] : writers().byFile) {
            if (auto held = writer.lock())
                alive.push_back(std::move(held));
        }
    }
    for (const std::shared_ptr<CacheWriter> &writer : alive)
        writer->finishHandedOver();
}

} // namespace

std::shared_ptr<CacheWriter> CacheWriter::of(const QString &path, const Opener &opener)
{
    Writers &all = writers();
    // Registered after writers() has built the registry: exit runs handlers and static destructors
    // in reverse order, so the handler still finds the registry alive.
    [[maybe_unused]] static const int finishingAtExit = std::atexit(finishAllAtExit);
    // Different spellings of one path must give one key: "/data/x/../c.sqlite" becomes
    // "/data/c.sqlite".
    const QString file = QDir::cleanPath(QDir().absoluteFilePath(path));
    const std::lock_guard lock(all.mutex);
    std::erase_if(all.byFile, [](const auto &writer) { return writer.second.expired(); });
    std::weak_ptr<CacheWriter> &known = all.byFile[file];
    std::shared_ptr<CacheWriter> writer = known.lock();
    if (!writer) {
        writer = std::make_shared<CacheWriter>(file, opener);
        known = writer;
    }
    return writer;
}

// The thread is the last member, so everything loop() touches is built before it starts.
CacheWriter::CacheWriter(QString path, Opener opener)
    : m_path(std::move(path))
    , m_opener(std::move(opener))
    , m_thread([this] { loop(); })
{}

CacheWriter::~CacheWriter()
{
    {
        // Set under the mutex, so the flag cannot change between the loop's check and its wait,
        // which would lose the wake-up. The join then lasts until the queue is empty.
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

QCoro::Task<void> CacheWriter::run(Job job)
{
    Entry entry;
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

void CacheWriter::finishHandedOver()
{
    // Not through a future: Qt's waiting may reach for what the process already tore down.
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_unfinished.load(std::memory_order_acquire) == 0; });
}

QFuture<void> CacheWriter::enqueue(Entry entry)
{
    QFuture<void> done = entry.done.future();
    entry.done.start();
    {
        const std::lock_guard lock(m_mutex);
        // Counted under the same lock as the push, so the writer thread cannot take the entry and
        // count it down first.
        m_unfinished.fetch_add(1, std::memory_order_relaxed);
        m_queue.push_back(std::move(entry));
    }
    m_wake.notify_one();
    return done;
}

QCoro::Task<void> CacheWriter::handOver(Entry entry)
{
    // Held by the coroutine itself: after the await only this pointer is used, not the writer,
    // which may be gone by then.
    const std::shared_ptr<quint64> epochs = m_epoch;
    const quint64 epoch = *epochs;
    entry.epoch = epoch;
    QFuture<void> done = enqueue(std::move(entry));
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
            // The flag keeps an idle writer from emptying the log again every second. The mutex is
            // released meanwhile, so handing over a write does not wait for the checkpoint.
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
        m_unfinished.fetch_sub(1, std::memory_order_release);
        m_idle.notify_all();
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
            // Two jobs are stamped 0 and the first fails: the failed epoch is 0, and the second
            // fails here because 0 <= 0. Once the failure is reported back the epoch is 1, and a
            // job stamped 1 runs.
            if (m_failedEpoch && entry.epoch <= *m_failedEpoch)
                throw CollabStoreException(QStringLiteral("An earlier cache write failed."));
            if (!m_connection) {
                try {
                    m_connection = m_opener(m_path);
                } catch (const CollabStoreException &error) {
                    m_openFailure = QString::fromUtf8(error.what());
                    throw;
                }
            }
            // Dropping the connection lets the next job that runs open a new file; this one fails
            // rather than write into the removed one.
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
