#pragma once

#include "features/chat/actor_ref.h"
#include "features/chat/conversation.h"

#include <QString>

#include <optional>

namespace halvestra {

class AppLocalizations;

// What a conversation's title bar says and offers, the same on the phone and the desktop.
struct ConversationHeaderFacts
{
    QString name;
    // Empty: no subtitle line.
    QString subtitle;
    // The peer's live presence for the avatar; none for a group and when not known.
    std::optional<TeamPresence> presence;
    // The number the call button dials; none when the header offers no call.
    std::optional<QString> callNumber;
    bool group = false;
};

// `peer` is the direct peer's live person, when the presence overlay knows them. `available`
// counts a group's members available now; none (or 0) leaves that part out.
ConversationHeaderFacts conversationHeaderFacts(const AppLocalizations &l10n,
                                                const Conversation &conversation,
                                                const std::optional<Person> &peer,
                                                std::optional<qint64> available = std::nullopt);

} // namespace halvestra
