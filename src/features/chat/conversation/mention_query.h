#pragma once

#include "features/chat/actor_ref.h"

#include <QList>
#include <QString>

#include <optional>

namespace halvestra {

// The "@" the user is typing a mention after, and what follows it so far.
struct MentionQuery
{
    QString query;
    // The index of the "@" in the composer text.
    qsizetype start = 0;
    bool operator==(const MentionQuery &) const = default;
};

// The mention being typed just before the cursor: an "@" at the start or after a blank, followed
// by no blank and no second "@". None for a cursor outside the text.
std::optional<MentionQuery> mentionQueryAt(const QString &text, qsizetype cursor);

// Whether a word of the name starts with the query, both folded for search; an empty query
// matches every name.
bool mentionMatches(const QString &name, const QString &query);

// One member row of the mention picker.
struct MentionCandidate
{
    ConversationMember member;
    // A colleague who has left is listed but cannot be mentioned.
    bool pickable = true;
    bool operator==(const MentionCandidate &) const = default;
};

struct MentionCandidates
{
    QList<MentionCandidate> members;
    // The everyone row shows when the everyone word matches the query.
    bool everyone = false;
    // How many people the everyone mention notifies: the members but the user.
    qsizetype everyoneCount = 0;
    bool operator==(const MentionCandidates &) const = default;
};

// The picker's rows for the query: the matching members in their order, never the user; the
// member list is empty while it loads or when it failed.
MentionCandidates mentionCandidates(const QList<ConversationMember> &members, const QString &query,
                                    const std::optional<QString> &selfId,
                                    const QString &everyoneWord);

enum class MentionSpanKind {
    plain,
    // In someone else's message: everyone, the user, or another person.
    everyone,
    user,
    other,
    // Any mention in the user's own message.
    own,
};

// A piece of a message text as it is shown: plain text, or one mention as "@" and a name.
struct MentionSpan
{
    QString text;
    MentionSpanKind kind = MentionSpanKind::plain;
    bool operator==(const MentionSpan &) const = default;
};

// The text cut at its mention tokens; a token of a person missing from `persons` reads "@".
QList<MentionSpan> mentionSpans(const QString &text, const std::optional<QString> &selfId,
                                const QList<ActorRef> &persons, const QString &everyoneWord,
                                bool own = false);

} // namespace halvestra
