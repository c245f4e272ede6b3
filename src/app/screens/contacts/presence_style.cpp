/*
 * Maps a colleague's presence to what the screens draw: a localized word, an optional mark shape
 * and a theme colour. The shape comes from a separate function, so code that needs only the mark
 * can ask for it without localization or colours. Both switches list each state and handle unknown
 * after the switch.
 */
#include "app/screens/contacts/presence_style.h"
#include "design/presence_mark.h"

#include "design/pbx_colors.h"
#include "l10n/app_localizations.h"

namespace halvestra {

PresenceStyle presenceStyle(const AppLocalizations &l10n, const PbxColors &colors,
                            TeamPresence presence)
{
    const std::optional<PresenceShape> shape = presenceShape(presence);
    switch (presence) {
    case TeamPresence::available:
        return {l10n.presenceAvailable(), shape, colors.success};
    case TeamPresence::ringing:
        return {l10n.presenceRinging(), shape, colors.primary};
    case TeamPresence::busy:
        // On a call and do not disturb share the danger colour, so the word and the shape must
        // tell them apart.
        return {l10n.presenceOnCall(), shape, colors.danger};
    case TeamPresence::onBreak:
        return {l10n.presenceOnBreak(), shape, colors.warning};
    case TeamPresence::doNotDisturb:
        return {l10n.presenceDoNotDisturb(), shape, colors.danger};
    case TeamPresence::unavailable:
        return {l10n.presenceUnavailable(), shape, colors.textMuted};
    case TeamPresence::unknown:
        break;
    }
    // Unknown has the same muted colour as unavailable but no shape.
    return {l10n.presenceUnknown(), shape, colors.textMuted};
}

std::optional<PresenceShape> presenceShape(TeamPresence presence)
{
    switch (presence) {
    case TeamPresence::available:
        return PresenceShape::available;
    case TeamPresence::ringing:
        return PresenceShape::ringing;
    case TeamPresence::busy:
        return PresenceShape::busy;
    case TeamPresence::onBreak:
        return PresenceShape::away;
    case TeamPresence::doNotDisturb:
        return PresenceShape::doNotDisturb;
    case TeamPresence::unavailable:
        return PresenceShape::unavailable;
    case TeamPresence::unknown:
        break;
    }
    // An empty result means there is no mark to draw, so callers must test it before use.
    return std::nullopt;
}

} // namespace halvestra
