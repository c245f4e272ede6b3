/*
 * Turns a missing or failing message source into an empty optional or a null pointer, so
 * controllers need no exception handling of their own. The two cache readers accept the null store
 * that the store lookup can return and then end without a read.
 */
#include "features/chat/chat_sources.h"

#include "features/chat/collaboration_link_controller.h"
#include "features/chat/store/collab_store.h"
#include "features/chat/store/collab_store_providers.h"

namespace halvestra {

std::optional<ChatApi> chatApiIn(ProviderContainer &container)
{
    // A null client becomes an empty optional, so no ChatApi is built around null.
    auto client = container.read(collaborationClientProvider);
    return client ? std::optional<ChatApi>(ChatApi(std::move(client))) : std::nullopt;
}

std::shared_ptr<CollabStore> collabStoreIn(ProviderContainer &container)
{
    try {
        return container.read(collabStoreProvider);
    } catch (...) {
        return nullptr;
    }
}

QCoro::Task<std::optional<QString>> cachedValue(std::shared_ptr<CollabStore> cache, QString key)
{
    if (!cache)
        co_return std::nullopt;
    auto reading = cache->read(key);
    std::optional<QString> stored;
    try {
        stored = co_await std::move(reading);
    } catch (...) {
        // An unreadable cache is treated as an empty one.
    }
    co_return stored;
}

QCoro::Task<std::optional<QList<Message>>> cachedMessages(std::shared_ptr<CollabStore> cache,
                                                          QString conversationId, int limit,
                                                          std::optional<qint64> beforeSeq)
{
    if (!cache)
        co_return std::nullopt;
    // Stays empty when the read throws, which callers can tell apart from a list without rows.
    std::optional<QList<Message>> rows;
    auto reading = cache->messages(conversationId, limit, beforeSeq);
    try {
        rows = co_await std::move(reading);
    } catch (...) {
    }
    co_return rows;
}

// The comparison is exact, including case; any other code, even an empty one, gives false.
bool isGoneRefusal(const QString &code)
{
    return code == QLatin1String("COLLABORATION_NOT_FOUND") ||
           code == QLatin1String("COLLABORATION_FORBIDDEN");
}

} // namespace halvestra
