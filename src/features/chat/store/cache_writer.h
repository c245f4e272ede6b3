#pragma once

#include "features/chat/store/sqlite_connection.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace halvestra {

// The cache file's one writing connection, on a thread of its own: the UI thread hands a write
// over and goes on, and hears back once it is committed or failed. Writes run in the order they
// were handed over. The writer also checkpoints the log: a passive checkpoint once a write leaves
// it long, a truncating one once nothing was written for a while.
class CacheWriter
{
public:
    using Job = std::function<void(SqliteConnection &)>;
    // Opens a new connection: pragmas, and the schema on a new file.
    using Opener = std::function<std::unique_ptr<SqliteConnection>(const QString &path)>;

    // The writer of the file at `path` in this process, made with `opener` unless one is there:
    // stores over the same file share it, so what one handed over is written before what another
    // reads or writes after, also when one store is made while another's writes are still on
    // their way.
    static std::shared_ptr<CacheWriter> of(const QString &path, const Opener &opener);

    CacheWriter(QString path, Opener opener);
    // Runs what was handed over, then closes the connection.
    ~CacheWriter();
    CacheWriter(const CacheWriter &) = delete;
    CacheWriter &operator=(const CacheWriter &) = delete;

    // Runs `job` on the writer's connection, opened by the first job. A failed open is
    // remembered and fails every later job the same way, until close().
    // A job handed over before an earlier job's failure was reported back fails without running:
    // nothing written after a failed write can cover what that write lost.
    QCoro::Task<void> run(Job job);
    // Something handed over is not done yet: a read that must see it waits for settled().
    bool busy() const { return m_unfinished.load(std::memory_order_acquire) > 0; }
    // Completes once every job handed over before is done; never fails.
    QCoro::Task<void> settled();
    // Closes the connection once the jobs before are done.
    QCoro::Task<void> close();
    // Blocks until every job handed over before is done.
    void finishHandedOver();

private:
    struct Entry
    {
        Job job;
        // Of the UI side when handed over.
        quint64 epoch = 0;
        enum class Kind { job, barrier, close };
        Kind kind = Kind::job;
        QPromise<void> done;
    };
    QFuture<void> enqueue(Entry entry);
    QCoro::Task<void> handOver(Entry entry);
    void loop();
    void execute(Entry &entry);

    const QString m_path;
    const Opener m_opener;
    // Handed over and not yet done, changed under the mutex; it drops only once an entry is
    // committed or failed.
    std::atomic<int> m_unfinished = 0;
    // The UI side's epoch: it moves past every failure reported back. Shared with the jobs in
    // flight, whose outcome may come back after the writer is gone.
    std::shared_ptr<quint64> m_epoch = std::make_shared<quint64>(0);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    // Told whenever an entry is done.
    std::condition_variable m_idle;
    std::deque<Entry> m_queue;
    bool m_stopping = false;

    // Only the writer thread touches these.
    std::unique_ptr<SqliteConnection> m_connection;
    std::optional<QString> m_openFailure;
    std::optional<quint64> m_failedEpoch;
    bool m_written = false;

    std::thread m_thread;
};

} // namespace halvestra
