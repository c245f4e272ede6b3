#pragma once

#include "features/queues/queue_work.h"

#include <QDateTime>
#include <QSet>
#include <QString>

#include <optional>

namespace halvestra {

// Why the last load failed.
enum class QueueWorkProblem {
    offline, // no HTTP answer
    failed,  // any other failure
};

enum class QueueCommandFailure {
    notConfirmed, // the PBX took the command but its runtime could not apply it
    rejected,     // the PBX refused the command or it did not reach the PBX
    conflict,     // the command was built on an out-of-date snapshot (409)
};

// The agent's queue situation as the app holds it.
struct QueueWorkState
{
    // The last snapshot accepted; none until the first one arrives.
    std::optional<QueueWork> work;
    bool loading = false;
    std::optional<QueueWorkProblem> problem;
    // Queues whose change was sent and is not confirmed by the PBX's runtime yet.
    QSet<QString> pending;
    // A command is running.
    bool busy = false;
    std::optional<QueueCommandFailure> failure;
    // The queue the failure concerns; none for all-queue and break commands.
    std::optional<QString> failedQueueId;
    // The device clock when work was accepted.
    std::optional<QDateTime> receivedAt;

    // The PBX's clock now: the snapshot's time plus the device time elapsed since it arrived, so
    // a device clock that is off does not shift the queue clocks. Without a snapshot, deviceNow.
    QDateTime now(const QDateTime &deviceNow) const;
    // Commands cannot be sent: no connection or one is running.
    bool commandsLocked() const;

    bool operator==(const QueueWorkState &) const = default;
};

} // namespace halvestra
