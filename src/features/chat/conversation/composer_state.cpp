/*
 * Tells whether a composer holds anything to send, encodes its text, and joins and splits the key
 * of a writing place.
 */
#include "features/chat/conversation/composer_state.h"

namespace halvestra {

namespace {

const QString threadMark = QStringLiteral("/thread/");

} // namespace

QString attachmentIdentity(const ComposerAttachment &attachment)
{
    return attachment.transferId.value_or(attachment.nodeId.value_or(QString()));
}

bool ComposerState::isEmpty() const
{
    return text.trimmed().isEmpty() && attachments.isEmpty();
}

QString ComposerState::encodedText() const
{
    return encodeMentions(text, mentions);
}

QString composerKey(const QString &conversationId, const std::optional<QString> &threadRootId)
{
    return threadRootId ? conversationId + threadMark + *threadRootId : conversationId;
}

ComposerPlace composerPlace(const QString &key)
{
    // "c1/thread/m5" gives "c1" and "m5". Whatever stands between two marks is dropped:
    // "c1/thread/a/thread/b" gives "c1" and "b".
    const qsizetype first = key.indexOf(threadMark);
    if (first < 0)
        return {key, std::nullopt};
    const qsizetype last = key.lastIndexOf(threadMark);
    return {key.left(first), key.mid(last + threadMark.size())};
}

} // namespace halvestra
