/*
 * Reads and writes conversations, their last message and the shorter conversation reference as
 * JSON, and derives what is shown from them, such as the name and whether they are read-only.
 * Nested actors and messages are read by their own types. Partial updates go through copyWith,
 * which returns a changed copy and leaves the original as it was.
 */
#include "features/chat/conversation.h"

#include "runtime/json/record_json.h"

namespace halvestra {

using namespace recordjson;

namespace {

// Shared by Conversation and ConversationRef so both show the same name. A group uses its title
// and ignores any peer; other kinds use the peer and ignore any title. The name is empty when the
// part it needs is absent.
QString displayNameOf(ConversationKind kind, const std::optional<QString> &title,
                      const std::optional<ActorRef> &peer)
{
    if (kind == ConversationKind::group)
        return title.value_or(QString());
    return peer ? peer->displayName : QString();
}

std::optional<ActorRef> optionalActor(const QJsonObject &json, const char *key)
{
    if (const auto object = optionalObject(json, key))
        return ActorRef::fromJson(*object);
    return std::nullopt;
}

} // namespace

// One file of type image/png is a photo; two such files, or one application/pdf, are not.
bool PreviewFiles::isPhoto() const
{
    return count == 1 && firstMime.startsWith(u"image/");
}

LastMessage LastMessage::fromJson(const QJsonObject &json)
{
    LastMessage last;
    last.authorName = stringOr(json, "authorName", QString());
    last.preview = stringOr(json, "preview", QString());
    last.createdAt = requiredTime(json, "createdAt");
    last.deleted = boolOr(json, "deleted", false);
    last.voice = boolOr(json, "voice", false);
    if (const auto files = optionalObject(json, "attachments")) {
        // An attachments object without a count stands for one file. Without the object,
        // attachments stays unset, which differs from a count of 0.
        last.attachments =
            PreviewFiles{intOr(*files, "count", 1), stringOr(*files, "firstName", QString()),
                         stringOr(*files, "firstMime", QString())};
    }
    return last;
}

OrderedJsonObject LastMessage::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("authorName"), authorName);
    json.insert(QStringLiteral("preview"), preview);
    json.insert(QStringLiteral("createdAt"), createdAt.toWire());
    json.insert(QStringLiteral("deleted"), deleted);
    // Written just when true, because the reader takes a missing key as false.
    if (voice)
        json.insert(QStringLiteral("voice"), true);
    if (attachments) {
        OrderedJsonObject files;
        files.insert(QStringLiteral("count"), attachments->count);
        files.insert(QStringLiteral("firstName"), attachments->firstName);
        files.insert(QStringLiteral("firstMime"), attachments->firstMime);
        json.insert(QStringLiteral("attachments"), files);
    }
    return json;
}

Conversation Conversation::fromJson(const QJsonObject &json)
{
    Conversation conversation;
    conversation.id = requiredString(json, "id");
    conversation.kind = parseWire(json.value(QLatin1String("kind")), ConversationKind::direct);
    conversation.title = optionalString(json, "title");
    conversation.peer = optionalActor(json, "peer");
    conversation.members = intOr(json, "members", 0);
    conversation.unread = intOr(json, "unread", 0);
    // Older PBXs send only "muted"; muting meant "mentions only", never "nothing".
    const bool muted = boolOr(json, "muted", false);
    // A notifyLevel key wins over muted: muted true with notifyLevel all reads as all, while muted
    // true alone reads as mentions.
    conversation.notifyLevel =
        isAbsent(json, "notifyLevel")
            ? (muted ? NotifyLevel::mentions : NotifyLevel::all)
            : parseWire(json.value(QLatin1String("notifyLevel")), NotifyLevel::all);
    if (const auto last = optionalObject(json, "lastMessage"))
        conversation.lastMessage = LastMessage::fromJson(*last);
    conversation.lastSeq = intOr(json, "lastSeq", 0);
    conversation.lastReadSeq = intOr(json, "lastReadSeq", 0);
    // Read leniently, unlike updatedAt below, which is required.
    conversation.readAt = lenientTime(json, "readAt");
    conversation.peerReadSeq = optionalInt(json, "peerReadSeq");
    conversation.role = parseWire(json.value(QLatin1String("role")), MemberRole::member);
    conversation.spaceId = optionalString(json, "spaceId");
    conversation.updatedAt = requiredTime(json, "updatedAt");
    conversation.version = intOr(json, "version", 0);
    return conversation;
}

OrderedJsonObject Conversation::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("kind"), toWire(kind));
    insertIfPresent(json, QStringLiteral("title"), title);
    if (peer)
        json.insert(QStringLiteral("peer"), peer->toJson());
    json.insert(QStringLiteral("members"), members);
    json.insert(QStringLiteral("unread"), unread);
    // Derived from the level, so every level but all writes true. The exact level is not lost,
    // since the reader prefers the notifyLevel key written next.
    json.insert(QStringLiteral("muted"), notifyLevel != NotifyLevel::all);
    json.insert(QStringLiteral("notifyLevel"), toWire(notifyLevel));
    if (lastMessage)
        json.insert(QStringLiteral("lastMessage"), lastMessage->toJson());
    json.insert(QStringLiteral("lastSeq"), lastSeq);
    json.insert(QStringLiteral("lastReadSeq"), lastReadSeq);
    insertIfPresent(json, QStringLiteral("readAt"), readAt);
    insertIfPresent(json, QStringLiteral("peerReadSeq"), peerReadSeq);
    json.insert(QStringLiteral("role"), toWire(role));
    insertIfPresent(json, QStringLiteral("spaceId"), spaceId);
    json.insert(QStringLiteral("updatedAt"), updatedAt.toWire());
    json.insert(QStringLiteral("version"), version);
    return json;
}

// An unset change keeps the current value, so this cannot clear a last message or a peer's read
// position. Values that are set replace the old ones without comparison: a lastReadSeq of 9
// becomes 7 if the change says 7. Fields not named here, such as the title and the version, are
// carried over.
Conversation Conversation::copyWith(const ConversationChanges &changes) const
{
    Conversation copy = *this;
    if (changes.lastMessage)
        copy.lastMessage = changes.lastMessage;
    if (changes.lastReadSeq)
        copy.lastReadSeq = *changes.lastReadSeq;
    if (changes.lastSeq)
        copy.lastSeq = *changes.lastSeq;
    if (changes.peerReadSeq)
        copy.peerReadSeq = changes.peerReadSeq;
    // Unlike the sequence numbers, the read time is merged from both values, so an older change
    // does not simply overwrite it.
    copy.readAt = laterOf(readAt, changes.readAt);
    if (changes.unread)
        copy.unread = *changes.unread;
    if (changes.updatedAt)
        copy.updatedAt = *changes.updatedAt;
    return copy;
}

QString Conversation::displayName() const
{
    return displayNameOf(kind, title, peer);
}

// Depends on the peer alone; a conversation without one, such as a group that names no peer, is
// not read-only.
bool Conversation::readOnly() const
{
    return peer && peer->state == ActorState::departed;
}

ConversationRef ConversationRef::fromJson(const QJsonObject &json)
{
    ConversationRef conversation;
    conversation.id = requiredString(json, "id");
    conversation.kind = parseWire(json.value(QLatin1String("kind")), ConversationKind::direct);
    conversation.title = optionalString(json, "title");
    conversation.peer = optionalActor(json, "peer");
    // Here muted is not consulted, so a reference that carries just that key does not get the
    // mentions level a full conversation would.
    conversation.notifyLevel =
        parseWire(json.value(QLatin1String("notifyLevel")), NotifyLevel::all);
    return conversation;
}

QString ConversationRef::displayName() const
{
    return displayNameOf(kind, title, peer);
}

} // namespace halvestra
