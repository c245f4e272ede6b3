#include "l10n/app_localizations.h"

namespace halvestra {

// The router has no error page of its own; this stands for the toolkit's untranslated one.
QString AppLocalizations::routerPageNotFound() const
{
    return text({.en = u"Page not found", .pl = u"Page not found"});
}

} // namespace halvestra
