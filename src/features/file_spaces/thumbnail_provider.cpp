/*
 * Makes one future per node id: the provider body watches the files client, so a new client makes
 * the entry again, and hands it to a coroutine that asks for the bytes.
 */
#include "features/file_spaces/thumbnail_provider.h"

#include "features/file_spaces/files_api_provider.h"
#include "features/files/files_api.h"
#include "runtime/clock/app_clock.h"
#include "runtime/clock/app_clock_provider.h"

#include <chrono>

namespace halvestra {

namespace {

constexpr std::chrono::seconds keptFor{300};

QCoro::Task<ThumbnailBytes> fetchThumbnail(std::shared_ptr<FilesApi> api, QString nodeId)
{
    if (!api)
        co_return std::nullopt;
    auto fetching = api->thumbnail(nodeId);
    co_return co_await std::move(fetching);
}

} // namespace

const ControllerFamily<FutureController<ThumbnailBytes>, QString>
    thumbnailProvider([](Ref &ref, const QString &nodeId) {
        std::shared_ptr<FilesApi> api = ref.watch(filesApiProvider);
        const KeepAliveLink link = ref.keepAlive();
        auto timer = std::make_shared<AppTimer>(
            ref.read(appClockProvider)->singleShot(keptFor, [link] { link.close(); }));
        // An entry can be disposed before the 300 s are over; the timer is then cancelled first,
        // so its callback does not run for an entry already gone.
        ref.onDispose([timer, link] {
            timer->cancel();
            link.close();
        });
        return std::make_unique<FutureController<ThumbnailBytes>>(
            [api, nodeId] { return fetchThumbnail(api, nodeId); });
    });

} // namespace halvestra
