/*
 * Registers the device in two steps that depend on each other: the relay exchanges the device
 * token for a handle, then the PBX is given that handle with the push key. A marker goes to secure
 * storage after both have succeeded, and a later sync that computes the same marker ends before
 * any request. Forgetting deletes the marker, so the next sync runs both steps again.
 */
#include "features/chat/chat_push_registration.h"

#include "features/chat/chat_api.h"
#include "features/chat/chat_push_gateway.h"
#include "platform/api/api_client.h"
#include "platform/api/api_exception.h"
#include "platform/push/push_relay.h"
#include "runtime/json/record_json.h"
#include "runtime/storage/secure_key_value_storage.h"

namespace halvestra {

namespace {

const QString syncedKey = QStringLiteral("halvestra.chat_push.synced");

} // namespace

ChatPushRegistration::ChatPushRegistration(std::shared_ptr<ChatPushGateway> gateway,
                                           std::shared_ptr<SecureKeyValueStorage> storage,
                                           std::shared_ptr<ApiClient> relay)
    : m_gateway(std::move(gateway))
    , m_storage(std::move(storage))
    , m_relay(std::move(relay))
{}

QCoro::Task<void> ChatPushRegistration::forget()
{
    auto removing = m_storage->remove(syncedKey);
    co_await std::move(removing);
}

QCoro::Task<void> ChatPushRegistration::sync(std::shared_ptr<ApiClient> collaborationClient)
{
    if (!m_gateway->isAvailable())
        co_return;
    auto askingToken = m_gateway->token();
    const std::optional<QString> token = co_await std::move(askingToken);
    auto askingKey = m_gateway->pushKey();
    const std::optional<QString> key = co_await std::move(askingKey);
    if (!token || !key)
        co_return;
    // The marker holds relay address and token, so a change of either one leads to a new
    // registration.
    const QString marker = m_relay->baseUrl() + u'|' + *token;
    auto reading = m_storage->read(syncedKey);
    const std::optional<QString> synced = co_await std::move(reading);
    if (synced == marker)
        co_return;
    OrderedJsonObject body;
    body.insert(QStringLiteral("apnsToken"), *token);
    const auto readHandle = [](const QJsonValue &json) {
        return recordjson::requiredString(recordjson::objectOf(json), "handle");
    };
    QString handle;
    auto registering = m_relay->post(QStringLiteral("/v1/push/devices"), readHandle, body);
    // Only an ApiException ends the sync quietly; other exceptions reach the caller. No marker is
    // written on this path, so the next sync starts over with the relay.
    try {
        handle = co_await std::move(registering);
    } catch (const ApiException &) {
        co_return;
    }
    const ChatApi api(collaborationClient);
    auto telling = api.registerPush(handle, *key);
    try {
        co_await std::move(telling);
    } catch (const ApiException &) {
        co_return;
    }
    // This must stay the last step: a marker written earlier would make later syncs skip a
    // registration that had failed halfway.
    auto writing = m_storage->write(syncedKey, marker);
    co_await std::move(writing);
}

const Provider<std::shared_ptr<ChatPushRegistration>> chatPushRegistrationProvider([](Ref &ref) {
    return std::make_shared<ChatPushRegistration>(
        ref.watch(chatPushGatewayProvider), ref.watch(secureKeyValueStorageProvider),
        std::make_shared<ApiClient>(ref.watch(pushRelayBaseUrlProvider),
                                    ref.watch(pushRelayAdapterProvider), noToken()));
});

} // namespace halvestra
