#include "features/chat/chat_session_hooks.h"

#include "features/auth/push_registrations.h"
#include "features/chat/chat_push_registration.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"
#include "features/files/file_gateway.h"

namespace halvestra {

namespace {

// The cache file first, then the file gateway's folders of uploads and downloads.
QCoro::Task<void> wipeCollaboration(std::shared_ptr<CollabStore> store,
                                    std::shared_ptr<FileGateway> files)
{
    auto wiping = store->wipe();
    co_await std::move(wiping);
    auto wipingFiles = files->wipe();
    co_await std::move(wipingFiles);
}

} // namespace

ProviderOverride chatSessionHooks()
{
    return sessionHooksProvider.overrideWith([](Ref &ref) {
        SessionHooks hooks;
        // Read when sign-in runs the step: the registration of that moment forgets its marker.
        hooks.forget.append([container = &ref.container()] {
            return container->read(chatPushRegistrationProvider)->forget();
        });
        const auto store = ref.watch(collabStoreProvider);
        const auto files = ref.watch(fileGatewayProvider);
        hooks.wipe.append([store, files] { return wipeCollaboration(store, files); });
        return hooks;
    });
}

} // namespace halvestra
