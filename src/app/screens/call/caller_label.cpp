/*
 * Picks the words and the avatar for the other party, a name taking precedence over a number. Only
 * presence is tested, so a name that is set but empty still wins.
 */
#include "app/screens/call/caller_label.h"

#include "design/pbx_avatar.h"
#include "design/pbx_icon.h"
#include "features/phone/phone_number_format.h"
#include "features/phone/phone_state.h"
#include "l10n/app_localizations.h"

namespace halvestra {

std::optional<QString> knownCallerLabel(const PhoneState &state)
{
    if (state.remoteName)
        return *state.remoteName;
    if (state.remoteNumber)
        return formatPhoneNumber(*state.remoteNumber);
    return std::nullopt;
}

QString callerLabel(const AppLocalizations &l10n, const PhoneState &state)
{
    return knownCallerLabel(state).value_or(l10n.callUnknownNumber());
}

std::optional<QString> callerNumberLine(const PhoneState &state)
{
    if (!state.remoteName || !state.remoteNumber)
        return std::nullopt;
    return formatPhoneNumber(*state.remoteNumber);
}

void showCallerOn(PbxAvatar *avatar, const PhoneState &state)
{
    if (state.remoteName) {
        // Each branch resets what the other one sets, so an avatar that is reused for another
        // caller keeps no trace of the previous one.
        avatar->setIcon(0);
        avatar->setName(*state.remoteName);
    } else {
        avatar->setName(QString());
        avatar->setIcon(lucide::phone);
    }
}

} // namespace halvestra
