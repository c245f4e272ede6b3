#pragma once

#include <QString>

namespace halvestra {

class AppLocalizations;
class ApiException;

// The user texts of API failures, in the language of the given localisation.
QString apiErrorMessage(const AppLocalizations &l10n, const ApiException &error);
QString pairingLinkErrorMessage(const AppLocalizations &l10n, const ApiException &error);
QString pbxUnreachableMessage(const AppLocalizations &l10n);

} // namespace halvestra
