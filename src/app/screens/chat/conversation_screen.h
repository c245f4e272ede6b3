#pragma once

#include "app/screens/chat/chat_page.h"
#include "features/chat/actor_ref.h"
#include "features/chat/calls/conversation_calls_controller.h"
#include "features/chat/conversation.h"
#include "features/files/transfer.h"
#include "runtime/clock/chat_time.h"

#include <QString>

#include <optional>

namespace halvestra {

class ConversationTimeline;
class ProviderContainer;
struct ConversationState;

// The page of one conversation, keyed by its id: the header, the banners, the timeline (or
// the gone, failure and empty views in its place), who is typing and, while writing is
// possible, the composer's place. While the page is open its conversation raises no chat
// notices; while the newest row is in view with the app in front it sends one read mark per
// newest message and marks the calls seen. The parent must already sit below a localisation
// scope.
class ConversationScreen : public ChatPage
{
    Q_OBJECT
public:
    ConversationScreen(ProviderContainer &container, QString conversationId,
                       QWidget *parent = nullptr);
    ~ConversationScreen() override;

    const QString &conversationId() const { return m_id; }
    // The router's visible location: the desktop header's panel toggle and the thread link
    // of the thread open beside the page follow it.
    void setLocation(const QString &location);

    ConversationTimeline *timeline() const { return m_timeline; }

private:
    enum class BodyKind { timeline, gone, failed, offline, empty };

    void refresh() override;
    void updateHeader(const std::optional<Conversation> &conversation,
                      const std::optional<Person> &peer);
    void showBody(BodyKind kind, const std::optional<Conversation> &conversation);
    void takeJump();
    void markRead(const ConversationState &state);
    void markCallsSeen(const ConversationCalls &calls);
    void downloadsChanged(const TransferList &previous, const TransferList &next);

    ProviderContainer &m_container;
    QString m_id;
    QString m_location;

    bool m_headerMade = false;
    // What the header was made from: a new header only when one of them changes.
    std::optional<Conversation> m_headerConversation;
    std::optional<Person> m_headerPeer;
    QString m_headerLocation;

    ConversationTimeline *m_timeline;
    std::optional<BodyKind> m_bodyKind;
    QString m_emptyName;

    std::optional<bool> m_canReact;
    std::optional<qint64> m_lastReadSeq;
    std::optional<ChatTime> m_lastCallSeen;
};

} // namespace halvestra
