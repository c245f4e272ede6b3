/*
 * Supplies two short chat notice texts in English and Polish, without sender or message content.
 */
#include "l10n/app_localizations.h"

namespace halvestra {

QString AppLocalizations::chatNoticeNewMessage() const
{
    return text({.en = u"New message", .pl = u"Nowa wiadomość"});
}

QString AppLocalizations::chatNoticeMention() const
{
    return text({.en = u"Mention in chat", .pl = u"Wzmianka na czacie"});
}

} // namespace halvestra
