/*
 * Works out from one timeline bubble and its surroundings the flags it is drawn by. The flags are
 * set in order, since later ones test earlier ones: deletion and voice each rule out several
 * others.
 */
#include "features/chat/conversation/bubble_traits.h"

namespace halvestra {

namespace {

// The location holds the thread of this root as a whole path segment: "/thread/ab" is not the
// thread "a".
bool showsThread(const QString &location, const QString &root)
{
    const QString segment = QStringLiteral("/thread/") + root;
    // Going on from at + 1 lets a later match count: in "/thread/ab/thread/a" the first hit for
    // root "a" is followed by "b" and fails, the second ends the text and passes.
    for (qsizetype at = location.indexOf(segment); at >= 0;
         at = location.indexOf(segment, at + 1)) {
        const qsizetype end = at + segment.size();
        if (end == location.size() || location[end] == u'/' || location[end] == u'?')
            return true;
    }
    return false;
}

} // namespace

BubbleTraits bubbleTraits(const TimelineBubble &bubble, bool desktop, bool inThread,
                          const QString &location)
{
    const std::optional<Message> &m = bubble.message;
    BubbleTraits t;
    t.own = bubble.mine;
    t.deleted = bubble.deleted;
    t.failed = bubble.failed();
    t.filled = t.own && !t.deleted && !t.failed;
    t.voice = !t.deleted && m && m->voice && !m->attachments.isEmpty();
    t.pendingVoice = bubble.pending && bubble.pending->voice;
    t.fitText = !t.voice && bubble.attachments.isEmpty() && bubble.uploads.isEmpty();
    t.loneFile = !desktop && !t.voice && !t.deleted && bubble.text.value_or(QString()).isEmpty() &&
                 bubble.uploads.isEmpty() && bubble.attachments.size() == 1 &&
                 !(bubble.attachments.first().isImage() && bubble.attachments.first().hasThumbnail);
    t.edited = !t.deleted && m && m->editedAt;
    if (!t.deleted && m)
        t.forwarded = m->forwardedFrom;
    if (desktop && !inThread && m && m->thread) {
        // A message without a root id is taken as the root itself, so its own id is looked for.
        const QString root = m->threadRootId.value_or(m->id);
        t.openInPanel = showsThread(location, root);
    }
    return t;
}

} // namespace halvestra
