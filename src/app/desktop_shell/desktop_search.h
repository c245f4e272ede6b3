#pragma once

#include "features/chat/conversation.h"
#include "features/contacts/team_member.h"

#include <QList>

#include <variant>

namespace halvestra {

// A conversation whose name matched.
struct ConversationResult
{
    Conversation conversation;
    bool operator==(const ConversationResult &) const = default;
};

// A colleague whose name or primary number matched.
struct PersonResult
{
    TeamMember member;
    bool operator==(const PersonResult &) const = default;
};

using DesktopSearchResult = std::variant<ConversationResult, PersonResult>;

// At most five conversations (by name only), then at most five colleagues other than the user
// (by name or primary number), each in the order given; the scans stop at five hits.
QList<DesktopSearchResult> desktopSearch(const QString &query,
                                         const QList<Conversation> &conversations,
                                         const QList<TeamMember> &team);

} // namespace halvestra
