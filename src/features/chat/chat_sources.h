#pragma once

#include "features/chat/chat_api.h"
#include "features/chat/message.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace halvestra {

class CollabStore;
class ProviderContainer;

// Where the per-conversation controllers get their messages: the PBX over the collaboration
// client (none while the link is not ready) and the local cache.
std::optional<ChatApi> chatApiIn(ProviderContainer &container);
// None on a machine without an SQLite driver.
std::shared_ptr<CollabStore> collabStoreIn(ProviderContainer &container);

// The value stored under `key` in the local cache; none when there is no cache, nothing is
// stored, or the read fails.
QCoro::Task<std::optional<QString>> cachedValue(std::shared_ptr<CollabStore> cache, QString key);

// Up to `limit` cached messages of the conversation, highest seq first; none when the cache
// cannot be read.
QCoro::Task<std::optional<QList<Message>>> cachedMessages(std::shared_ptr<CollabStore> cache,
                                                          QString conversationId, int limit,
                                                          std::optional<qint64> beforeSeq);

// Whether a refusal of the PBX says the conversation is no longer the user's.
bool isGoneRefusal(const QString &code);

} // namespace halvestra
