/*
 * Builds chat events and catch-up pages from JSON, a page reading each element of `items` through
 * ChatEvent::fromJson.
 */
#include "features/chat/sync/chat_event.h"

#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

ChatEvent ChatEvent::fromJson(const QJsonObject &json)
{
    ChatEvent event;
    event.seq = requiredInt(json, "seq");
    // An event of unknown type is kept rather than dropped, so ChatBatch can still take its
    // number.
    event.type = parseWire(json.value(QLatin1String("type")), ChatEventType::unknown);
    event.conversationId = optionalString(json, "conversationId");
    if (const auto message = optionalObject(json, "message"))
        event.message = Message::fromJson(*message);
    if (const auto conversation = optionalObject(json, "conversation"))
        event.conversation = Conversation::fromJson(*conversation);
    event.readUpTo = optionalInt(json, "readUpTo");
    event.readAt = lenientTime(json, "readAt");
    event.actorId = optionalString(json, "actorId");
    return event;
}

ChatSyncPage ChatSyncPage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    // `lastSeq` falls back to 0, so the final flag, true for a JSON number, tells a sent 0 from a
    // missing one.
    return {listOf(requiredArray(object, "items"), &ChatEvent::fromJson),
            intOr(object, "lastSeq", 0), boolOr(object, "resetRequired", false),
            object.value(QLatin1String("lastSeq")).isDouble()};
}

} // namespace halvestra
