/*
 * Builds the chat API's list and forward replies from decoded JSON. A reader takes the body as an
 * object, reads its required fields, which fail when missing, and gives optional ones a default.
 * Nested records go through their own readers, so one bad entry fails the whole reply instead of
 * being skipped.
 */
#include "features/chat/chat_pages.h"

#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

ConversationPage ConversationPage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    return {listOf(requiredArray(object, "items"), &Conversation::fromJson),
            optionalString(object, "nextCursor")};
}

MessagePage MessagePage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    // The values fill the struct in its declaration order. Both flags are bool, so swapping them
    // would still compile but mix up older and newer paging.
    return {listOf(requiredArray(object, "items"), &Message::fromJson),
            boolOr(object, "hasMore", false), boolOr(object, "hasNewer", false)};
}

ThreadPage ThreadPage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    return {Message::fromJson(requiredObject(object, "root")),
            listOf(requiredArray(object, "items"), &Message::fromJson),
            boolOr(object, "hasMore", false)};
}

MentionItem MentionItem::fromJson(const QJsonObject &json)
{
    // The time is required, but a missing read flag makes the mention count as unread.
    return {Message::fromJson(requiredObject(json, "message")),
            ConversationRef::fromJson(requiredObject(json, "conversation")),
            requiredTime(json, "mentionedAt"), boolOr(json, "read", false)};
}

MentionPage MentionPage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    // The unread count is the server's own and is not derived from the items, which are just one
    // page; 0 when missing.
    return {listOf(requiredArray(object, "items"), &MentionItem::fromJson),
            intOr(object, "unread", 0), optionalString(object, "nextCursor")};
}

ForwardResult ForwardResult::fromJson(const QJsonObject &json)
{
    ForwardResult result;
    result.conversationId = requiredString(json, "conversationId");
    // Any status other than "sent", a missing one included, counts as not sent.
    result.sent = optionalString(json, "status") == QStringLiteral("sent");
    if (const auto message = optionalObject(json, "message"))
        result.message = Message::fromJson(*message);
    if (const auto comment = optionalObject(json, "comment"))
        result.comment = Message::fromJson(*comment);
    // The error is only checked for its form; what failed shows in `sent`.
    if (const auto error = optionalObject(json, "error"))
        optionalString(*error, "code");
    return result;
}

QJsonArray itemsOf(const QJsonValue &json)
{
    // Both [a, b] and {"items": [a, b]} give the same array; an object without "items" fails.
    if (json.isArray())
        return json.toArray();
    return requiredArray(objectOf(json), "items");
}

} // namespace halvestra
