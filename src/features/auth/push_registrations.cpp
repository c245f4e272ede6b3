#include "features/auth/push_registrations.h"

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

ChatPushRegistration::ChatPushRegistration(std::shared_ptr<SecureKeyValueStorage> storage)
    : m_storage(std::move(storage))
{}

QCoro::Task<void> ChatPushRegistration::forget()
{
    co_await m_storage->remove(QStringLiteral("halvestra.chat_push.synced"));
}

const Provider<std::shared_ptr<PushRegistration>> pushRegistrationProvider([](Ref &ref) {
    return std::make_shared<PushRegistration>(ref.watch(secureKeyValueStorageProvider));
});

const Provider<std::shared_ptr<ChatPushRegistration>> chatPushRegistrationProvider([](Ref &ref) {
    return std::make_shared<ChatPushRegistration>(ref.watch(secureKeyValueStorageProvider));
});

const Provider<CollaborationWipe> collaborationWipeProvider([](Ref &) -> CollaborationWipe {
    return []() -> QCoro::Task<void> { co_return; };
});

} // namespace halvestra
