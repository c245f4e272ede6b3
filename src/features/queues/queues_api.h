#pragma once

#include "features/queues/queue_work.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace halvestra {

class ApiClient;
class OrderedJsonObject;

// The queue work calls of the PBX over the signed-in client. Every command carries the
// versions of the snapshot it was built on, so the PBX can refuse one built on an out-of-date
// snapshot (409). Failures are ApiExceptions.
class QueuesApi
{
public:
    explicit QueuesApi(std::shared_ptr<ApiClient> client);

    QCoro::Task<QueueWork> state() const;
    // Logs in or out of all queues (no queue id, no login state) or of one queue.
    QCoro::Task<QueueWork> command(const QueueWork &work, QueueCommandKind kind,
                                   std::optional<bool> loggedIn,
                                   std::optional<QString> queueId) const;
    // Starts a break with the reason, or ends it without one.
    QCoro::Task<QueueWork> pause(const QueueWork &work, std::optional<QString> reasonId) const;
    QCoro::Task<QueueToday> today() const;

    // The bodies as sent, keys in the PBX's order.
    static OrderedJsonObject commandBody(const QueueWork &work, QueueCommandKind kind,
                                         std::optional<bool> loggedIn,
                                         const std::optional<QString> &queueId);
    static OrderedJsonObject pauseBody(const QueueWork &work,
                                       const std::optional<QString> &reasonId);

private:
    std::shared_ptr<ApiClient> m_client;
};

} // namespace halvestra
