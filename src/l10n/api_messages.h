#pragma once

#include <QString>

namespace halvestra {

class AppLocalizations;
class ApiException;
enum class PbxLinkFailure;

// The user texts of API and link failures, in the language of the given localisation.
QString apiErrorMessage(const AppLocalizations &l10n, const ApiException &error);
QString pairingLinkErrorMessage(const AppLocalizations &l10n, const ApiException &error);
QString pbxUnreachableMessage(const AppLocalizations &l10n);
QString pbxLinkMessage(const AppLocalizations &l10n, PbxLinkFailure failure);

} // namespace halvestra
