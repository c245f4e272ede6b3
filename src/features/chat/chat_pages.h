#pragma once

#include "features/chat/conversation.h"
#include "features/chat/message.h"
#include "runtime/clock/chat_time.h"

#include <QList>
#include <QString>

#include <optional>

class QJsonArray;
class QJsonObject;
class QJsonValue;

namespace halvestra {

// The replies of the chat API that carry several records. Each reader takes the decoded body:
// anything but an object fails with "Expected a JSON object.", as does an item that fails.

struct ConversationPage
{
    QList<Conversation> items;
    std::optional<QString> nextCursor;

    static ConversationPage fromJson(const QJsonValue &json);
    bool operator==(const ConversationPage &) const = default;
};

struct MessagePage
{
    QList<Message> items;
    bool hasMore = false;
    bool hasNewer = false;

    static MessagePage fromJson(const QJsonValue &json);
    bool operator==(const MessagePage &) const = default;
};

struct ThreadPage
{
    Message root;
    QList<Message> items;
    bool hasMore = false;

    static ThreadPage fromJson(const QJsonValue &json);
    bool operator==(const ThreadPage &) const = default;
};

// A message that mentions the user.
struct MentionItem
{
    Message message;
    ConversationRef conversation;
    ChatTime mentionedAt;
    bool read = false;

    static MentionItem fromJson(const QJsonObject &json);
    bool operator==(const MentionItem &) const = default;
};

struct MentionPage
{
    QList<MentionItem> items;
    qint64 unread = 0;
    std::optional<QString> nextCursor;

    static MentionPage fromJson(const QJsonValue &json);
    bool operator==(const MentionPage &) const = default;
};

// The outcome of forwarding into one conversation.
struct ForwardResult
{
    QString conversationId;
    bool sent = false;
    std::optional<Message> message;
    std::optional<Message> comment;

    static ForwardResult fromJson(const QJsonObject &json);
    bool operator==(const ForwardResult &) const = default;
};

// A list reply given either as a bare array or as an object holding it under "items".
QJsonArray itemsOf(const QJsonValue &json);

} // namespace halvestra
