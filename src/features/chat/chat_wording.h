#pragma once

#include "features/chat/chat_enums.h"

#include <QList>
#include <QString>

namespace halvestra {

class AppLocalizations;
struct ActorRef;
struct Reaction;

QString reactionLabel(const AppLocalizations &l10n, ReactionKind kind);
// Who reacted: "only you", "3 people, including you", "1 person", "2 people".
QString reactionCountPhrase(const AppLocalizations &l10n, const Reaction &reaction);
// What a reaction chip reads to assistive technology: "Agree, only you".
QString reactionChipLabel(const AppLocalizations &l10n, const Reaction &reaction);
// The hint of a reaction the user can toggle: add it, or remove the user's own.
QString reactionToggleHint(const AppLocalizations &l10n, ReactionKind kind, bool mine);

// Who is typing, by first names (the display name up to its first space); empty for nobody.
QString typingText(const AppLocalizations &l10n, const QList<ActorRef> &typers);

} // namespace halvestra
