#pragma once

#include "features/chat/actor_ref.h"
#include "runtime/clock/app_clock.h"
#include "runtime/providers/controller.h"
#include "runtime/providers/provider_container.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QJsonObject;

namespace halvestra {

// The data of one "typing" frame of the chat event stream.
struct TypingSignal
{
    QString conversationId;
    std::optional<QString> threadRootId;
    ActorRef actor;
    // How long the entry lives, 1000..15000 ms.
    qint64 expiresInMs = 6000;

    static TypingSignal fromJson(const QJsonObject &json);
    bool operator==(const TypingSignal &) const = default;
};

// Someone typing in a conversation, or in one of its threads.
struct TypingEntry
{
    ActorRef actor;
    std::optional<QString> threadRootId;
    bool operator==(const TypingEntry &) const = default;
};

// Conversation id -> who types there, most recent signal last; no key without typers.
using TypingState = QMap<QString, QList<TypingEntry>>;

// Who is typing where, and the user's own typing announcements (at most one request per
// conversation or thread every 4 s). Made anew for every session.
class ChatTypingController : public StateController<TypingState>
{
    Q_OBJECT
public:
    explicit ChatTypingController(ProviderContainer &container);
    ~ChatTypingController() override;

    void announce(const QString &conversationId, const std::optional<QString> &threadRootId);
    // The data text of a "typing" frame; anything that does not read is ignored.
    void receivedFrame(const QString &data);
    void received(const TypingSignal &signal);
    // The actor's message arrived: it stopped typing everywhere in the conversation.
    void stopped(const QString &conversationId, const QString &actorId);
    // On disposal: no timer of this session fires any more.
    void cancelTimers();

private:
    void remove(const QString &conversationId,
                const std::function<bool(const TypingEntry &)> &test);

    ProviderContainer &m_container;
    // Expiry of incoming entries by conversation|actor|thread, and the announcement throttle by
    // conversation|thread.
    std::map<QString, AppTimer> m_expiry;
    std::map<QString, AppTimer> m_throttle;
};

// The distinct actors typing in the conversation itself, or in the thread given, or (anyThread)
// anywhere in it; each in the place of its first entry.
QList<ActorRef> typersOf(const TypingState &state, const QString &conversationId,
                         const std::optional<QString> &threadRootId = std::nullopt,
                         bool anyThread = false);

extern const ControllerProvider<ChatTypingController> chatTypingProvider;

} // namespace halvestra
