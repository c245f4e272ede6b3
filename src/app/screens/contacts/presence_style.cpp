#include "app/screens/contacts/presence_style.h"
#include "design/presence_mark.h"

#include "design/pbx_colors.h"
#include "l10n/app_localizations.h"

namespace halvestra {

PresenceStyle presenceStyle(const AppLocalizations &l10n, const PbxColors &colors,
                            TeamPresence presence)
{
    switch (presence) {
    case TeamPresence::available:
        return {l10n.presenceAvailable(), PresenceShape::available, colors.success};
    case TeamPresence::ringing:
        return {l10n.presenceRinging(), PresenceShape::ringing, colors.primary};
    case TeamPresence::busy:
        return {l10n.presenceOnCall(), PresenceShape::busy, colors.danger};
    case TeamPresence::onBreak:
        return {l10n.presenceOnBreak(), PresenceShape::away, colors.warning};
    case TeamPresence::doNotDisturb:
        return {l10n.presenceDoNotDisturb(), PresenceShape::doNotDisturb, colors.danger};
    case TeamPresence::unavailable:
        return {l10n.presenceUnavailable(), PresenceShape::unavailable, colors.textMuted};
    case TeamPresence::unknown:
        break;
    }
    return {l10n.presenceUnknown(), std::nullopt, colors.textMuted};
}

} // namespace halvestra
