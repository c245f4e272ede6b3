#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/chat_enums.h"
#include "features/chat/conversation.h"
#include "features/files/node_ref.h"
#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class QJsonObject;

namespace halvestra {

class OrderedJsonObject;

struct Reaction
{
    ReactionKind kind = ReactionKind::agree;
    qint64 count = 0;
    bool mine = false;

    // None for a kind this app does not know: such a reaction is dropped, not failed.
    static std::optional<Reaction> fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const Reaction &) const = default;
};

struct VoiceNote
{
    qint64 durationMs = 0;
    // Levels 0..100.
    QList<int> waveform;

    static VoiceNote fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    std::chrono::milliseconds duration() const { return std::chrono::milliseconds(durationMs); }
    bool operator==(const VoiceNote &) const = default;
};

struct ThreadSummary
{
    qint64 replyCount = 0;
    ChatTime lastReplyAt;

    static ThreadSummary fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const ThreadSummary &) const = default;
};

struct ForwardedFrom
{
    QString authorName;
    ChatTime sentAt;

    static ForwardedFrom fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const ForwardedFrom &) const = default;
};

// A chat message (not the SIP stack's message). Mentions in `text` are tokens (mention_tokens.h).
struct Message
{
    QString id;
    QString conversationId;
    qint64 seq = 0;
    ActorRef author;
    std::optional<QString> text;
    QList<NodeRef> attachments;
    ChatTime createdAt;
    std::optional<ChatTime> deletedAt;
    std::optional<QString> clientMessageId;
    QList<Reaction> reactions;
    std::optional<QString> threadRootId;
    bool alsoInConversation = false;
    std::optional<ThreadSummary> thread;
    std::optional<VoiceNote> voice;
    QList<ActorRef> mentions;
    std::optional<ChatTime> editedAt;
    qint64 version = 1;
    std::optional<ForwardedFrom> forwardedFrom;

    static Message fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;

    // The one-line text of the message: its rendered, trimmed text, else the first file's name.
    QString preview() const;
    // The attachment summary shown when a message has no text; none for voice notes.
    std::optional<PreviewFiles> previewFiles() const;
    // A voice note travels as a note plus its audio file.
    bool isVoice() const;
    // Shown in the conversation itself: not a reply, or a reply also shown there.
    bool visibleInConversation() const { return !threadRootId || alsoInConversation; }
    std::optional<Reaction> reaction(ReactionKind kind) const;
    bool operator==(const Message &) const = default;
};

} // namespace halvestra
