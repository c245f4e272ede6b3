/*
 * Turns unsent messages and their files into JSON and back, and makes changed copies of an entry.
 * The outbox never edits an entry's progress in place: it describes the change, takes a copy
 * through copyWith and stores that. Reading and writing share their key names, so a key renamed on
 * one side only would lose its value on the way back.
 */
#include "features/chat/outbox/outbox_entry.h"

#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

OutboxAttachment OutboxAttachment::fromJson(const QJsonObject &json)
{
    OutboxAttachment attachment;
    attachment.transferId = optionalString(json, "transferId");
    attachment.nodeId = optionalString(json, "nodeId");
    attachment.name = requiredString(json, "name");
    attachment.sizeBytes = requiredInt(json, "sizeBytes");
    attachment.mime = requiredString(json, "mime");
    return attachment;
}

OrderedJsonObject OutboxAttachment::toJson() const
{
    OrderedJsonObject json;
    // Both ids can be present: once an upload is done the outbox adds the node id and keeps the
    // transfer id, which it still needs to dismiss the transfer after sending.
    insertIfPresent(json, QStringLiteral("transferId"), transferId);
    insertIfPresent(json, QStringLiteral("nodeId"), nodeId);
    json.insert(QStringLiteral("name"), name);
    json.insert(QStringLiteral("sizeBytes"), sizeBytes);
    json.insert(QStringLiteral("mime"), mime);
    return json;
}

OutboxEntry OutboxEntry::fromJson(const QJsonObject &json)
{
    OutboxEntry entry;
    entry.clientMessageId = requiredString(json, "clientMessageId");
    entry.conversationId = requiredString(json, "conversationId");
    entry.text = optionalString(json, "text");
    entry.attachments = optionalListOf(json, "attachments", &OutboxAttachment::fromJson);
    entry.createdAt = requiredTime(json, "createdAt");
    entry.failed = boolOr(json, "failed", false);
    entry.failureCode = optionalString(json, "failureCode");
    // Without a stored count the entry starts at 0 and has all its attempts ahead.
    entry.attempts = intOr(json, "attempts", 0);
    entry.threadRootId = optionalString(json, "threadRootId");
    entry.alsoInConversation = boolOr(json, "alsoInConversation", false);
    if (const auto voice = optionalObject(json, "voice"))
        entry.voice = VoiceNote::fromJson(*voice);
    entry.mentions = optionalListOf(json, "mentions", &ActorRef::fromJson);
    return entry;
}

OrderedJsonObject OutboxEntry::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("clientMessageId"), clientMessageId);
    json.insert(QStringLiteral("conversationId"), conversationId);
    insertIfPresent(json, QStringLiteral("text"), text);
    json.insert(QStringLiteral("attachments"), writtenList(attachments));
    json.insert(QStringLiteral("createdAt"), createdAt.toWire());
    json.insert(QStringLiteral("failed"), failed);
    insertIfPresent(json, QStringLiteral("failureCode"), failureCode);
    json.insert(QStringLiteral("attempts"), attempts);
    insertIfPresent(json, QStringLiteral("threadRootId"), threadRootId);
    // Written only when true; fromJson reads the missing key as false, so nothing is lost.
    if (alsoInConversation)
        json.insert(QStringLiteral("alsoInConversation"), true);
    if (voice)
        json.insert(QStringLiteral("voice"), voice->toJson());
    if (!mentions.isEmpty())
        json.insert(QStringLiteral("mentions"), writtenList(mentions));
    return json;
}

OutboxEntry OutboxEntry::copyWith(const OutboxChanges &changes) const
{
    OutboxEntry copy = *this;
    if (changes.attachments)
        copy.attachments = *changes.attachments;
    if (changes.attempts)
        copy.attempts = *changes.attempts;
    if (changes.failed)
        copy.failed = *changes.failed;
    // Unlike the fields above, an unset code is copied too. A retry that sets failed to false and
    // attempts to 0 thereby clears the old code, while marking an entry failed has to pass its
    // code in the same change.
    copy.failureCode = changes.failureCode;
    return copy;
}

} // namespace halvestra
