#pragma once

#include <QJsonValue>
#include <QLatin1String>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

namespace halvestra {

enum class ConversationKind { direct, group };
enum class MemberRole { owner, member };
enum class NotifyLevel { all, mentions, none };
enum class ActorKind { person, sharedNumber };
enum class ActorState { active, departed };
enum class SearchHitKind { message, file };
// In the order of the reaction picker.
enum class ReactionKind { agree, done, thanks, seen, question };
// In the order of the search scope selector; `all` is never sent.
enum class SearchScope { all, messages, files };
// `unknown` stands for every type the app does not know; it has no wire name.
enum class ChatEventType {
    messageCreated,
    messageDeleted,
    messageUpdated,
    conversationCreated,
    conversationUpdated,
    conversationLeft,
    readUpdated,
    settingsUpdated,
    unknown,
};
enum class ChatRetention {
    sixMonths,
    twelveMonths,
    twentyFourMonths,
    thirtySixMonths,
    keepForever
};
enum class AdminFileAccess { openWithReason, namesAndMove, handoverOnly };
enum class GroupCreation { everyone, administrators };
enum class NotificationPreview { generic, sender, senderAndText };

// The wire names and value names of a chat enum, indexed by value, in declaration order.
template<typename E>
struct ChatEnumNames;

#define HALVESTRA_CHAT_ENUM(E, ...)                                                                \
    template<>                                                                                     \
    struct ChatEnumNames<E>                                                                        \
    {                                                                                              \
        static constexpr const char *type = #E;                                                    \
        static constexpr auto entries =                                                            \
            std::to_array<std::pair<const char *, const char *>>({__VA_ARGS__});                   \
    };

HALVESTRA_CHAT_ENUM(ConversationKind, {"direct", "direct"}, {"group", "group"})
HALVESTRA_CHAT_ENUM(MemberRole, {"owner", "owner"}, {"member", "member"})
HALVESTRA_CHAT_ENUM(NotifyLevel, {"all", "all"}, {"mentions", "mentions"}, {"none", "none"})
HALVESTRA_CHAT_ENUM(ActorKind, {"person", "person"}, {"shared_number", "sharedNumber"})
HALVESTRA_CHAT_ENUM(ActorState, {"active", "active"}, {"departed", "departed"})
HALVESTRA_CHAT_ENUM(SearchHitKind, {"message", "message"}, {"file", "file"})
HALVESTRA_CHAT_ENUM(ReactionKind, {"agree", "agree"}, {"done", "done"}, {"thanks", "thanks"},
                    {"seen", "seen"}, {"question", "question"})
HALVESTRA_CHAT_ENUM(SearchScope, {"all", "all"}, {"messages", "messages"}, {"files", "files"})
HALVESTRA_CHAT_ENUM(ChatEventType, {"message.created", "messageCreated"},
                    {"message.deleted", "messageDeleted"}, {"message.updated", "messageUpdated"},
                    {"conversation.created", "conversationCreated"},
                    {"conversation.updated", "conversationUpdated"},
                    {"conversation.left", "conversationLeft"}, {"read.updated", "readUpdated"},
                    {"settings.updated", "settingsUpdated"}, {nullptr, "unknown"})
HALVESTRA_CHAT_ENUM(ChatRetention, {"6_months", "sixMonths"}, {"12_months", "twelveMonths"},
                    {"24_months", "twentyFourMonths"}, {"36_months", "thirtySixMonths"},
                    {"keep_forever", "keepForever"})
HALVESTRA_CHAT_ENUM(AdminFileAccess, {"open_with_reason", "openWithReason"},
                    {"names_and_move", "namesAndMove"}, {"handover_only", "handoverOnly"})
HALVESTRA_CHAT_ENUM(GroupCreation, {"everyone", "everyone"}, {"administrators", "administrators"})
HALVESTRA_CHAT_ENUM(NotificationPreview, {"generic", "generic"}, {"sender", "sender"},
                    {"sender_and_text", "senderAndText"})

#undef HALVESTRA_CHAT_ENUM

template<typename E>
concept ChatWireEnum = requires
{
    ChatEnumNames<E>::entries;
};

template<ChatWireEnum E>
QString toWire(E value)
{
    return QLatin1String(ChatEnumNames<E>::entries[std::size_t(value)].first);
}

// The diagnostic text form: the enum's name, a point and the value's name
// ("ChatEventType.unknown").
template<ChatWireEnum E>
QString debugName(E value)
{
    return QLatin1String(ChatEnumNames<E>::type) + u'.' +
           QLatin1String(ChatEnumNames<E>::entries[std::size_t(value)].second);
}

// The first value, in declaration order, whose wire name equals the JSON text; none for anything
// else (absent, not a text, unknown).
template<ChatWireEnum E>
std::optional<E> fromWire(const QJsonValue &raw)
{
    if (!raw.isString())
        return std::nullopt;
    const QString text = raw.toString();
    const auto &entries = ChatEnumNames<E>::entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].first && text == QLatin1String(entries[i].first))
            return E(i);
    }
    return std::nullopt;
}

// Chat enums never fail to read: a missing or unknown wire name gives the field's fallback.
template<ChatWireEnum E>
E parseWire(const QJsonValue &raw, E fallback)
{
    return fromWire<E>(raw).value_or(fallback);
}

// The months a retention keeps chats; none for `keepForever`.
std::optional<int> monthCountOf(ChatRetention retention);

} // namespace halvestra
