/*
 * Works out what a title bar shows and dials from its arguments alone, keeping no state. A group
 * returns early with its counts, while a direct conversation goes on to presence, subtitle and
 * call number.
 */
#include "app/screens/chat/conversation_header_facts.h"

#include "app/screens/contacts/presence_style.h"
#include "design/pbx_colors.h"
#include "l10n/app_localizations.h"

#include <QStringList>

namespace halvestra {

ConversationHeaderFacts conversationHeaderFacts(const AppLocalizations &l10n,
                                                const Conversation &conversation,
                                                const std::optional<Person> &peer,
                                                std::optional<qint64> available)
{
    ConversationHeaderFacts facts;
    facts.name = conversation.displayName();
    facts.group = conversation.kind == ConversationKind::group;
    QStringList parts;
    if (facts.group) {
        parts << l10n.teamPeopleCount(double(conversation.members));
        // With 12 members and 3 available the subtitle has two parts; with 0 available only the
        // member count is left.
        if (available && *available > 0)
            parts << l10n.chatAvailableCount(double(*available));
        facts.subtitle = parts.join(QStringLiteral(", "));
        return facts;
    }
    // Set before the test for a peer reference, so the avatar has its presence even when the rest
    // stays empty.
    if (peer)
        facts.presence = peer->presence;
    if (!conversation.peer)
        return facts;
    const ActorRef &actor = *conversation.peer;
    const bool departed = actor.state == ActorState::departed;
    if (actor.numberLabel && !actor.numberLabel->isEmpty())
        parts << *actor.numberLabel;
    // A departed account is called inactive whatever its live presence says. Only the label of the
    // style is used, so default colours will do.
    if (departed)
        parts << l10n.chatAccountInactive();
    else if (facts.presence && *facts.presence != TeamPresence::unknown)
        parts << presenceStyle(l10n, PbxColors{}, *facts.presence).label.toLower();
    facts.subtitle = parts.join(QStringLiteral(", "));
    // The live subscriber number before the label the conversation was stored with.
    std::optional<QString> number;
    // An empty string counts as no number: an empty live number falls back to the label, and if
    // that is empty too, no call is offered.
    if (peer && peer->subscriberNumber && !peer->subscriberNumber->isEmpty())
        number = peer->subscriberNumber;
    else if (actor.numberLabel && !actor.numberLabel->isEmpty())
        number = actor.numberLabel;
    if (!departed)
        facts.callNumber = number;
    return facts;
}

} // namespace halvestra
