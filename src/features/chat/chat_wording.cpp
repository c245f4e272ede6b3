/*
 * Chooses the localized texts for reactions and for the typing line. The chip label is put
 * together from the reaction's name and its count phrase, so a change to either also changes what
 * assistive technology reads.
 */
#include "features/chat/chat_wording.h"

#include "features/chat/actor_ref.h"
#include "features/chat/message.h"
#include "l10n/app_localizations.h"

namespace halvestra {

namespace {

// "Front Desk" gives "Front"; a name without a space is returned whole.
QString firstName(const ActorRef &actor)
{
    return actor.displayName.section(QLatin1Char(' '), 0, 0);
}

} // namespace

QString reactionLabel(const AppLocalizations &l10n, ReactionKind kind)
{
    // There is no default case, so compilers that check enum switches can warn when a new kind has
    // no label. A value outside the enum gets an empty string.
    switch (kind) {
    case ReactionKind::agree:
        return l10n.chatReactionAgree();
    case ReactionKind::done:
        return l10n.chatReactionDone();
    case ReactionKind::thanks:
        return l10n.chatReactionThanks();
    case ReactionKind::seen:
        return l10n.chatReactionSeen();
    case ReactionKind::question:
        return l10n.chatReactionQuestion();
    }
    return {};
}

QString reactionCountPhrase(const AppLocalizations &l10n, const Reaction &reaction)
{
    const auto count = double(reaction.count);
    // The phrase that includes the user depends on the mine flag alone; the count is passed on
    // unchanged in both cases.
    return reaction.mine ? l10n.chatReactionCountWithYou(count) : l10n.teamPeopleCount(count);
}

QString reactionChipLabel(const AppLocalizations &l10n, const Reaction &reaction)
{
    return reactionLabel(l10n, reaction.kind) + QStringLiteral(", ") +
           reactionCountPhrase(l10n, reaction);
}

QString reactionToggleHint(const AppLocalizations &l10n, ReactionKind kind, bool mine)
{
    const QString label = reactionLabel(l10n, kind);
    return mine ? l10n.chatReactionRemove(label) : l10n.chatReactionAdd(label);
}

QString typingText(const AppLocalizations &l10n, const QList<ActorRef> &typers)
{
    // Names appear for one or two typers, in list order; from three on the text is general and
    // names nobody.
    switch (typers.size()) {
    case 0:
        return {};
    case 1:
        return l10n.chatTypingOne(firstName(typers[0]));
    case 2:
        return l10n.chatTypingTwo(firstName(typers[0]), firstName(typers[1]));
    default:
        return l10n.chatTypingSeveral();
    }
}

} // namespace halvestra
