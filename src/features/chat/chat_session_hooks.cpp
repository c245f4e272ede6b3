#include "features/chat/chat_session_hooks.h"

#include "features/auth/push_registrations.h"
#include "features/chat/chat_push_registration.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"

namespace halvestra {

namespace {

QCoro::Task<void> wipeCollaboration(std::shared_ptr<CollabStore> store)
{
    auto wiping = store->wipe();
    co_await std::move(wiping);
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
        hooks.wipe.append([store] { return wipeCollaboration(store); });
        return hooks;
    });
}

} // namespace halvestra
