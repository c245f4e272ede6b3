/*
 * Converts chat messages and their parts from and to JSON, and derives the short text and file
 * summary that stand for a message in the conversation list. Message::fromJson hands nested
 * objects to the parts' own readers, and Message::toJson writes the same keys back through their
 * writers. preview and previewFiles render the text in the same way, so they agree on whether a
 * message has any. A key changed in a reader must change in its writer too.
 */
#include "features/chat/message.h"

#include "features/chat/conversation/mention_tokens.h"
#include "runtime/json/record_json.h"

#include <algorithm>

namespace halvestra {

using namespace recordjson;

namespace {

// Previews are stored in the conversation list and shown in any language, so "everyone" is
// always the same word there; message views render tokens with the interface language's word.
const QString previewEveryoneLabel = QStringLiteral("wszyscy");

} // namespace

std::optional<Reaction> Reaction::fromJson(const QJsonObject &json)
{
    const auto kind = fromWire<ReactionKind>(json.value(QLatin1String("kind")));
    const qint64 count = intOr(json, "count", 0);
    const bool mine = boolOr(json, "mine", false);
    if (!kind)
        return std::nullopt;
    return Reaction{*kind, count, mine};
}

OrderedJsonObject Reaction::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("kind"), toWire(kind));
    json.insert(QStringLiteral("count"), count);
    json.insert(QStringLiteral("mine"), mine);
    return json;
}

VoiceNote VoiceNote::fromJson(const QJsonObject &json)
{
    VoiceNote note;
    note.durationMs = intOr(json, "durationMs", 0);
    if (const auto levels = optionalArray(json, "waveform")) {
        note.waveform.reserve(levels->size());
        // Clamping happens in 64 bits before the narrowing to int, so a huge value cannot wrap:
        // 130 becomes 100 and -5 becomes 0. Without a waveform the list stays empty.
        for (const QJsonValue &level : *levels)
            note.waveform.append(int(std::clamp<qint64>(integerOf(level, "waveform"), 0, 100)));
    }
    return note;
}

OrderedJsonObject VoiceNote::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("durationMs"), durationMs);
    QJsonArray levels;
    for (int level : waveform)
        levels.append(level);
    json.insert(QStringLiteral("waveform"), levels);
    return json;
}

// A missing reply count reads as 0, but the time of the last reply has no fallback.
ThreadSummary ThreadSummary::fromJson(const QJsonObject &json)
{
    return {intOr(json, "replyCount", 0), requiredTime(json, "lastReplyAt")};
}

OrderedJsonObject ThreadSummary::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("replyCount"), replyCount);
    json.insert(QStringLiteral("lastReplyAt"), lastReplyAt.toWire());
    return json;
}

ForwardedFrom ForwardedFrom::fromJson(const QJsonObject &json)
{
    return {stringOr(json, "authorName", QString()), requiredTime(json, "sentAt")};
}

OrderedJsonObject ForwardedFrom::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("authorName"), authorName);
    json.insert(QStringLiteral("sentAt"), sentAt.toWire());
    return json;
}

// Identity, order, author and creation time are required. Other fields have defaults, such as
// version 1 and alsoInConversation false, so a message written without them can still be read.
Message Message::fromJson(const QJsonObject &json)
{
    Message message;
    message.id = requiredString(json, "id");
    message.conversationId = requiredString(json, "conversationId");
    message.seq = requiredInt(json, "seq");
    message.author = ActorRef::fromJson(requiredObject(json, "author"));
    message.text = optionalString(json, "text");
    message.attachments = optionalListOf(json, "attachments", &NodeRef::fromJson);
    message.createdAt = requiredTime(json, "createdAt");
    message.deletedAt = strictOptionalTime(json, "deletedAt");
    message.clientMessageId = optionalString(json, "clientMessageId");
    // The reader gives an empty optional for an unknown kind; skipping it keeps the rest of the
    // message and its other reactions.
    for (const auto &reaction : optionalListOf(json, "reactions", &Reaction::fromJson)) {
        if (reaction)
            message.reactions.append(*reaction);
    }
    message.threadRootId = optionalString(json, "threadRootId");
    message.alsoInConversation = boolOr(json, "alsoInConversation", false);
    if (const auto thread = optionalObject(json, "thread"))
        message.thread = ThreadSummary::fromJson(*thread);
    if (const auto voice = optionalObject(json, "voice"))
        message.voice = VoiceNote::fromJson(*voice);
    message.mentions = optionalListOf(json, "mentions", &ActorRef::fromJson);
    message.editedAt = lenientTime(json, "editedAt");
    message.version = intOr(json, "version", 1);
    if (const auto forwarded = optionalObject(json, "forwardedFrom"))
        message.forwardedFrom = ForwardedFrom::fromJson(*forwarded);
    return message;
}

// Attachments, reactions and the version are written even when empty or at their default. Mentions
// are left out when empty, and alsoInConversation when false, which fromJson reads back as false.
OrderedJsonObject Message::toJson() const
{
    OrderedJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("conversationId"), conversationId);
    json.insert(QStringLiteral("seq"), seq);
    json.insert(QStringLiteral("author"), author.toJson());
    insertIfPresent(json, QStringLiteral("text"), text);
    json.insert(QStringLiteral("attachments"), writtenList(attachments));
    json.insert(QStringLiteral("createdAt"), createdAt.toWire());
    insertIfPresent(json, QStringLiteral("deletedAt"), deletedAt);
    insertIfPresent(json, QStringLiteral("clientMessageId"), clientMessageId);
    json.insert(QStringLiteral("reactions"), writtenList(reactions));
    insertIfPresent(json, QStringLiteral("threadRootId"), threadRootId);
    if (alsoInConversation)
        json.insert(QStringLiteral("alsoInConversation"), true);
    if (thread)
        json.insert(QStringLiteral("thread"), thread->toJson());
    if (voice)
        json.insert(QStringLiteral("voice"), voice->toJson());
    if (!mentions.isEmpty())
        json.insert(QStringLiteral("mentions"), writtenList(mentions));
    insertIfPresent(json, QStringLiteral("editedAt"), editedAt);
    json.insert(QStringLiteral("version"), version);
    if (forwardedFrom)
        json.insert(QStringLiteral("forwardedFrom"), forwardedFrom->toJson());
    return json;
}

// Text that is only whitespace counts as none. Blank text with the file report.pdf gives
// "report.pdf"; with no file either, the result is empty.
QString Message::preview() const
{
    const QString rendered =
        text ? renderMentionTokens(*text, mentions, previewEveryoneLabel).trimmed() : QString();
    if (!rendered.isEmpty())
        return rendered;
    return attachments.isEmpty() ? QString() : attachments.first().name;
}

std::optional<PreviewFiles> Message::previewFiles() const
{
    // Besides ruling out voice notes, this guarantees the first attachment that the summary below
    // reads.
    if (attachments.isEmpty() || isVoice())
        return std::nullopt;
    // Must be the same test as in preview(), so that the summary appears just where preview()
    // falls back to a file name. Three files without text give a count of 3 with the first file's
    // name and type; the same files with the text "hi" give none.
    if (text && !renderMentionTokens(*text, mentions, previewEveryoneLabel).trimmed().isEmpty())
        return std::nullopt;
    return PreviewFiles{attachments.size(), attachments.first().name, attachments.first().mime};
}

// Both parts are needed: a note without its audio file is not treated as voice, nor is an audio
// file without a note.
bool Message::isVoice() const
{
    return voice && !attachments.isEmpty();
}

// Returns a copy of the first entry of that kind, so changing it does not touch the message.
std::optional<Reaction> Message::reaction(ReactionKind kind) const
{
    const auto found = std::find_if(reactions.begin(), reactions.end(),
                                    [kind](const Reaction &r) { return r.kind == kind; });
    return found == reactions.end() ? std::nullopt : std::optional<Reaction>(*found);
}

} // namespace halvestra
