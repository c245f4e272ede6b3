/*
 * Filters conversations and colleagues in two passes, conversations first; the search panel relies
 * on that order to place its headings.
 */
#include "app/desktop_shell/desktop_search.h"

#include "runtime/text/search_folding.h"

namespace halvestra {

namespace {
constexpr int kPerKind = 5;
}

QList<DesktopSearchResult> desktopSearch(const QString &query,
                                         const QList<Conversation> &conversations,
                                         const QList<TeamMember> &team)
{
    QList<DesktopSearchResult> results;
    int found = 0;
    for (const Conversation &conversation : conversations) {
        if (found == kPerKind)
            break;
        if (searchMatches(query, conversation.displayName())) {
            results.append(ConversationResult{conversation});
            ++found;
        }
    }
    // Starting again from zero gives colleagues their own five places, so a full result holds ten.
    found = 0;
    for (const TeamMember &member : team) {
        if (found == kPerKind)
            break;
        // The user's own entry is skipped and does not use up a place.
        if (!member.self && searchMatches(query, member.displayName, member.primaryNumber)) {
            results.append(PersonResult{member});
            ++found;
        }
    }
    return results;
}

} // namespace halvestra
