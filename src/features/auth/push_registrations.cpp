#include "features/auth/push_registrations.h"

#include "features/chat/collab_store.h"
#include "features/chat/collab_store_providers.h"
#include "runtime/storage/secure_key_value_storage.h"

namespace halvestra {

PushRegistration::PushRegistration(std::shared_ptr<SecureKeyValueStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<void> PushRegistration::sync()
{
    co_return;
}

QCoro::Task<void> PushRegistration::forget()
{
    co_await m_storage->remove(QStringLiteral("halvestra.push.synced_token"));
}

const Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider([](Ref &ref) {
    return std::make_shared<PushRegistration>(ref.watch(secureKeyValueStorageProvider));
});

namespace {

QCoro::Task<void> wipeCollaboration(std::shared_ptr<CollabStore> store)
{
    auto wiping = store->wipe();
    co_await std::move(wiping);
}

} // namespace

const Provider<CollaborationWipe> collaborationWipeProvider([](Ref &ref) -> CollaborationWipe {
    const auto store = ref.watch(collabStoreProvider);
    return [store] { return wipeCollaboration(store); };
});

} // namespace halvestra
