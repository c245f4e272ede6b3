#pragma once

#include "features/chat/store/sqlite_connection.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace halvestra {

// The cache's one writing connection, on a thread of its own: the UI thread hands a write over
// and goes on, and hears back once it is committed or failed. Writes run in the order they were
// handed over. The writer also checkpoints the log: a passive checkpoint once a write leaves it
// long, a truncating one once nothing was written for a while.
class CacheWriter
{
public:
    using Job = std::function<void(SqliteConnection &)>;
    // Opens a new connection: pragmas, and the schema on a new file.
    using Opener = std::function<std::unique_ptr<SqliteConnection>(const QString &path)>;

    explicit CacheWriter(Opener opener);
    // Runs what was handed over, then closes the connection.
    ~CacheWriter();
    CacheWriter(const CacheWriter &) = delete;
    CacheWriter &operator=(const CacheWriter &) = delete;

    // Runs `job` on the writer's connection to `path`, opened by the first job. A failed open is
    // remembered and fails every later job the same way, until close().
    // A job handed over before an earlier job's failure was reported back fails without running:
    // nothing written after a failed write can cover what that write lost.
    QCoro::Task<void> run(QString path, Job job);
    // Completes once every job handed over before is done; never fails.
    QCoro::Task<void> settled();
    // Closes the connection once the jobs before are done.
    QCoro::Task<void> close();

private:
    struct Entry
    {
        QString path;
        Job job;
        // Of the UI side when handed over.
        quint64 epoch = 0;
        enum class Kind { job, barrier, close };
        Kind kind = Kind::job;
        QPromise<void> done;
    };
    QCoro::Task<void> handOver(Entry entry);
    void loop();
    void execute(Entry &entry);

    Opener m_opener;
    // The UI side's epoch: it moves past every failure reported back. Shared with the jobs in
    // flight, whose outcome may come back after the writer is gone.
    std::shared_ptr<quint64> m_epoch = std::make_shared<quint64>(0);

    std::mutex m_mutex;
    std::condition_variable m_wake;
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
