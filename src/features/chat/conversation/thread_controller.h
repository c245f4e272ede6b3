#pragma once

#include "features/chat/chat_bus.h"
#include "features/chat/conversation/older_messages_controller.h"
#include "features/chat/message.h"
#include "runtime/providers/provider_container.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

// A thread as it was opened: rootId is normally its root, but may be one of its replies.
struct ThreadKey
{
    QString conversationId;
    QString rootId;
    bool operator==(const ThreadKey &) const = default;
};

struct ThreadState
{
    std::optional<Message> root;
    // One per id, ascending by seq.
    QList<Message> replies;
    // Older replies exist before the first one.
    bool hasMore = false;
    // A load runs and no root is known yet.
    bool loading = true;
    // The last load failed and no root is known.
    bool failed = false;
    // The conversation or the thread is not the user's any more.
    bool gone = false;
    bool loadingOlder = false;

    bool operator==(const ThreadState &) const = default;
};

// One open thread: its root and replies from the cache at once, then from the PBX, paged
// backwards on demand, and live changes from the chat bus. A thread opened by a reply's id
// resolves to its root as soon as the cache or the PBX tells it.
class ThreadController : public OlderMessagesController<ThreadState>
{
    Q_OBJECT
public:
    ThreadController(ProviderContainer &container, ThreadKey key);
    ~ThreadController() override;

    // Follows the bus and schedules the first load.
    void begin();
    void end();

    QCoro::Task<void> load();

    // The resolved root's id once known, else the id the thread was opened with.
    QString threadRootId() const { return m_resolvedRootId.value_or(m_key.rootId); }

protected:
    // Asked with the resolved root's id.
    QCoro::Task<MessagePage> olderPage(ChatApi api, qint64 beforeSeq) override;

private:
    QCoro::Task<void> fromCache();
    void onMessage(const Message &message);

    ThreadKey m_key;
    std::optional<QString> m_resolvedRootId;
};

// Created when a thread page watches it, freed when none does.
extern const ControllerFamily<ThreadController, ThreadKey> threadControllerProvider;

} // namespace halvestra
