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

// The messages of one conversation as its page shows them.
struct ConversationState
{
    // Only messages shown in the conversation itself, one per id, ascending by seq.
    QList<Message> messages;
    // Older messages exist before the first one.
    bool hasMore = false;
    // A load runs and there was nothing to show when it started.
    bool loading = true;
    // The last load failed and there is nothing to show.
    bool failed = false;
    // The conversation is not the user's any more (not found, forbidden or left).
    bool gone = false;
    bool loadingOlder = false;
    // The list is a window around a jumped-to message and newer messages follow it.
    bool hasNewer = false;
    // The seq the window was loaded around; the page scrolls to it.
    std::optional<qint64> aroundSeq;

    bool operator==(const ConversationState &) const = default;
};

// One conversation's messages: the cached ones at once, then the PBX's newest page, which also
// tells which listed messages vanished; or a window around one message after a jump. Follows
// the chat bus for live changes. Every step stops silently once the controller is disposed.
class ConversationController : public OlderMessagesController<ConversationState>
{
    Q_OBJECT
public:
    ConversationController(ProviderContainer &container, QString conversationId);
    ~ConversationController() override;

    // Follows the bus and schedules the first load (a pending jump's window, else the newest).
    void begin();
    // Stops following the bus.
    void end();

    QCoro::Task<void> load();
    QCoro::Task<void> loadAround(qint64 seq);
    QCoro::Task<void> returnToLatest();

    const QString &conversationId() const { return m_conversationId; }

protected:
    QCoro::Task<MessagePage> olderPage(ChatApi api, qint64 beforeSeq) override;
    // Takes what the page lacks off the list and out of the cache.
    QCoro::Task<void> olderPageArrived(MessagePage page, qint64 beforeSeq) override;
    // Offline the cache pages back instead.
    QCoro::Task<std::optional<MessagePage>> olderPageRefused(qint64 beforeSeq) override;

private:
    QCoro::Task<void> firstLoad();
    void onMessage(const Message &message);
    // Takes the messages the page should hold but lacks off the list and out of the cache.
    QCoro::Task<void> prune(MessagePage page, std::optional<qint64> newestListed,
                            std::optional<qint64> beforeSeq);
    // The listed messages the newest page vouches for: with more pages before it, only those
    // not older than its first.
    QList<Message> unvouchedDropped(const MessagePage &page) const;

    QString m_conversationId;
};

// Created when a conversation page watches it, freed when none does.
extern const ControllerFamily<ConversationController, QString> conversationControllerProvider;

} // namespace halvestra
