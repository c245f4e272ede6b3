#pragma once

#include <QString>

namespace halvestra {

class ApiException;
class AppLocalizations;

// The user sentence for a failed chat operation: no connection whatever the code, then the
// known chat codes, else the general sentence.
QString chatErrorMessage(const AppLocalizations &l10n, const ApiException &error);

} // namespace halvestra
