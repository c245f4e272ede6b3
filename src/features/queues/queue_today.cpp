/*
 * Fetches the agent's figures for today through the client the provider watches; the controller's
 * closure holds that client by shared pointer.
 */
#include "features/queues/queue_today.h"

#include "features/auth/auth_controller.h"
#include "features/queues/queues_api.h"

namespace halvestra {

namespace {

QCoro::Task<std::optional<QueueToday>> fetchToday(std::shared_ptr<ApiClient> client)
{
    if (!client)
        co_return std::nullopt;
    // This object stays in the coroutine's frame, so the client lives until the answer is in.
    const QueuesApi api(client);
    auto fetching = api.today();
    co_return co_await std::move(fetching);
}

} // namespace

const FutureProvider<std::optional<QueueToday>> queueTodayProvider(
    [](Ref &ref) {
        auto client = ref.watch(authenticatedClientProvider);
        return std::make_unique<FutureController<std::optional<QueueToday>>>(
            [client] { return fetchToday(client); });
    },
    {true, "queueTodayProvider"});

} // namespace halvestra
