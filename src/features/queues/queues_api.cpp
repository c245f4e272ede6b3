/*
 * Maps each queue operation to one HTTP call and names the reader for its answer. Reads send no
 * body; commands and breaks send one built by the static body functions, which add the versions of
 * the snapshot passed in. The two changing calls answer with a whole new snapshot, so their
 * callers need no extra load after success.
 */
#include "features/queues/queues_api.h"

#include "platform/api/api_client.h"
#include "runtime/json/ordered_json.h"

namespace halvestra {

namespace {

// Both versions come from the same snapshot; mixing those of two snapshots would defeat the PBX's
// check for out-of-date commands.
void addVersions(OrderedJsonObject &body, const QueueWork &work)
{
    body.insert(QStringLiteral("expectedStateVersion"), QJsonValue(work.stateVersion));
    body.insert(QStringLiteral("expectedConfigurationVersion"), work.configurationVersion);
}

} // namespace

QueuesApi::QueuesApi(std::shared_ptr<ApiClient> client)
    : m_client(std::move(client))
{}

// Each call hands back the client's own task; the client object outlives it through the
// caller, who holds the shared pointer until the answer.
QCoro::Task<QueueWork> QueuesApi::state() const
{
    return m_client->get(QStringLiteral("/v1/mobile/queues"), &QueueWork::fromJson);
}

// The body is built from work before this returns, so the snapshot is not needed while the request
// runs.
QCoro::Task<QueueWork> QueuesApi::command(const QueueWork &work, QueueCommandKind kind,
                                          std::optional<bool> loggedIn,
                                          std::optional<QString> queueId) const
{
    return m_client->post(QStringLiteral("/v1/mobile/queues/commands"), &QueueWork::fromJson,
                          commandBody(work, kind, loggedIn, queueId));
}

QCoro::Task<QueueWork> QueuesApi::pause(const QueueWork &work,
                                        std::optional<QString> reasonId) const
{
    return m_client->put(QStringLiteral("/v1/mobile/queues/pause"), &QueueWork::fromJson,
                         pauseBody(work, reasonId));
}

QCoro::Task<QueueToday> QueuesApi::today() const
{
    return m_client->get(QStringLiteral("/v1/mobile/queues/statistics/today"),
                         &QueueToday::fromJson);
}

OrderedJsonObject QueuesApi::commandBody(const QueueWork &work, QueueCommandKind kind,
                                         std::optional<bool> loggedIn,
                                         const std::optional<QString> &queueId)
{
    OrderedJsonObject body;
    body.insert(QStringLiteral("kind"), toWire(kind));
    if (queueId)
        body.insert(QStringLiteral("queueId"), *queueId);
    // This tests whether a value is present, not what it is: a logout from one queue sends
    // loggedIn as false, while an all-queues command leaves the key out.
    if (loggedIn)
        body.insert(QStringLiteral("loggedIn"), QJsonValue(*loggedIn));
    addVersions(body, work);
    return body;
}

OrderedJsonObject QueuesApi::pauseBody(const QueueWork &work,
                                       const std::optional<QString> &reasonId)
{
    OrderedJsonObject body;
    // The key is left out, not sent as null, when the break ends.
    if (reasonId)
        body.insert(QStringLiteral("reasonId"), *reasonId);
    addVersions(body, work);
    return body;
}

} // namespace halvestra
