#pragma once

#include "features/chat/conversation/mention_tokens.h"
#include "features/chat/message.h"
#include "features/chat/outbox/outbox_entry.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

// A file chosen in the composer is the attachment its outbox entry will carry: an upload of the
// transfer queue (transferId) or a file already stored (nodeId), in the same JSON form.
using ComposerAttachment = OutboxAttachment;

// Two attachments are the same file when their transfer ids match, else their node ids.
QString attachmentIdentity(const ComposerAttachment &attachment);

// What the user is writing in one composer.
struct ComposerState
{
    // As typed, each mention as its label.
    QString text;
    // In the order added.
    QList<ComposerAttachment> attachments;
    // For a thread reply: show it in the conversation too.
    bool alsoInConversation = false;
    QList<ComposerMention> mentions;
    // The user's own message being edited; none while writing a new one.
    std::optional<Message> editing;

    // Nothing to send: blank text and no attachments (mentions alone do not count).
    bool isEmpty() const;
    // The text with every mention label replaced by its token.
    QString encodedText() const;
    bool operator==(const ComposerState &) const = default;
};

// One writing place: the conversation id, or the conversation id, "/thread/" and the root id.
QString composerKey(const QString &conversationId,
                    const std::optional<QString> &threadRootId = std::nullopt);

struct ComposerPlace
{
    QString conversationId;
    std::optional<QString> threadRootId;
    bool operator==(const ComposerPlace &) const = default;
};

// The conversation is the part before the first "/thread/", the thread root the part after the
// last one.
ComposerPlace composerPlace(const QString &key);

} // namespace halvestra
