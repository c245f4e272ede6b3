/*
 * Picks the localized sentence for a failed chat request from its status first, then its error
 * code.
 */
#include "l10n/chat_messages.h"

#include "l10n/app_localizations.h"
#include "platform/api/api_exception.h"

#include <array>
#include <utility>

namespace halvestra {

QString chatErrorMessage(const AppLocalizations &l10n, const ApiException &error)
{
    if (error.statusCode() == 0)
        return l10n.chatErrorNoConnection();
    using Sentence = QString (AppLocalizations::*)() const;
    // Holds member pointers rather than texts, so the static table serves whichever l10n each call
    // passes. Keep the size equal to the rows: a spare slot would pair an empty view with a null
    // pointer, which an empty error code would match and call.
    static const std::array<std::pair<QStringView, Sentence>, 11> known{{
        {u"COLLABORATION_DISABLED", &AppLocalizations::chatErrorDisabled},
        {u"COLLABORATION_NO_ACTOR", &AppLocalizations::chatErrorNoActor},
        {u"COLLABORATION_NOT_FOUND", &AppLocalizations::chatErrorNotFound},
        {u"COLLABORATION_FORBIDDEN", &AppLocalizations::chatErrorForbidden},
        {u"COLLABORATION_CONFLICT", &AppLocalizations::chatErrorConflict},
        {u"CHAT_MESSAGE_TOO_LONG", &AppLocalizations::chatErrorMessageTooLong},
        {u"CHAT_GROUP_CREATION_RESTRICTED", &AppLocalizations::chatErrorGroupCreationRestricted},
        {u"CHAT_GROUP_TOO_LARGE", &AppLocalizations::chatErrorGroupTooLarge},
        {u"CHAT_EDIT_WINDOW_CLOSED", &AppLocalizations::chatErrorEditWindowClosed},
        {u"CHAT_NOT_AUTHOR", &AppLocalizations::chatErrorNotAuthor},
        {u"CHAT_READ_ONLY", &AppLocalizations::chatErrorReadOnly},
    }};
    for (const auto &[code, sentence] : known) {
        if (error.code() == code)
            return (l10n.*sentence)();
    }
    // Reached by a nonzero status whose code equals no row exactly, case included.
    return l10n.chatErrorFallback();
}

} // namespace halvestra
