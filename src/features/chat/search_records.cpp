/*
 * Builds search records from the JSON of an answer, from the top down: the page reads its items
 * with the hit's reader, and a hit reads its ranges and its file with theirs. Each reader returns
 * a complete value and keeps no reference to the JSON.
 */
#include "features/chat/search_records.h"

#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

HitRange HitRange::fromJson(const QJsonObject &json)
{
    return {requiredInt(json, "start"), requiredInt(json, "end")};
}

SearchFile SearchFile::fromJson(const QJsonObject &json)
{
    SearchFile file;
    file.id = requiredString(json, "id");
    file.name = requiredString(json, "name");
    file.sizeBytes = intOr(json, "sizeBytes", 0);
    // The member's own initial value is the fallback, so the default type is written only in the
    // header.
    file.mime = stringOr(json, "mime", file.mime);
    return file;
}

SearchHit SearchHit::fromJson(const QJsonObject &json)
{
    SearchHit hit;
    hit.kind = parseWire(json.value(QLatin1String("kind")), SearchHitKind::message);
    hit.conversation = ConversationRef::fromJson(requiredObject(json, "conversation"));
    hit.messageId = requiredString(json, "messageId");
    hit.seq = requiredInt(json, "seq");
    hit.threadRootId = optionalString(json, "threadRootId");
    hit.inConversation = boolOr(json, "inConversation", true);
    hit.author = ActorRef::fromJson(requiredObject(json, "author"));
    hit.sentAt = requiredTime(json, "sentAt");
    hit.snippet = stringOr(json, "snippet", QString());
    hit.highlights = optionalListOf(json, "highlights", &HitRange::fromJson);
    // A hit whose JSON has no file object keeps `file` empty; the file's own members are read only
    // when there is one.
    if (const auto file = optionalObject(json, "file"))
        hit.file = SearchFile::fromJson(*file);
    return hit;
}

SearchPage SearchPage::fromJson(const QJsonValue &json)
{
    const QJsonObject object = objectOf(json);
    return {listOf(requiredArray(object, "items"), &SearchHit::fromJson),
            optionalString(object, "nextCursor")};
}

} // namespace halvestra
