#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/chat_enums.h"
#include "runtime/clock/chat_time.h"

#include <QString>

#include <optional>

class QJsonObject;

namespace halvestra {

class OrderedJsonObject;

// The attachments of a message in one-line previews.
struct PreviewFiles
{
    qint64 count = 1;
    QString firstName;
    QString firstMime;

    // Exactly one file, and an image.
    bool isPhoto() const;
    bool operator==(const PreviewFiles &) const = default;
};

// The conversation list's summary of the newest message.
struct LastMessage
{
    QString authorName;
    QString preview;
    ChatTime createdAt;
    bool deleted = false;
    bool voice = false;
    std::optional<PreviewFiles> attachments;

    static LastMessage fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const LastMessage &) const = default;
};

// The fields Conversation::copyWith may change; an absent one keeps its value.
struct ConversationChanges
{
    std::optional<LastMessage> lastMessage{};
    std::optional<qint64> lastReadSeq{};
    std::optional<qint64> lastSeq{};
    std::optional<qint64> peerReadSeq{};
    std::optional<ChatTime> readAt{};
    std::optional<qint64> unread{};
    std::optional<ChatTime> updatedAt{};
};

struct Conversation
{
    QString id;
    ConversationKind kind = ConversationKind::direct;
    std::optional<QString> title;
    std::optional<ActorRef> peer;
    qint64 members = 0;
    qint64 unread = 0;
    NotifyLevel notifyLevel = NotifyLevel::all;
    std::optional<LastMessage> lastMessage;
    qint64 lastSeq = 0;
    qint64 lastReadSeq = 0;
    std::optional<ChatTime> readAt;
    std::optional<qint64> peerReadSeq{};
    MemberRole role = MemberRole::member;
    std::optional<QString> spaceId;
    ChatTime updatedAt;
    qint64 version = 0;

    static Conversation fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    // The read time never moves back: the copy keeps the later of the old and the given one.
    Conversation copyWith(const ConversationChanges &changes) const;

    // A group's title, else the peer's name, else the empty text.
    QString displayName() const;
    // A direct conversation whose peer has left.
    bool readOnly() const;
    bool operator==(const Conversation &) const = default;
};

// The slim conversation inside search hits and mention items. Read only.
struct ConversationRef
{
    QString id;
    ConversationKind kind = ConversationKind::direct;
    std::optional<QString> title;
    std::optional<ActorRef> peer;
    NotifyLevel notifyLevel = NotifyLevel::all;

    static ConversationRef fromJson(const QJsonObject &json);
    QString displayName() const;
    bool operator==(const ConversationRef &) const = default;
};

} // namespace halvestra
