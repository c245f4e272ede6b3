#pragma once

#include "features/chat/chat_enums.h"
#include "features/contacts/team_presence.h"

#include <QString>

#include <optional>

class QJsonObject;

namespace halvestra {

class OrderedJsonObject;

// A chat participant.
struct ActorRef
{
    QString id;
    QString displayName;
    std::optional<QString> numberLabel;
    ActorKind kind = ActorKind::person;
    ActorState state = ActorState::active;

    static ActorRef fromJson(const QJsonObject &json);
    OrderedJsonObject toJson() const;
    bool operator==(const ActorRef &) const = default;
};

// A member of a conversation: the actor and its role there. Read only.
struct ConversationMember : ActorRef
{
    MemberRole role = MemberRole::member;

    static ConversationMember fromJson(const QJsonObject &json);
    bool operator==(const ConversationMember &) const = default;
};

// A colleague as the chat's people list gives them. Read only.
struct Person : ActorRef
{
    std::optional<QString> departmentName;
    TeamPresence presence = TeamPresence::unknown;
    std::optional<QString> subscriberNumber;

    static Person fromJson(const QJsonObject &json);
    bool operator==(const Person &) const = default;
};

} // namespace halvestra
